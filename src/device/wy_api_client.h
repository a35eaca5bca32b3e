#pragma once

#include "core/input_limits.h"
#include "core/json.h"
#include "device/api_error.h"
#include "device/device_http_response.h"
#include "device/device_platform_link.h"
#include "model/device_attributes.h"
#include "model/get_available_timezones_response.h"
#include "model/get_net_config_response.h"
#include "model/get_sys_time_response.h"
#include "model/json_value.h"
#include "model/light_list.h"
#include "model/measure_schedule.h"
#include "model/measure_schedule_response.h"
#include "model/set_net_config_params.h"
#include "model/set_net_config_response.h"
#include "model/set_sys_time_response.h"
#include "model/set_time_zone_response.h"
#include "model/set_wifi_params.h"
#include "model/target.h"
#include "model/wifi_info.h"
#include "model/wy_test_params.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace replyread {
template <typename T> struct Whole;
} // namespace replyread

// The one gateway through which the client calls the open device.
//
// Routes. An RPC call goes to POST <base address>/api/rpc while the base address is
// set (the connection manager sets it after each successful identity check and
// clears it when the device is no longer reachable locally); otherwise through the
// platform's two-way RPC when a platform user is signed in and the device's platform
// entity id is known; otherwise it fails at once with "没有可用的连接方式". The route
// is chosen when the call is sent; a rebase during a call does not affect it. The
// plain HTTP endpoints (device profile, cloud uplinks) exist only on the local route:
// they wait up to 4,800 ms for a base address and then use the one in force.
//
// Failures. Transport failures (refused, time-out, HTTP status outside 200 to 299)
// raise DeviceTransportError with the reply, if any; the platform route raises what
// the platform client raises; a reply of the wrong form raises JsonReadError or
// DeviceCallError. Each wrapper says which failures it turns into a value instead.
// A wrapper that changes targets or the device name raises DeviceRefusalError when
// the device answers with a refusal (a `code` other than "200"/"0" and a `msg` other
// than "success"), so that callers change nothing locally.
//
// Logging never shows a secret: envelopes and replies are logged with the values of
// password-like keys replaced by "***".
//
// Every request has a deadline for its whole reply (30 s by default, however slowly the
// reply trickles in) and a size cap (inputlimits: a few MB, a picture more); a reply
// that ends with an error or short of its announced length fails, never reads as an
// empty success. Calls may overlap.
class WyApiClient : public QObject {
    Q_OBJECT
public:
    struct Options {
        std::chrono::milliseconds requestTimeout = inputlimits::kReplyDeadline; // the whole reply
        std::chrono::milliseconds baseWait {4800};
        // Sent by setDeviceProfile when it is given none of its own.
        QString serialNumber = QStringLiteral("WY-CLIENT");
        QString manufacturer = QStringLiteral("WY");
    };

    explicit WyApiClient(QObject* parent = nullptr);
    WyApiClient(Options options, QObject* parent = nullptr);
    ~WyApiClient() override;

    // The shared client (empty base address, no entity id).
    // The composition root creates the one instance (initInstance) before anything uses
    // it and frees it (freeInstance) at exit, in reverse order of creation; a program
    // without that root (a test, a tool) gets one on first use that lives as long as
    // the process.
    static void initInstance();
    static void freeInstance();
    static WyApiClient& instance();

    // The platform side; without one the platform route is never taken.
    void setPlatformLink(std::shared_ptr<DevicePlatformLink> link) { m_platform = std::move(link); }
    const std::shared_ptr<DevicePlatformLink>& platformLink() const { return m_platform; }

    // The device's platform entity id (set by whoever opens a device; never cleared).
    const std::optional<QString>& entityId() const { return m_entityId; }
    void setEntityId(std::optional<QString> id) { m_entityId = std::move(id); }

    // "http://<address>:<port>" without a trailing slash, or empty.
    const QString& baseUrl() const { return m_baseUrl; }
    // Sets the base address (also to the same value) and fires baseChanged.
    void rebase(const QString& address);

    // Returns at once while the base address is set; else at the next rebase or after
    // the base wait (4,800 ms), whichever comes first. Never fails.
    QCoro::Task<> tryWaitBaseUrlUpdateOnce();

    // GET / POST on the local route, after tryWaitBaseUrlUpdateOnce. A reply larger
    // than its cap raises DeviceTransportError ("The reply from the device is larger
    // than 4 MB").
    QCoro::Task<DeviceHttpResponse> get(QString path);
    QCoro::Task<DeviceHttpResponse> post(
        QString path, QByteArray body, std::int64_t maxReplyBytes = inputlimits::kDeviceReplyBytes);

    // One RPC call with its envelope {"method", "params", ...} on the route in force.
    QCoro::Task<DeviceHttpResponse> postRpc(Json envelope, std::int64_t maxReplyBytes = inputlimits::kDeviceReplyBytes);

