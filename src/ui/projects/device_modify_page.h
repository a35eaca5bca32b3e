/*
 * Declares a form widget whose picks are kept as plain values beside the choices they were made
 * from. Two coroutines do the slow work: load for the choices and runSave for a submitted form,
 * with m_loading and m_saving telling which phase the page is in. The accessors hand out state and
 * input widgets without giving up ownership.
 */
#pragma once

#include "core/async/call_scope.h"
#include "ui/projects/logic/device_modify_model.h"
#include "ui/projects/projects_env.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <memory>

class KitButton;
class QLabel;
class QLineEdit;

namespace projects {
class SelectorRow;
}

// Edits a bound device: its shown name, its project and, for platform administrators,
// its department. `onSaved` is called after a save, before the page closes.
class DeviceModifyPage : public QWidget {
    Q_OBJECT
public:
    DeviceModifyPage(ProjectsEnvPtr env, brenmor_client::Device device, QString projectId, QString displayName,
        std::function<void()> onSaved, QWidget* parent = nullptr);
    ~DeviceModifyPage() override;

    // True from construction on, because m_loading starts out set.
    bool loading() const { return m_loading; }
    bool saving() const { return m_saving; }
    const DeviceModifyChoices& choices() const { return m_choices; }
    QLineEdit* nameField() const { return m_name; }
    projects::SelectorRow* projectRow() const { return m_projectRow; }
    projects::SelectorRow* departmentRow() const { return m_departmentRow; }

    void openProjectPicker();
    void chooseProject(int index);
    void openDepartmentPicker();
    void chooseDepartment(int index);
    void save();

signals:
    void loadFinished();
    void saveFinished();

private:
    QCoro::Task<> load();
    // The form comes by value, so the coroutine frame holds its own copy and later edits in the
    // fields don't reach a running save.
    QCoro::Task<> runSave(DeviceModifyForm form);
    void render();

    ProjectsEnvPtr m_env;
    brenmor_client::Device m_device;
    DeviceModifyChoices m_choices;
    QString m_selectedProject;
    // Optional, so that no department at all can be told from an empty id.
    std::optional<QString> m_selectedDepartment;
    std::optional<QString> m_selectedDepartmentName;
    std::shared_ptr<DeviceModifier> m_modifier; // shared with a running save
    std::function<void()> m_onSaved;
    bool m_canAssignCustomer = false;
    bool m_loading = true;
    bool m_saving = false;
    QLabel* m_wait;
    QWidget* m_form;
    QLineEdit* m_name;
    projects::SelectorRow* m_projectRow;
    projects::SelectorRow* m_departmentRow;
    QWidget* m_departmentDivider;
    KitButton* m_save;
    // Declared last, so it is destroyed before the other members.
    CallScope m_calls;
};
