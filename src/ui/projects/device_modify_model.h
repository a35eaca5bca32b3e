#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

namespace brenmor_client {
class ThingsboardClient;
}

// What the device modify page holds when the user saves.
struct DeviceModifyForm {
    QString name;
    QString projectId; // the selected project; empty: none
    std::optional<QString> departmentId;
};

// The first check a form fails: name (trimmed), project, then the device's own id.
enum class DeviceModifyProblem { noName, noProject, noDeviceId };
std::optional<DeviceModifyProblem> checkDeviceModifyForm(const DeviceModifyForm& form, const QString& deviceId);

// Saves a platform device's display name, project and department.
//  1. the server-scope "deviceName" (refused: `refused`, nothing else is written);
//  2. only when the selected project differs from the one the device is in: "Contains"
//     from the new project first, then every other "Contains" from a "MonitoringProject"
//     asset is deleted (a failure there is logged and the loop goes on), so the device is
//     never left without a project;
//  3. for administrators, the department when it differs from the one loaded.
// Other failures raise.
class DeviceModifier {
public:
    DeviceModifier(brenmor_client::ThingsboardClient& client, QString deviceId, QString projectId,
        bool canAssignCustomer, std::optional<QString> loadedDepartmentId);

    enum class Outcome { saved, refused };
    QCoro::Task<Outcome> save(DeviceModifyForm form);

    const QString& projectId() const { return m_projectId; }

private:
    QCoro::Task<> moveToProject(QString projectId);

    brenmor_client::ThingsboardClient& m_client;
    QString m_deviceId;
    QString m_projectId;
    bool m_canAssignCustomer = false;
    std::optional<QString> m_loadedDepartmentId;
};
