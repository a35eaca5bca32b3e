/*
 * Lets the user change a device's name, project and, for platform administrators, department. The
 * constructor builds the form hidden behind a waiting text and starts load(), which fetches the
 * choices, creates the modifier with the starting project and department, and then reveals the
 * form. The pickers only change the selected ids and redraw; nothing is written until save() has
 * checked a snapshot of the form and passed it to runSave(). m_loading and m_saving together
 * decide whether the save button works, and both coroutines check that the page still exists after
 * waiting before they touch it.
 */
#include "ui/projects/device_modify_page.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "app/l10n/platform_error_text.h"
#include "app/pages/page_parts.h"
#include "core/log.h"
#include "kit/kit_app_bar.h"
#include "kit/kit_button.h"
#include "kit/kit_colors.h"
#include "kit/kit_divider.h"
#include "kit/kit_layout.h"
#include "kit/kit_option_picker.h"
#include "kit/kit_resources.h"
#include "kit/kit_scroll.h"
#include "kit/kit_toast.h"
#include "platform/tb_client_service.h"
#include "ui/projects/projects_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

using brenmor_client::Device;
using brenmor_client::NopDepartment;
using brenmor_client::ProjectInfo;

namespace {

constexpr int kLabelWidth = 120;
const QString kRequiredMark = QStringLiteral(" ※");

} // namespace

