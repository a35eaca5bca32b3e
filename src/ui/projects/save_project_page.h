/*
 * Declares a widget that keeps its project data and progress flags in a controller held by value.
 * Queries such as loading(), form() and editor() are forwarded to that controller, so the page has
 * no second copy to keep in step. The actions return nothing and the signals carry no arguments,
 * so a listener reads the result through the getters after a signal arrives.
 */
#pragma once

#include "core/async/call_scope.h"
#include "ui/projects/logic/project_editor_model.h"
#include "ui/projects/logic/save_project_controller.h"
#include "ui/projects/projects_env.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

// These types appear here only as pointers, so forward declarations are enough; code that calls
// into them must include their headers.
class KitButton;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;
class RemoteImageView;

namespace projects {
class SelectorRow;
}

// Creates or edits a project: the floor plan (upload within 1 MiB, delete) and the form
// (name, type, code, the customer for platform administrators, manager, phone, address,
// remarks). "Save" writes the project and closes the page; `onSaved` is called just
// before it closes.
class SaveProjectPage : public QWidget {
    Q_OBJECT
public:
    SaveProjectPage(ProjectsEnvPtr env, std::optional<brenmor_client::AssetId> id, std::function<void()> onSaved,
        QWidget* parent = nullptr);
    ~SaveProjectPage() override;

    // For tests and automation.
    bool loading() const { return m_controller.loading(); }
    bool saving() const { return m_controller.saving(); }
    // The reference points into the controller, so it must not outlive the page.
    const ProjectForm& form() const { return m_controller.form(); }
    QLineEdit* nameField() const { return m_name; }
    QLineEdit* codeField() const { return m_code; }
    QLineEdit* managerField() const { return m_manager; }
    QLineEdit* phoneField() const { return m_phone; }
    QLineEdit* addressField() const { return m_address; }
    QLineEdit* remarksField() const { return m_remarks; }
    KitButton* saveButton() const { return m_save; }
    projects::SelectorRow* typeRow() const { return m_typeRow; }
    projects::SelectorRow* customerRow() const { return m_customerRow; }
    RemoteImageView* planPicture() const { return m_picture; }
    const std::vector<brenmor_client::NopDepartment>& departments() const { return m_controller.departments(); }
    const ProjectEditor& editor() const { return m_controller.editor(); }

    void chooseType(int index);
    void chooseCustomer(int index);
    void openTypePicker();
    void openCustomerPicker();
    void uploadFloorPlan();
    void deleteFloorPlan();
    void save();

signals:
    void loaded();
    void uploadFinished();
    void saveFinished();

private:
    void takeTexts();
    void render();
    void renderPlan();

    ProjectsEnvPtr m_env;
    std::function<void()> m_onSaved;
    // Members are built in declaration order, so m_env and m_onSaved already exist when the
    // controller is constructed.
    SaveProjectController m_controller;
    KitButton* m_save;
    QWidget* m_planArea;
    QWidget* m_prompt;
    RemoteImageView* m_picture;
    QToolButton* m_deletePlan;
    QLineEdit* m_name;
    QLineEdit* m_code;
    QLineEdit* m_manager;
    QLineEdit* m_phone;
    QLineEdit* m_address;
    QLineEdit* m_remarks;
    projects::SelectorRow* m_typeRow;
    projects::SelectorRow* m_customerRow;
    QWidget* m_customerDivider;
    // As the last member it is destroyed first, while the controller and the environment pointer
    // still exist; keep it last.
    CallScope m_calls;
};