    // ---- plain HTTP endpoints (local route only) ----
    QCoro::Task<DeviceHttpResponse> getDeviceProfile();
    // {"model", "serialNumber", "manufacturer"}: the serial number and manufacturer given,
    // else the configured texts (Options).
    QCoro::Task<DeviceHttpResponse> setDeviceProfile(QString model, std::optional<QString> serialNumber = std::nullopt,
        std::optional<QString> manufacturer = std::nullopt);
    // The `data` object of the reply ({} when absent or null), to be read by the cloud
    // uplink records; a `data` that is no object fails.
    QCoro::Task<JsonValue> getCloudConfig();
    // Posts {"cloud1": ..., "cloud2": ...} (the uplink update's JSON form).
    QCoro::Task<DeviceHttpResponse> setCloudConfig(Json update);
    // The `data` object of the reply ({} when absent or null); `cloud1`/`cloud2` flags.
    QCoro::Task<JsonValue> getCloudStatus();

    // ---- RPC wrappers ----
    QCoro::Task<DeviceAttributes> getAttribute();
    QCoro::Task<QList<Target>> getTargets();
    QCoro::Task<DeviceHttpResponse> setTargets(QList<Target> targets);
    QCoro::Task<DeviceHttpResponse> deleteTarget(QStringList ids);
    QCoro::Task<DeviceHttpResponse> addTarget(Target target);
    QCoro::Task<DeviceHttpResponse> setDeviceName(QString name);
    QCoro::Task<DeviceHttpResponse> getLatestPicture(int cameraId);
    // Never fails: false on a failed check or call.
    QCoro::Task<bool> saveDeviceAttributes(Json attributes);
    QCoro::Task<DeviceHttpResponse> setIsp(int cameraId, int expTime, int gain);
    QCoro::Task<SetNetConfigResponse> setNetConfig(SetNetConfigParams params);
    QCoro::Task<GetNetConfigResponse> getNetConfig();
    QCoro::Task<GetSysTimeResponse> getSysTime();
    QCoro::Task<SetSysTimeResponse> setSysTime(QString dateTime);
    QCoro::Task<SetSysTimeResponse> syncSysTimeWithLocalNow();
    QCoro::Task<DeviceHttpResponse> setNtpServer(std::optional<QString> server);
    QCoro::Task<SetTimeZoneResponse> setTimeZone(QString zone);
    QCoro::Task<GetAvailableTimezonesResponse> getAvailableTimezones();
    QCoro::Task<WifiInfo> getWifi();
    QCoro::Task<WifiInfo> setWifi(SetWifiParams params);
    // Never fail: an ApiError instead (absent on success).
    QCoro::Task<std::optional<ApiError>> startMeasurement(
        QString measureMode, int syncMeasureDuration, int roundRobinInterval);
    QCoro::Task<std::optional<ApiError>> wyStopMeasure(int cameraId);
    QCoro::Task<MeasureScheduleResponse> getMeasureSchedule();
    QCoro::Task<MeasureScheduleResponse> setMeasureSchedule(MeasureSchedule schedule);
    QCoro::Task<MeasureScheduleResponse> clearMeasureSchedule();
    QCoro::Task<bool> wake();
    QCoro::Task<DeviceHttpResponse> shutdown(int duration);
    QCoro::Task<DeviceHttpResponse> reboot();
    QCoro::Task<DeviceHttpResponse> wyTest(WyTestParams params);
    QCoro::Task<LightList> getInfraRedPWM();

    // {"method": method, "params": params}.
    static Json envelope(const QString& method, Json params);

    // postRpc of the envelope; raises DeviceRefusalError when the device refuses.
    QCoro::Task<DeviceHttpResponse> callChecked(QString method, Json params);

    // How callAndRead logs the reply: not at all, as "<method>: <reply>", or so with the
    // request's own secret values masked wherever the reply repeats them.
    enum class ReplyLog { none, plain, maskedByRequest };

    // Posts the RPC `method` with `params`, logs the reply as `log` says and reads the
    // result from the reply object with read(body, method) (by default T::fromJson of
    // the whole object). Raises what postRpc raises, DeviceCallError when the reply is
    // no object, and what `read` raises. Defined, with the readers, in
    // device/call_and_read.h.
    template <typename T, typename Read = replyread::Whole<T>>
    QCoro::Task<T> callAndRead(QString method, Json params, ReplyLog log = ReplyLog::plain, Read read = {});

    // Never fails: posts the RPC `method` with `params` and answers check(reply body).
    // A failed call answers false and is logged as "<errorLabel><error text>"; a failed
    // check is logged as "<refusedLabel><reply>" when there is such a label.
    QCoro::Task<bool> callAndCheck(QString method, Json params, bool (*check)(const Json&), QString errorLabel,
        std::optional<QString> refusedLabel = std::nullopt);

signals:
    // Fired once by every rebase.
    void baseChanged();

private:
    QCoro::Task<DeviceHttpResponse> send(
        QByteArray verb, QString url, std::optional<QByteArray> body, std::int64_t maxReplyBytes);
    QCoro::Task<DeviceHttpResponse> call(QString method, Json params);
    QCoro::Task<JsonValue> getDataObject(QString path);
    void logReply(const QString& method, const Json& params, const DeviceHttpResponse& response, ReplyLog log) const;
    // Never fails: the call's ApiError (absent on success), logged as "<label> response: "
    // with the reply or "<label> error: " with the failure's text.
    QCoro::Task<std::optional<ApiError>> callForApiError(QString method, Json params, QString label);

    Options m_options;
    QNetworkAccessManager* m_network;
    std::shared_ptr<DevicePlatformLink> m_platform;
    std::optional<QString> m_entityId;
    QString m_baseUrl;
};
