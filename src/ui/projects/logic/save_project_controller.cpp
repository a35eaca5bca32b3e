/*
 * Keeps the form of a new or existing project and runs its load, floor-plan upload and save
 * through a shared ProjectEditor. The load replaces the whole form, so saving is refused until it
 * has ended. Choices and uploads then change the form in memory, and nothing of it is stored until
 * save() checks it and sends a copy. Each flow ends in its own signal, except that a cancelled
 * picture choice ends silently.
 */
#include "ui/projects/logic/save_project_controller.h"

#include "app/l10n/app_l10n.h"
#include "core/log.h"
#include "model/platform_labels.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <stdexcept>

using namespace brenmor_client;

SaveProjectController::SaveProjectController(
    std::shared_ptr<ProjectEditor> editor, ChooseImageFile chooseImageFile, QObject* parent)
    : QObject(parent)
    , m_editor(std::move(editor))
    , m_chooseImageFile(std::move(chooseImageFile))
    , m_load(AsyncAction::platformText())
    , m_upload(AsyncAction::platformText())
    , m_save(AsyncAction::platformText())
{
    // Only the save is forwarded to changed(); the load and the upload report through their own
    // signals.
    connect(&m_save, &AsyncAction::changed, this, &SaveProjectController::changed);
}

// Emits nothing. A load that ends later overwrites these texts along with the rest of the form.
void SaveProjectController::setTexts(
    QString name, QString code, QString manager, QString managerPhone, QString location, QString description)
{
    m_form.name = std::move(name);
    m_form.code = std::move(code);
    m_form.manager = std::move(manager);
    m_form.managerPhone = std::move(managerPhone);
    m_form.location = std::move(location);
    m_form.description = std::move(description);
}

void SaveProjectController::chooseType(int index)
{
    if (index < 0 || index >= monitoringTypeCodes().size()) {
        return;
    }
    m_form.monitoringType = monitoringTypeCodes().at(index);
    emit changed();
}

void SaveProjectController::chooseCustomer(int index)
{
    if (index < 0 || index >= static_cast<int>(m_departments.size())) {
        return;
    }
    const NopDepartment& d = m_departments[static_cast<std::size_t>(index)];
    // Id and name are set together so that the form cannot pair one customer's id with another's
    // name.
    m_form.departmentId = d.id;
    m_form.departmentName = d.name;
    emit changed();
}

void SaveProjectController::deleteFloorPlan()
{
    m_form.floorPlans.clear();
    emit floorPlanChanged();
}

QCoro::Task<> SaveProjectController::load()
{
    // The lambda holds its own reference, so the editor outlives the controller if a request is
    // still running.
    std::shared_ptr<ProjectEditor> editor = m_editor;
    QCoro::Task<bool> loading = m_load.run<ProjectEditor::Loaded>([editor] { return editor->load(); },
        [this](ProjectEditor::Loaded result) {
            // Starts out true and is cleared before the signal on success and failure alike, so a
            // slot that calls save() is not turned away.
            m_loading = false;
            // A missing project leaves the form and the departments as they were.
            if (result.outcome == ProjectEditor::Loaded::Outcome::missing) {
                emit loadEnded(LoadOutcome::missing, QString());
                return;
            }
            m_form = std::move(result.form);
            m_departments = std::move(result.departments);
            // The form has already been taken over here, so the project can still be edited when
            // only the customer list failed.
            if (result.outcome == ProjectEditor::Loaded::Outcome::departmentsFailed) {
                debugLog(QStringLiteral("加载客户列表失败: ") + result.departmentsError);
                emit loadEnded(LoadOutcome::departmentsFailed, result.departmentsError);
                return;
            }
            emit loadEnded(LoadOutcome::loaded, QString());
        },
        [this](const QString& failure) {
            debugLog(QStringLiteral("加载项目信息失败: ") + failure);
            m_loading = false;
            emit loadEnded(LoadOutcome::failed, failure);
        });
    co_await std::move(loading);
}

