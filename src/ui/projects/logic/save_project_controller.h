#pragma once

#include "app/async/async_action.h"
#include "ui/projects/logic/project_editor_model.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The project editor's values and flows without widgets: the load of the project (or a
// new one's generated name), the type and customer choices, the floor-plan upload and
// the save. A flow runs in the call scope current when it starts (the page's); once the
// controller is gone a reply changes nothing.
class SaveProjectController : public QObject {
    Q_OBJECT
public:
    // `chooseImageFile` asks the user for a picture file (none when cancelled).
    using ChooseImageFile = std::function<QCoro::Task<std::optional<QString>>()>;
    SaveProjectController(
        std::shared_ptr<ProjectEditor> editor, ChooseImageFile chooseImageFile, QObject* parent = nullptr);

    const ProjectEditor& editor() const { return *m_editor; }
    const ProjectForm& form() const { return m_form; }
    const std::vector<brenmor_client::NopDepartment>& departments() const { return m_departments; }
    bool loading() const { return m_loading; }
    bool saving() const { return m_save.busy(); }
    bool uploading() const { return m_upload.busy(); }

    // The typed texts, taken before a save.
    void setTexts(
        QString name, QString code, QString manager, QString managerPhone, QString location, QString description);
    // One of monitoringTypeCodes(), one of departments().
    void chooseType(int index);
    void chooseCustomer(int index);
    // Stored only by the next save.
    void deleteFloorPlan();

    QCoro::Task<> load();
    // Asks for a picture and uploads it; `nameField` gives the typed name once the file is
    // chosen. Nothing while an upload runs.
    QCoro::Task<> uploadFloorPlan(std::function<QString()> nameField);
    // Checks the form (the first problem goes to invalid()) and saves; nothing while the
    // project loads or a save runs.
    QCoro::Task<> save();

    enum class LoadOutcome { loaded, departmentsFailed, missing, failed };
    enum class UploadOutcome { added, tooLarge, failed };

signals:
    // The choices, or saving(), changed.
    void changed();
    void floorPlanChanged();
    // The load ended; `failure` is the reason it failed.
    void loadEnded(LoadOutcome outcome, const QString& failure);
    void uploadEnded(UploadOutcome outcome, const QString& failure);
    // The form was not sent, for this reason.
    void invalid(const QString& text);
    // A save ended; `failure` is the reason it failed.
    void saveEnded(const std::optional<QString>& failure);

private:
    // The chosen file's floor plan; none when no file was chosen or it is too large
    // (`tooLarge` tells which).
    QCoro::Task<std::optional<brenmor_client::FloorPlan>> chooseAndUpload(
        std::function<QString()> nameField, std::shared_ptr<bool> tooLarge);

    std::shared_ptr<ProjectEditor> m_editor;
    ChooseImageFile m_chooseImageFile;
    ProjectForm m_form;
    std::vector<brenmor_client::NopDepartment> m_departments;
    bool m_loading = true;
    AsyncAction m_load;
    AsyncAction m_upload;
    AsyncAction m_save;
};
