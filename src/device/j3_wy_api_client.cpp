#include "device/j3_wy_api_client.h"

#include "core/error_text.h"
#include "core/log.h"
#include "core/safe_parse.h"
#include "device/device_call_error.h"
#include "device/wy_api_client.h"
#include "model/get_cruise_paths.h"
#include "model/reboot_motor.h"

#include <nlohmann/json.hpp>

J3WyApiClient& J3WyApiClient::instance()
{
    static J3WyApiClient shared(WyApiClient::instance());
    return shared;
}

QCoro::Task<DeviceHttpResponse> J3WyApiClient::setTargetRole(QList<SetTargetRoleTarget> targets)
{
    Json list = Json::array();
    for (const SetTargetRoleTarget& t : targets) {
        list.push_back(t.toJson());
    }
    Json params = Json::object();
    params["targets"] = list;
    co_return co_await m_client->callChecked(QStringLiteral("setTargetRole"), params);
}

QCoro::Task<std::optional<ApiError>> J3WyApiClient::setTargetCruisePath(SetTargetCruisePath request)
{
    std::exception_ptr failure;
    try {
        const DeviceHttpResponse response = co_await m_client->postRpc(
            WyApiClient::envelope(QStringLiteral("setTargetCruisePath"), request.toJson()));
        if (replycheck::codeOrSuccessAnyCase(response.body())) {
            co_return std::nullopt;
        }
        co_return ApiError {};
    } catch (...) {
        failure = std::current_exception();
    }
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("setTargetCruisePath-error: ") + exceptionText(e));
    } catch (...) {
        debugLog(QStringLiteral("setTargetCruisePath-error: unknown error"));
    }
    // A transport failure carries the device's or platform's text; any other has none.
    co_return ApiError {transportErrorText(failure)};
}

QCoro::Task<bool> J3WyApiClient::removeTargetCruisePath(RemoveTargetCruisePath request)
{
    try {
        const DeviceHttpResponse response = co_await m_client->postRpc(
            WyApiClient::envelope(QStringLiteral("removeTargetCruisePath"), request.toJson()));
        co_return replycheck::codeOrExactSuccess(response.body());
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("removeTargetCruisePath-error: ") + exceptionText(e));
    }
    co_return false;
}

QCoro::Task<GetCruisePathsResponse> J3WyApiClient::getCruisePaths()
{
    const DeviceHttpResponse response = co_await m_client->postRpc(
        WyApiClient::envelope(QStringLiteral("getCruisePaths"), GetCruisePaths {false}.toJson()));
    co_return GetCruisePathsResponse::fromJson(wholeReply(response, "getCruisePaths"));
}

QCoro::Task<GetAvailableCruisePathOptionsResponse> J3WyApiClient::getAvailableCruisePathOptions()
{
    const DeviceHttpResponse response = co_await m_client->postRpc(
        WyApiClient::envelope(QStringLiteral("getAvailableCruisePathOptions"), Json::object()));
    co_return GetAvailableCruisePathOptionsResponse::fromJson(wholeReply(response, "getAvailableCruisePathOptions"));
}

QCoro::Task<bool> J3WyApiClient::setCruisePathConfig(QList<SetCruisePathConfigItem> items)
{
    Json list = Json::array();
    for (const SetCruisePathConfigItem& item : items) {
        list.push_back(item.toJson());
    }
    const DeviceHttpResponse response
        = co_await m_client->postRpc(WyApiClient::envelope(QStringLiteral("setCruisePathConfig"), list));
    debugLog(QStringLiteral("setCruisePathConfig:") + response.toString());
    co_return replycheck::codeOrExactSuccess(response.body());
}

QCoro::Task<bool> J3WyApiClient::wyMoveMotor(WyMoveMotor move)
{
    try {
        const WyMoveMotor sent = move.copyWith(WyMoveMotor::normalizeAngle(move.angle));
        const DeviceHttpResponse response
            = co_await m_client->postRpc(WyApiClient::envelope(QStringLiteral("wyMoveMotor"), sent.toJson()));
        if (replycheck::codeOrExactSuccess(response.body())) {
            co_return true;
        }
        debugLog(QStringLiteral("wyMoveMotor 失败: ") + response.toString());
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("wyMoveMotor 异常: ") + exceptionText(e));
    }
    co_return false;
}

QCoro::Task<GetMotorAngleResponse> J3WyApiClient::getMotorAngle()
{
    const DeviceHttpResponse response
        = co_await m_client->postRpc(WyApiClient::envelope(QStringLiteral("getMotorAngle"), Json::object()));
    co_return GetMotorAngleResponse::fromJson(wholeReply(response, "getMotorAngle"));
}

QCoro::Task<bool> J3WyApiClient::rebootMotor()
{
    try {
        const DeviceHttpResponse response
            = co_await m_client->postRpc(WyApiClient::envelope(QStringLiteral("rebootMotor"), RebootMotor {}.toJson()));
        co_return replycheck::codeOnly(response.body());
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("rebootMotor-error: ") + exceptionText(e));
    }
    co_return false;
}

QCoro::Task<bool> J3WyApiClient::wySetZeroPointMotor(QList<int> motorIds)
{
    try {
        Json ids = Json::array();
        for (int id : motorIds) {
            ids.push_back(id);
        }
        Json params = Json::object();
        params["motorId"] = ids;
        const DeviceHttpResponse response
            = co_await m_client->postRpc(WyApiClient::envelope(QStringLiteral("wySetZeroPointMotor"), params));
        co_return replycheck::codeOrExactSuccess(response.body());
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("wySetZeroPointMotor请求失败: ") + exceptionText(e));
    }
    co_return false;
}

QCoro::Task<ResponseData> J3WyApiClient::wyCalculateRefTargets720View(WyCalculateRefTargets720View request)
{
    const DeviceHttpResponse response = co_await m_client->postRpc(
        WyApiClient::envelope(QStringLiteral("wyCalculateRefTargets720View"), request.toJson()));
    co_return ResponseData::fromJson(wholeReply(response, "wyCalculateRefTargets720View"));
}