QCoro::Task<std::optional<FloorPlan>> SaveProjectController::chooseAndUpload(
    std::function<QString()> nameField, std::shared_ptr<bool> tooLarge)
{
    QPointer<SaveProjectController> self(this);
    std::shared_ptr<ProjectEditor> editor = m_editor;
    QCoro::Task<std::optional<QString>> choosing = m_chooseImageFile();
    const std::optional<QString> path = co_await std::move(choosing);
    // The controller may have gone while the file dialog was open; a cancelled choice ends the
    // same way, with no plan.
    if (!self || !path || path->isEmpty()) {
        co_return std::nullopt;
    }
    const QFileInfo info(*path);
    // A file of exactly the limit passes; one byte more is refused before anything is read.
    if (info.size() > kMaxFloorPlanBytes) {
        *tooLarge = true;
        co_return std::nullopt;
    }
    const QString name = nameField();
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly)) {
        // Thrown, not returned as an empty result, which uploadFloorPlan() would take for a
        // cancelled choice.
        throw std::runtime_error(file.errorString().toStdString());
    }
    // Asking for one byte beyond the limit reveals a file that grew after the size check, without
    // reading all of it.
    const QByteArray bytes = file.read(kMaxFloorPlanBytes + 1);
    if (bytes.size() > kMaxFloorPlanBytes) {
        throw std::runtime_error("the file grew beyond 1 MB while it was read");
    }
    file.close();
    QCoro::Task<FloorPlan> posting = editor->uploadFloorPlan(*path, bytes, name);
    FloorPlan plan = co_await std::move(posting);
    co_return plan;
}

QCoro::Task<> SaveProjectController::uploadFloorPlan(std::function<QString()> nameField)
{
    if (m_upload.busy()) {
        co_return;
    }
    // Shared with the coroutine, because an empty result alone cannot tell a cancelled choice from
    // a file that is too large.
    auto tooLarge = std::make_shared<bool>(false);
    QCoro::Task<bool> uploading = m_upload.run<std::optional<FloorPlan>>(
        [this, nameField, tooLarge] { return chooseAndUpload(nameField, tooLarge); },
        [this, tooLarge](std::optional<FloorPlan> plan) {
            if (plan) {
                // Replaces the list, so the form holds a single plan after an upload.
                m_form.floorPlans = {*plan};
                emit floorPlanChanged();
                emit uploadEnded(UploadOutcome::added, QString());
            } else if (*tooLarge) {
                emit uploadEnded(UploadOutcome::tooLarge, QString());
            }
        },
        [this](const QString& failure) {
            debugLog(QStringLiteral("选择图片失败: ") + failure);
            emit uploadEnded(UploadOutcome::failed, failure);
        });
    co_await std::move(uploading);
}

QCoro::Task<> SaveProjectController::save()
{
    // Saving during the load would send a form the load has not filled yet.
    if (m_save.busy() || m_loading) {
        co_return;
    }
    if (const std::optional<ProjectFormProblem> problem = checkProjectForm(m_form)) {
        const AppL10n& t = AppL10n::current();
        const QString text = *problem == ProjectFormProblem::noName ? t.enterProjectName()
            : *problem == ProjectFormProblem::noCode                ? t.enterProjectCode()
                                                                    : t.selectProjectType();
        emit invalid(text);
        co_return;
    }
    const auto failed = [this](const QString& failure) {
        debugLog(QStringLiteral("保存项目失败: ") + failure);
        emit saveEnded(failure);
    };
    std::shared_ptr<ProjectEditor> editor = m_editor;
    // A snapshot: changes made while the save runs do not reach the request.
    const ProjectForm form = m_form;
    QCoro::Task<bool> saving = m_save.run<ProjectEditor::Saved>([editor, form] { return editor->save(form); },
        [this, failed](ProjectEditor::Saved saved) {
            // The platform's refusal comes back as a normal result and is reported like an error,
            // with its own text.
            if (saved.outcome == ProjectEditor::Saved::Outcome::refused) {
                failed(AppL10n::current().platformRefusedChange());
            } else {
                emit saveEnded(std::nullopt);
            }
        },
        failed);
    co_await std::move(saving);
}
