#pragma once

#include "device/api_error.h"
#include "device/device_http_response.h"
#include "model/get_available_cruise_path_options_response.h"
#include "model/get_cruise_paths_response.h"
#include "model/get_motor_angle_response.h"
#include "model/remove_target_cruise_path.h"
#include "model/response_data.h"
#include "model/set_cruise_path_config_item.h"
#include "model/set_target_cruise_path.h"
#include "model/set_target_role_target.h"
#include "model/wy_calculate_ref_targets_720_view.h"
#include "model/wy_move_motor.h"

#include <QCoroTask>
#include <QList>

#include <optional>

class WyApiClient;

// The extra calls of the motorised models (cruise paths, motors, roles, the 720-view
// reference-target calculation). Every call takes the route of the WyApiClient it
// wraps, and fails as that client's calls fail unless the wrapper says otherwise.
class J3WyApiClient {
public:
    explicit J3WyApiClient(WyApiClient& client)
        : m_client(&client)
    {
    }

    // A wrapper around WyApiClient::instance().
    static J3WyApiClient& instance();

    WyApiClient& client() const { return *m_client; }

    // Raises DeviceRefusalError on a refusal, like the target calls of WyApiClient.
    QCoro::Task<DeviceHttpResponse> setTargetRole(QList<SetTargetRoleTarget> targets);
    // Never fails: an ApiError without message on a failed check; on a transport
    // failure one with the device's or platform's error text.
    QCoro::Task<std::optional<ApiError>> setTargetCruisePath(SetTargetCruisePath request);
    // Never fails: false on a failed check or call.
    QCoro::Task<bool> removeTargetCruisePath(RemoveTargetCruisePath request);
    QCoro::Task<GetCruisePathsResponse> getCruisePaths();
    QCoro::Task<GetAvailableCruisePathOptionsResponse> getAvailableCruisePathOptions();
    // Sends the items as a bare JSON array; raises when the call fails.
    QCoro::Task<bool> setCruisePathConfig(QList<SetCruisePathConfigItem> items);
    // Never fails. The angle is sent brought into [0, 360).
    QCoro::Task<bool> wyMoveMotor(WyMoveMotor move);
    QCoro::Task<GetMotorAngleResponse> getMotorAngle();
    // Never fail: false on a failed check or call.
    QCoro::Task<bool> rebootMotor();
    QCoro::Task<bool> wySetZeroPointMotor(QList<int> motorIds);
    QCoro::Task<ResponseData> wyCalculateRefTargets720View(WyCalculateRefTargets720View request);

private:
    WyApiClient* m_client;
};