DeviceModifyPage::DeviceModifyPage(ProjectsEnvPtr env, Device device, QString projectId, QString displayName,
    std::function<void()> onSaved, QWidget* parent)
    : QWidget(parent)
    , m_env(std::move(env))
    , m_device(std::move(device))
    , m_selectedProject(initialProjectSelection(projectId))
    , m_onSaved(std::move(onSaved))
    , m_wait(new QLabel(this))
    , m_form(new QWidget())
    , m_name(new QLineEdit())
    , m_projectRow(nullptr)
    , m_departmentRow(nullptr)
    , m_departmentDivider(nullptr)
    , m_save(new KitButton(KitButton::Kind::primary, QString(), this))
{
    const pageparts::Scaffold s = pageparts::makeScaffold(this, true);
    // Read once and used twice: it shows or hides the department row and is handed to the
    // modifier, so the form and the save follow the same answer.
    m_canAssignCustomer = m_env->context->login->isPlatformAdmin();
    m_wait->setAlignment(Qt::AlignCenter);
    projects::setTextColor(m_wait, kitColor(KitColor::mutedText));
    s.body->addWidget(m_wait, 1);

    auto* scroll = kitScrollArea(nullptr, this);
    auto* column = new QVBoxLayout(m_form);
    column->setContentsMargins(12, 12, 12, 16);
    auto* card = new projects::Card(m_form, 12, 10);
    card->body()->setSpacing(0);
    auto* header = new QHBoxLayout();
    QLabel* title = nullptr;
    header->addWidget(kit::sectionTitle(&title, card), 1);
    title->setObjectName(QStringLiteral("basicInfoTitle"));
    QLabel* legend = projects::textLabel(QString(), 12, false, kitColor(KitColor::mutedText), card);
    legend->setObjectName(QStringLiteral("requiredHint"));
    header->addWidget(legend);
    card->body()->addLayout(header);

    auto* nameRow = new QWidget(card);
    auto* nameLayout = new QHBoxLayout(nameRow);
    nameLayout->setContentsMargins(0, 4, 0, 4);
    QLabel* nameLabel = projects::formLabel(kLabelWidth, nameRow);
    m_name->setParent(nameRow);
    m_name->setObjectName(QStringLiteral("deviceNameField"));
    m_name->setMinimumHeight(32);
    // Reads m_device because the `device` argument has been moved from. The name is filled in here
    // and not by load(), so it does not depend on the choices arriving.
    m_name->setText(initialDeviceName(displayName, m_device));
    nameLayout->addWidget(nameLabel);
    nameLayout->addWidget(m_name, 1);
    card->body()->addWidget(nameRow);
    card->body()->addWidget(new KitDivider(Qt::Horizontal, card));
    m_projectRow = new projects::SelectorRow(kLabelWidth, card);
    m_projectRow->setObjectName(QStringLiteral("projectRow"));
    card->body()->addWidget(m_projectRow);
    m_departmentDivider = new KitDivider(Qt::Horizontal, card);
    card->body()->addWidget(m_departmentDivider);
    m_departmentRow = new projects::SelectorRow(kLabelWidth, card);
    m_departmentRow->setObjectName(QStringLiteral("departmentRow"));
    card->body()->addWidget(m_departmentRow);
    // The divider goes with the row, or the card would end in a stray line. The row exists even
    // when hidden, so render() and the label code need no null check.
    m_departmentDivider->setVisible(m_canAssignCustomer);
    m_departmentRow->setVisible(m_canAssignCustomer);
    column->addWidget(card);
    column->addStretch();
    scroll->setWidget(m_form);
    s.body->addWidget(scroll, 1);
    m_save->setObjectName(QStringLiteral("saveDevice"));
    m_save->setMinimumHeight(40);
    auto* bottom = new QHBoxLayout();
    bottom->setContentsMargins(12, 6, 12, 12);
    bottom->addWidget(m_save);
    s.body->addLayout(bottom);
    scroll->hide();
    // Connected before load() is started, because a coroutine that never has to wait would send
    // loadFinished at once and the form would stay hidden.
    connect(this, &DeviceModifyPage::loadFinished, scroll, [scroll] { scroll->show(); });

    connect(m_projectRow, &projects::SelectorRow::clicked, this, &DeviceModifyPage::openProjectPicker);
    connect(m_departmentRow, &projects::SelectorRow::clicked, this, &DeviceModifyPage::openDepartmentPicker);
    connect(m_save, &QPushButton::clicked, this, &DeviceModifyPage::save);
    // Runs after the rows are created, since it and render() use them unchecked. It leaves the
    // text of m_name alone, so a half-typed name survives a language change.
    AppLocalizer::bind(this, [this, bar = s.bar, title, legend, nameLabel] {
        const AppL10n& t = AppL10n::current();
        bar->setTitle(t.editDevice());
        title->setText(t.deviceModifyBasicInfo());
        legend->setText(t.deviceModifyRequiredHint());
        projects::setFormLabel(nameLabel, t.deviceName(), kRequiredMark);
        projects::setFormLabel(m_projectRow->label(), t.projectField(), kRequiredMark);
        projects::setFormLabel(m_departmentRow->label(), t.assignCustomer());
        m_name->setPlaceholderText(t.pleaseEnter());
        m_save->setText(t.saveAction());
        m_wait->setText(t.loading());
        render();
    });
    // Kept last: a QCoro coroutine runs straight away up to its first suspension, so the widgets
    // and connections it relies on must already be in place.
    QCoro::Task<> loading = m_calls.run([&] { return load(); });
    Q_UNUSED(loading);
}

DeviceModifyPage::~DeviceModifyPage() = default;

