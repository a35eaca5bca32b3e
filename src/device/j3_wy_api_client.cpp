/*
 * Wraps a WyApiClient with further RPC calls, each of which builds JSON parameters, hands them to
 * that client under a method name and turns the reply into a result. Calls that return data go
 * through callAndRead, and most yes-or-no calls through callAndCheck with a reply check chosen per
 * method. Two calls use postRpc directly, because they handle the reply or the failure themselves.
 * The only state is the pointer to the wrapped client, which has to outlive the wrapper.
 */
#include "device/j3_wy_api_client.h"

#include "core/error_text.h"
#include "core/log.h"
#include "core/safe_parse.h"
#include "device/call_and_read.h"
#include "device/wy_api_client.h"
#include "model/get_cruise_paths.h"
#include "model/reboot_motor.h"

#include <nlohmann/json.hpp>

J3WyApiClient& J3WyApiClient::instance()
{
    // Built on the first call and bound to the shared WyApiClient; the language makes this
    // initialisation happen once even when threads race for it.
    static J3WyApiClient shared(WyApiClient::instance());
    return shared;
}

QCoro::Task<DeviceHttpResponse> J3WyApiClient::setTargetRole(QList<SetTargetRoleTarget> targets)
{
    // Starts as an array on purpose: a default Json is null, so an empty list of targets would
    // otherwise be sent as null instead of [].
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
    // The exception is kept past its handler because it is needed twice: rethrown below for the
    // log line, then passed to transportErrorText for the result.
    std::exception_ptr failure;
    try {
        const DeviceHttpResponse response = co_await m_client->postRpc(
            WyApiClient::envelope(QStringLiteral("setTargetCruisePath"), request.toJson()));
        if (replycheck::codeOrSuccessAnyCase(response.body())) {
            co_return std::nullopt;
        }
        // The reply came but failed the check. An empty ApiError still means failure to the
        // caller, since success is nullopt.
        co_return ApiError {};
    } catch (...) {
        failure = std::current_exception();
    }
    // Rethrowing sorts the failure by type: only a std::exception has a text to log, and anything
    // else gets a fixed line.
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
    co_return co_await m_client->callAndCheck(QStringLiteral("removeTargetCruisePath"), request.toJson(),
        &replycheck::codeOrExactSuccess, QStringLiteral("removeTargetCruisePath-error: "));
}

QCoro::Task<GetCruisePathsResponse> J3WyApiClient::getCruisePaths()
{
    co_return co_await m_client->callAndRead<GetCruisePathsResponse>(
        QStringLiteral("getCruisePaths"), GetCruisePaths {false}.toJson(), WyApiClient::ReplyLog::none);
}

QCoro::Task<GetAvailableCruisePathOptionsResponse> J3WyApiClient::getAvailableCruisePathOptions()
{
    co_return co_await m_client->callAndRead<GetAvailableCruisePathOptionsResponse>(
        QStringLiteral("getAvailableCruisePathOptions"), Json::object(), WyApiClient::ReplyLog::none);
}

QCoro::Task<bool> J3WyApiClient::setCruisePathConfig(QList<SetCruisePathConfigItem> items)
{
    Json list = Json::array();
    for (const SetCruisePathConfigItem& item : items) {
        list.push_back(item.toJson());
    }
    // Nothing is caught here, so a failed call reaches the caller as an exception, and false means
    // only that a reply arrived and did not pass the check.
    const DeviceHttpResponse response
        = co_await m_client->postRpc(WyApiClient::envelope(QStringLiteral("setCruisePathConfig"), list));
    debugLog(QStringLiteral("setCruisePathConfig:") + response.toString());
    co_return replycheck::codeOrExactSuccess(response.body());
}

QCoro::Task<bool> J3WyApiClient::wyMoveMotor(WyMoveMotor move)
{
    // The angle is normalised in a copy, which is what gets sent; the other fields are left to
    // copyWith.
    const WyMoveMotor sent = move.copyWith(WyMoveMotor::normalizeAngle(move.angle));
    co_return co_await m_client->callAndCheck(QStringLiteral("wyMoveMotor"), sent.toJson(),
        &replycheck::codeOrExactSuccess, QStringLiteral("wyMoveMotor 异常: "), QStringLiteral("wyMoveMotor 失败: "));
}

QCoro::Task<GetMotorAngleResponse> J3WyApiClient::getMotorAngle()
{
    co_return co_await m_client->callAndRead<GetMotorAngleResponse>(
        QStringLiteral("getMotorAngle"), Json::object(), WyApiClient::ReplyLog::none);
}

QCoro::Task<bool> J3WyApiClient::rebootMotor()
{
    // Judged by codeOnly, whereas the other calls here that return bool use codeOrExactSuccess.
    co_return co_await m_client->callAndCheck(QStringLiteral("rebootMotor"), RebootMotor {}.toJson(),
        &replycheck::codeOnly, QStringLiteral("rebootMotor-error: "));
}

QCoro::Task<bool> J3WyApiClient::wySetZeroPointMotor(QList<int> motorIds)
{
    Json ids = Json::array();
    for (int id : motorIds) {
        ids.push_back(id);
    }
    Json params = Json::object();
    // The key is singular although it holds a list: motors 1 and 2 are sent as {"motorId":[1,2]}.
    params["motorId"] = ids;
    co_return co_await m_client->callAndCheck(QStringLiteral("wySetZeroPointMotor"), std::move(params),
        &replycheck::codeOrExactSuccess, QStringLiteral("wySetZeroPointMotor请求失败: "));
}

QCoro::Task<ResponseData> J3WyApiClient::wyCalculateRefTargets720View(WyCalculateRefTargets720View request)
{
    co_return co_await m_client->callAndRead<ResponseData>(
        QStringLiteral("wyCalculateRefTargets720View"), request.toJson(), WyApiClient::ReplyLog::none);
}
