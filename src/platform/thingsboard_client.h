#pragma once

#include "platform/async_gate.h"
#include "platform/auth_user.h"
#include "platform/http_pipeline.h"
#include "platform/http_types.h"
#include "platform/request_options.h"
#include "platform/token_storage.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

class QNetworkAccessManager;

namespace brenmor_client {

class AlarmService;
class AssetService;
class AttributeService;
class DeviceService;
class EntityQueryService;
class EntityRelationService;
class NopService;
class OtaPackageService;
class TelemetryWebsocketService;
class UserService;
class WorkorderService;

enum class PipelineKind {
    main, // with the token stages
    internal, // without them; the token renewal of the token stages goes through it
};

struct ThingsboardClientOptions {
    QString baseUrl; // empty: OutsideAddresses::current().platformBaseUrl
    HttpTimeouts timeouts;
};

// The one gateway to the platform. It owns the token pair (stored through its
// TokenStorage), attaches the access token to every request that needs one, renews an
// expired token once and replays the request, and reports every failure as a
// ThingsboardError. The services are created on first use and live as long as it.
//
// Token stages of the main pipeline:
//  - request: "/api/..." (except "/api/auth/login", "/api/auth/token", "/api/noauth")
//    and "/r/..." need a token. Without one (and no renewal running) the request fails
//    with "Unauthorized!" before anything is sent; with an expired one it fails with
//    `expiredAtSend` and goes to the error stage; otherwise "X-Authorization:
//    Bearer <token>" is set.
//  - error (one request at a time, in arrival order): `expiredAtSend`, or a 401 whose
//    code is jwtTokenExpired, or any 401 to a request that carried the token, renews
//    the pair on the internal pipeline and replays the request once; the replay's
//    failure is final and does not queue again. Every other failure passes through. A
//    renewal that fails clears the pair and raises sessionEnded().
//
// Nothing here logs a token: a token never appears in a log line or an error text.
class ThingsboardClient : public QObject {
    Q_OBJECT
public:
    using UserLoadedCallback = std::function<void()>;

    // No I/O: nothing is read from the store until init().
    ThingsboardClient(UserLoadedCallback onUserLoaded, std::shared_ptr<TokenStorage> tokenStorage,
        ThingsboardClientOptions options = {}, QObject* parent = nullptr);
    ~ThingsboardClient() override;

    const QString& baseUrl() const;

    // Restores the sign-in from the token store; failures as ThingsboardError.
    QCoro::Task<> init();

    // One request on the main pipeline. `path` is relative to the base address.
    QCoro::Task<HttpResponse> get(
        QString path, std::optional<RequestOptions> options = std::nullopt, QueryParams query = {});
    QCoro::Task<HttpResponse> post(QString path, std::optional<QByteArray> data = std::nullopt,
        std::optional<RequestOptions> options = std::nullopt, QueryParams query = {});
    QCoro::Task<HttpResponse> deleteRequest(
        QString path, std::optional<RequestOptions> options = std::nullopt, QueryParams query = {});
    QCoro::Task<HttpResponse> send(HttpRequest request);

    // Renews the token pair with the given refresh token (else the client's own).
    QCoro::Task<> refreshJwtToken(std::optional<QString> refreshToken = std::nullopt, bool notify = false,
        PipelineKind pipeline = PipelineKind::main, bool intercept = false);
    // Installs a token pair and runs the user-loaded step; fails when the token does
    // not decode (the pair is then cleared).
    QCoro::Task<> setUserFromJwtToken(std::optional<QString> token, std::optional<QString> refreshToken);

    bool isJwtTokenValid() const;
    const std::optional<AuthUser>& authUser() const { return m_authUser; }
    // For the telemetry socket's auth command only.
    const std::optional<QString>& jwtToken() const { return m_jwtToken; }
    bool isRefreshing() const { return m_refreshCount > 0; }

    // Signs out: tells the platform without waiting, waits 1 s, clears the pair. Never fails.
    QCoro::Task<> logout();
    // The operation call "NopAuthUser__qor_changeMyPassword"; its reply passes the
    // operation-call check.
    QCoro::Task<> changePassword(QString oldPassword, QString newPassword);

    // Runs `parse(value)` on the calling thread and hands its result over.
    template <typename Parse, typename Value>
    static auto compute(Parse parse, Value value) -> QCoro::Task<std::invoke_result_t<Parse&, Value&>>
    {
        co_return parse(value);
    }

    AlarmService& getAlarmService();
    AssetService& getAssetService();
    AttributeService& getAttributeService();
    DeviceService& getDeviceService();
    EntityQueryService& getEntityQueryService();
    EntityRelationService& getEntityRelationService();
    OtaPackageService& getOtaPackageService();
    UserService& getUserService();
    // The telemetry WebSocket service; reset with its socket closed whenever the
    // signed-in user's tokens are installed or cleared.
    TelemetryWebsocketService& getTelemetryService();
    NopService& getNopService();
    WorkorderService& getWorkorderService();

signals:
    // The session ended without the user's doing: a renewal of the token pair was
    // refused or failed, or the refresh token was no longer usable, and the pair was
    // cleared. Delivered after the user-loaded step of that clearing.
    void sessionEnded();

private:
    bool isTokenValid(const std::optional<QString>& token) const;
    void applyTokenStage(HttpRequest& request) const;
    QCoro::Task<HttpResponse> handleFailure(HttpRequest request, std::exception_ptr failure);
    QCoro::Task<> installTokens(std::optional<QString> token, std::optional<QString> refreshToken, bool notify);
    QCoro::Task<> clearJwtToken();
    void userLoaded();

    UserLoadedCallback m_onUserLoaded;
    std::shared_ptr<TokenStorage> m_tokenStorage;
    QNetworkAccessManager* m_network;
    std::unique_ptr<HttpPipeline> m_mainPipeline;
    std::unique_ptr<HttpPipeline> m_internalPipeline;
    std::shared_ptr<AsyncGate> m_errorStage;

    std::optional<QString> m_jwtToken;
    std::optional<QString> m_refreshToken;
    std::optional<AuthUser> m_authUser;
    int m_refreshCount = 0;
    // Raised by every sign-out and every sign-in from outside; a renewal that straddles
    // one is dropped instead of installing tokens of the old session.
    quint64 m_sessionGeneration = 0;

    std::unique_ptr<AlarmService> m_alarmService;
    std::unique_ptr<AssetService> m_assetService;
    std::unique_ptr<AttributeService> m_attributeService;
    std::unique_ptr<DeviceService> m_deviceService;
    std::unique_ptr<EntityQueryService> m_entityQueryService;
    std::unique_ptr<EntityRelationService> m_entityRelationService;
    std::unique_ptr<OtaPackageService> m_otaPackageService;
    std::unique_ptr<UserService> m_userService;
    std::unique_ptr<TelemetryWebsocketService> m_telemetryService;
    std::unique_ptr<NopService> m_nopService;
    std::unique_ptr<WorkorderService> m_workorderService;
};

} // namespace brenmor_client