QCoro::Task<> DeviceModifyPage::load()
{
    // The page can be closed during the wait. The QPointer tells whether it was, and the local env
    // copy keeps the login service reachable without going through the page.
    QPointer<DeviceModifyPage> self(this);
    ProjectsEnvPtr env = m_env;
    QCoro::Task<DeviceModifyChoices> loading = loadDeviceModifyChoices(*env->context->login, m_device);
    DeviceModifyChoices choices = co_await std::move(loading);
    if (!self) {
        co_return;
    }
    const AppL10n& t = AppL10n::current();
    // The two failures are independent and neither stops the load: the form still opens, and a
    // picker with an empty list shows a note instead.
    if (choices.projectsFailed) {
        KitToast::show(this, t.failedToLoadProjectList(), KitToast::Kind::failure);
    }
    if (choices.departmentsFailed) {
        KitToast::show(this, t.failedToLoadCustomerList(), KitToast::Kind::failure);
    }
    // These values are copied out before `choices` is moved into m_choices below; reading them
    // after the move would give unspecified contents.
    m_selectedDepartment = choices.departmentId;
    m_selectedDepartmentName = choices.departmentName;
    const QString deviceId = m_device.id ? m_device.id->id() : QString();
    // m_selectedProject still has its starting value here, because chooseProject() rejects every
    // index while the project list is empty. The modifier can therefore take it as the project the
    // device is in and tell later whether a move is needed. A device without an id gets an empty
    // string, which is left for the check in save().
    m_modifier = std::make_shared<DeviceModifier>(
        env->context->login->client(), deviceId, m_selectedProject, m_canAssignCustomer, choices.departmentId);
    m_choices = std::move(choices);
    // Has to be cleared before render(), which would otherwise leave the save button disabled.
    m_loading = false;
    m_wait->hide();
    render();
    emit loadFinished();
}

// Looks up names by id on each call, so the selection is stored only as ids. A project id that is
// not in the loaded list shows the placeholder, while m_selectedProject keeps the id.
void DeviceModifyPage::render()
{
    const AppL10n& t = AppL10n::current();
    QString project;
    for (const ProjectInfo& p : m_choices.projects) {
        if (p.id.id() == m_selectedProject) {
            project = p.name;
        }
    }
    m_projectRow->setValue(project.isEmpty() ? t.pleaseSelect() : project, project.isEmpty());
    if (!m_selectedDepartment || m_selectedDepartment->isEmpty()) {
        m_departmentRow->setValue(t.pleaseSelect(), true);
    } else {
        QString name;
        for (const NopDepartment& d : m_choices.departments) {
            if (d.id == *m_selectedDepartment) {
                name = d.name;
            }
        }
        // The name comes from the loaded list first, then from the name kept beside the id. With
        // an empty list and a kept name "North" the row shows "North"; with no kept name it says
        // that the current customer is unavailable, styled as a placeholder.
        if (name.isEmpty()) {
            name = m_selectedDepartmentName.value_or(QString());
        }
        m_departmentRow->setValue(name.isEmpty() ? t.currentCustomerUnavailable() : name, name.isEmpty());
    }
    m_save->setEnabled(!m_loading && !m_saving);
}

void DeviceModifyPage::openProjectPicker()
{
    if (m_choices.projects.empty()) {
        KitToast::show(this, AppL10n::current().noAvailableProjects());
        return;
    }
    QStringList rows;
    // Starts at the first row when the selected project is not in the list. This only sets where
    // the picker opens; the selection changes in chooseProject().
    int current = 0;
    for (std::size_t i = 0; i < m_choices.projects.size(); ++i) {
        rows << m_choices.projects[i].name;
        if (m_choices.projects[i].id.id() == m_selectedProject) {
            current = static_cast<int>(i);
        }
    }
    projects::pickRow(this, AppL10n::current().selectProjectTitle(), rows, current, &DeviceModifyPage::chooseProject);
}

// Indexes outside the list are ignored: with three projects 0 to 2 are accepted, while -1 and 3
// change nothing. The sign is tested before the cast to size_t, which would turn -1 into a huge
// number.
void DeviceModifyPage::chooseProject(int index)
{
    if (index < 0 || index >= static_cast<int>(m_choices.projects.size())) {
        return;
    }
    m_selectedProject = m_choices.projects[static_cast<std::size_t>(index)].id.id();
    render();
}

void DeviceModifyPage::openDepartmentPicker()
{
    if (m_choices.departments.empty()) {
        KitToast::show(this, AppL10n::current().noAvailableCustomers());
        return;
    }
    QStringList rows;
    int current = 0;
    for (std::size_t i = 0; i < m_choices.departments.size(); ++i) {
        // The picker lists pickerText(), while the form row shows the plain name after the choice.
        rows << m_choices.departments[i].pickerText();
        if (m_selectedDepartment && m_choices.departments[i].id == *m_selectedDepartment) {
            current = static_cast<int>(i);
        }
    }
    projects::pickRow(this, AppL10n::current().selectCustomer(), rows, current, &DeviceModifyPage::chooseDepartment);
}

