#pragma once

#include "platform/device.h"
#include "platform/nop_service.h"
#include "platform/project_info.h"

#include <QCoroTask>
#include <QString>

#include <optional>
#include <vector>

namespace brenmor_client {
class TbClientService;
class ThingsboardClient;
} // namespace brenmor_client

// The choices the device modify page starts with: every project of the user (sorted by
// label), for administrators the owner department and the department list. The two
// reads fail apart: a failure leaves its list empty and sets its flag (the project
// stream itself ends quietly on a failed query, leaving the list short).
struct DeviceModifyChoices {
    std::vector<brenmor_client::ProjectInfo> projects;
    std::vector<brenmor_client::NopDepartment> departments;
    std::optional<QString> departmentId;
    std::optional<QString> departmentName;
    bool projectsFailed = false;
    bool departmentsFailed = false;
};
QCoro::Task<DeviceModifyChoices> loadDeviceModifyChoices(
    brenmor_client::TbClientService& login, brenmor_client::Device device);

// The project selected at the start: always the one the page was opened from, also when
// the user's list lacks it (the selector then reads "Please select"), so that a save
// never moves the device without the user choosing another project.
inline QString initialProjectSelection(const QString& openedFrom)
{
    return openedFrom;
}
// The name input at the start: the display name trimmed, else the record's name.
QString initialDeviceName(const QString& displayName, const brenmor_client::Device& device);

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