void DeviceModifyPage::chooseDepartment(int index)
{
    if (index < 0 || index >= static_cast<int>(m_choices.departments.size())) {
        return;
    }
    const NopDepartment& d = m_choices.departments[static_cast<std::size_t>(index)];
    // Id and name change together, because render() falls back on the kept name; with the id
    // alone, a department with an empty name would appear under the former one's name.
    m_selectedDepartment = d.id;
    m_selectedDepartmentName = d.name;
    render();
}

// Repeats the button's conditions so that a direct call cannot start a second save or run before
// load() has created the modifier.
void DeviceModifyPage::save()
{
    if (m_saving || m_loading || !m_modifier) {
        return;
    }
    DeviceModifyForm form;
    // The form is a copy, so typing during the save does not alter what is written. Trimming turns
    // "  Pump 1 " into "Pump 1", and a name of spaces alone into an empty one, which the check
    // reports as missing.
    form.name = m_name->text().trimmed();
    form.projectId = m_selectedProject;
    form.departmentId = m_selectedDepartment;
    const QString deviceId = m_device.id ? m_device.id->id() : QString();
    // Only the first problem is shown, so a form with neither name nor project asks for the name
    // first.
    if (const std::optional<DeviceModifyProblem> problem = checkDeviceModifyForm(form, deviceId)) {
        const AppL10n& t = AppL10n::current();
        const QString text = *problem == DeviceModifyProblem::noName ? t.enterDeviceName()
            : *problem == DeviceModifyProblem::noProject             ? t.selectAProject()
                                                                     : t.invalidDeviceId();
        KitToast::show(this, text);
        return;
    }
    QCoro::Task<> saving = m_calls.run([&] { return runSave(std::move(form)); });
    Q_UNUSED(saving);
}

QCoro::Task<> DeviceModifyPage::runSave(DeviceModifyForm form)
{
    QPointer<DeviceModifyPage> self(this);
    ProjectsEnvPtr env = m_env;
    // The shared pointer keeps the modifier alive while its own save() is suspended, even if the
    // page and its member are gone.
    std::shared_ptr<DeviceModifier> modifier = m_modifier;
    // Set before the first wait, so another click is stopped by the guard in save() and by the
    // disabled button.
    m_saving = true;
    render();
    // A refusal and an exception both end up as a text here, so the steps after the wait handle
    // them in one way.
    std::optional<QString> failure;
    try {
        QCoro::Task<DeviceModifier::Outcome> saving = modifier->save(std::move(form));
        const DeviceModifier::Outcome outcome = co_await std::move(saving);
        if (outcome == DeviceModifier::Outcome::refused) {
            failure = AppL10n::current().platformRefusedChange();
        }
    } catch (...) {
        failure = platformErrorText(std::current_exception());
    }
    // Logged ahead of the page check, so a failed save leaves a trace even when the user has
    // already left. Only locals may be used up to that check.
    if (failure) {
        debugLog(QStringLiteral("保存设备失败: ") + *failure);
    }
    if (!self) {
        co_return;
    }
    m_saving = false;
    render();
    // Sent for success and failure alike, after the button state is restored. On failure the form
    // then stays open with its values for another try.
    emit saveFinished();
    if (failure) {
        KitToast::show(this, AppL10n::current().saveFailed(*failure), KitToast::Kind::failure);
        co_return;
    }
    KitToast::show(this, AppL10n::current().savedSuccessfully(), KitToast::Kind::success);
    // The callback runs before the page is left. back() goes through the local env, not m_env, so
    // that call does not need the page to outlive the callback.
    if (m_onSaved) {
        m_onSaved();
    }
    env->context->back();
}
