/*
 * Sends requests to the platform with the session's token, renews that token when it has expired,
 * and keeps the token pair in memory and in storage. A request passes applyTokenStage() and the
 * main pipeline; a failure other than a cancelled call goes to handleFailure(), which may renew
 * the pair and replay the request once. Both sign-in and renewal end in installTokens(), which
 * also tells the user callback. m_sessionGeneration lets a renewal notice that its session was
 * replaced while it waited. Several coroutines hold a QPointer to the client, since it may be
 * destroyed during a wait.
 */
#include "platform/thingsboard_client.h"

#include "core/async/call_scope.h"
#include "core/outside_addresses.h"
#include "platform/alarm_service.h"
#include "platform/asset_service.h"
#include "platform/attribute_service.h"
#include "platform/console.h"
#include "platform/device_service.h"
#include "platform/entity_query_service.h"
#include "platform/entity_relation_service.h"
#include "platform/jwt.h"
#include "platform/nop_reply.h"
#include "platform/nop_service.h"
#include "platform/ota_package_service.h"
#include "platform/telemetry_websocket_service.h"
#include "platform/user_service.h"
#include "platform/workorder_service.h"

#include <QCoroTimer>
#include <QDateTime>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QTimer>

#include <nlohmann/json.hpp>

namespace brenmor_client {

namespace {

const QString kTokenPath = QStringLiteral("/api/auth/token");

// Matches by prefix: "/r/..." and "/api/auth/logout" need the token, while "/api/auth/login" and
// "/api/noauth/..." do not. The renewal path must stay exempt, because it is called when the token
// is no longer valid. Paths outside "/r/" and "/api/" go out without a token.
bool needsToken(const QString& path)
{
    if (path.startsWith(QLatin1String("/r/"))) {
        return true;
    }
    if (!path.startsWith(QLatin1String("/api/"))) {
        return false;
    }
    return !path.startsWith(QLatin1String("/api/auth/login")) && !path.startsWith(QLatin1String("/api/auth/token"))
        && !path.startsWith(QLatin1String("/api/noauth"));
}

ThingsboardError closedError()
{
    return ThingsboardError(QStringLiteral("The platform client was closed"), ThingsBoardErrorCode::general);
}

ThingsboardError sessionExpired()
{
    return ThingsboardError(QStringLiteral("Session expired!"), ThingsBoardErrorCode::jwtTokenExpired);
}

// Whether the error stage renews the pair and replays the request: an expired token,
// and any 401 to a request that carried the token. A platform that no longer accepts
// the token (new signing keys, a revoked session) answers 401 without the expiry code;
// the renewal then either restores the session or, refused, ends it.
bool needsRenewal(const ThingsboardError& error, std::exception_ptr failure, bool carriedToken)
{
    // Set by applyTokenStage() before anything was sent, so there is no response whose status
    // could be checked.
    if (error.expiredAtSend) {
        return true;
    }
    // A 401 from a path without a token, such as a rejected login, says nothing about the session
    // and must not renew it.
    if (error.errorCode != ThingsBoardErrorCode::jwtTokenExpired && !carriedToken) {
        return false;
    }
    // The status is only in the original exception, which has to be rethrown to reach its type.
    // Even with the expiry code, anything but a 401 response does not renew.
    try {
        std::rethrow_exception(failure);
    } catch (const HttpFailure& f) {
        return f.response() && f.response()->statusCode == 401;
    } catch (...) {
        return false;
    }
}

// Waits at least `duration` (a coarse timer may fire a little early).
QCoro::Task<> waitFor(std::chrono::milliseconds duration)
{
    auto* timer = new QTimer();
    timer->setTimerType(Qt::PreciseTimer);
    timer->setSingleShot(true);
    timer->start(duration);
    co_await timer;
    timer->deleteLater();
}

// Lets a request run on without anyone waiting for its outcome.
QCoro::Task<> ignoreOutcome(QCoro::Task<HttpResponse> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
    }
}

} // namespace

ThingsboardClient::ThingsboardClient(UserLoadedCallback onUserLoaded, std::shared_ptr<TokenStorage> tokenStorage,
    ThingsboardClientOptions options, QObject* parent)
    : QObject(parent)
    , m_onUserLoaded(std::move(onUserLoaded))
    , m_tokenStorage(std::move(tokenStorage))
    , m_network(new QNetworkAccessManager(this))
    , m_errorStage(std::make_shared<AsyncGate>(this))
{
    const QString baseUrl = options.baseUrl.isEmpty() ? OutsideAddresses::current().platformBaseUrl : options.baseUrl;
    const HttpHeaders defaults {{"Content-Type", "application/json"}};
    m_mainPipeline = std::make_unique<HttpPipeline>(m_network, baseUrl, options.timeouts, defaults);
    // Same settings as the main pipeline, but used directly by refreshJwtToken(), past send() and
    // its failure handling.
    m_internalPipeline = std::make_unique<HttpPipeline>(m_network, baseUrl, options.timeouts, defaults);
}

ThingsboardClient::~ThingsboardClient() = default;

const QString& ThingsboardClient::baseUrl() const
{
    return m_mainPipeline->baseUrl();
}

// Callers dereference the token after a true answer, so an absent token has to count as invalid.
bool ThingsboardClient::isTokenValid(const std::optional<QString>& token) const
{
    QString failure;
    const bool valid = isJwtValidAt(token, QDateTime::currentMSecsSinceEpoch(), &failure);
    if (!valid && !failure.isEmpty()) {
        consoleLine(QStringLiteral("ThingsboardClient._isTokenValid: ") + failure);
    }
    return valid;
}

bool ThingsboardClient::isJwtTokenValid() const
{
    return isTokenValid(m_jwtToken);
}

void ThingsboardClient::applyTokenStage(HttpRequest& request) const
{
    if (!needsToken(request.path)) {
        return;
    }
    // With no token and no renewal under way there is no session to renew, so this error is final.
    // During a renewal a missing token is treated as expired below, which sends the request to
    // handleFailure() to wait its turn.
    if (!m_jwtToken && !isRefreshing()) {
        throw ThingsboardError(QStringLiteral("Unauthorized!"));
    }
    if (!isTokenValid(m_jwtToken)) {
        ThingsboardError expired;
        // Makes needsRenewal() answer true without an HTTP response.
        expired.expiredAtSend = true;
        throw expired;
    }
    request.setHeader("X-Authorization", "Bearer " + m_jwtToken->toUtf8());
}

QCoro::Task<HttpResponse> ThingsboardClient::get(QString path, std::optional<RequestOptions> options, QueryParams query)
{
    HttpRequest request;
    request.method = HttpMethod::get;
    request.path = std::move(path);
    request.query = std::move(query);
    // Without options the request keeps the defaults of HttpRequest.
    if (options) {
        request.options = std::move(*options);
    }
    return send(std::move(request));
}

QCoro::Task<HttpResponse> ThingsboardClient::post(
    QString path, std::optional<QByteArray> data, std::optional<RequestOptions> options, QueryParams query)
{
    HttpRequest request;
    request.method = HttpMethod::post;
    request.path = std::move(path);
    request.query = std::move(query);
    request.body = std::move(data);
    if (options) {
        request.options = std::move(*options);
    }
    return send(std::move(request));
}

QCoro::Task<HttpResponse> ThingsboardClient::deleteRequest(
    QString path, std::optional<RequestOptions> options, QueryParams query)
{
    HttpRequest request;
    request.method = HttpMethod::del;
    request.path = std::move(path);
    request.query = std::move(query);
    if (options) {
        request.options = std::move(*options);
    }
    return send(std::move(request));
}

QCoro::Task<HttpResponse> ThingsboardClient::send(HttpRequest request)
{
    // A caller that has closed sends nothing (and this client may be gone with it).
    CallScope::current().throwIfEnded();
    QPointer<ThingsboardClient> self(this);
    // The failure is carried out of the catch block because C++ does not allow co_await inside a
    // handler, and handleFailure() has to be awaited.
    std::exception_ptr failure;
    try {
        applyTokenStage(request);
        // The request is passed without a move, because handleFailure() needs it whole for a
        // replay.
        QCoro::Task<HttpResponse> exchange = m_mainPipeline->send(request);
        HttpResponse response = co_await std::move(exchange);
        co_return response;
    } catch (...) {
        failure = std::current_exception();
    }
    // A cancelled call goes back unchanged: it is neither converted to a ThingsboardError nor a
    // reason to renew.
    if (isCallCancelled(failure)) {
        std::rethrow_exception(failure);
    }
    if (!self) {
        throw closedError();
    }
    co_return co_await handleFailure(std::move(request), failure);
}

// Waits at the gate, decides whether the failure calls for a renewal, renews, then sends the
// request again marked as a retry. Every other failure leaves as a ThingsboardError.
QCoro::Task<HttpResponse> ThingsboardClient::handleFailure(HttpRequest request, std::exception_ptr failure)
{
    // A replay's failure is final and never waits behind the error being handled.
    if (request.isRetry()) {
        throw toThingsboardError(failure);
    }
    // Taken before the first wait, so that the later checks and the replay use the scope of the
    // caller.
    const CallScope::Ref scope = CallScope::current();
    QPointer<ThingsboardClient> self(this);
    // A reference of its own keeps the gate alive if the client is destroyed while this waits at
    // it.
    std::shared_ptr<AsyncGate> gate = m_errorStage;
    co_await gate->enter();
    // Held until this coroutine ends, so through the renewal and the replay as well.
    GateHold hold(gate);
    if (!self) {
        throw closedError();
    }
    // The caller may have closed while this waited; nothing is renewed on its behalf then.
    scope.throwIfEnded();
    const ThingsboardError error = toThingsboardError(failure);
    if (!needsRenewal(error, failure, needsToken(request.path))) {
        throw error;
    }
    // The renewal serves every request of the session: it runs on when the caller that
    // met the expired token closes meanwhile.
    std::exception_ptr renewalFailure;
    try {
        // No refresh token is passed, so the one in memory is used. The last argument turns a
        // missing or expired refresh token into an exception; otherwise the replay would go out
        // with no session.
        QCoro::Task<> renewal
            = CallScope::Ref().run([&] { return refreshJwtToken(std::nullopt, false, PipelineKind::internal, true); });
        co_await std::move(renewal);
    } catch (...) {
        renewalFailure = std::current_exception();
    }
    if (renewalFailure) {
        throw toThingsboardError(renewalFailure);
    }
    if (!self) {
        throw closedError();
    }
    scope.throwIfEnded();
    // Keeps the caller's other settings and changes only the retry mark.
    InterceptorConfig extra = request.options.extra.value_or(InterceptorConfig {});
    // Limits a request to one replay: if that fails too, handleFailure() throws at once instead of
    // waiting for the gate that is still held here.
    extra.isRetry = true;
    request.options.extra = extra;
    // Back in the caller's scope, which the renewal had left, so closing the caller ends the
    // replay.
    QCoro::Task<HttpResponse> replay = scope.run([&] { return send(std::move(request)); });
    co_return co_await std::move(replay);
}

// Restores the session from storage. A valid stored token is installed as it is; otherwise the
// stored refresh token is tried. If that is missing or expired, the client ends up signed out
// without an error, while a failed renewal request does throw.
QCoro::Task<> ThingsboardClient::init()
{
    std::exception_ptr failure;
    try {
        std::shared_ptr<TokenStorage> storage = m_tokenStorage;
        const std::optional<QString> jwt = co_await storage->getItem(QString::fromLatin1(TokenStorage::kJwtTokenKey));
        const std::optional<QString> refresh
            = co_await storage->getItem(QString::fromLatin1(TokenStorage::kRefreshTokenKey));
        if (isTokenValid(jwt)) {
            co_await installTokens(jwt, refresh, true);
        } else {
            co_await refreshJwtToken(refresh, true, PipelineKind::main, false);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        throw toThingsboardError(failure);
    }
}

// Trades the refresh token for a new pair. Success installs the pair; a missing or expired refresh
// token clears the session without a request. With intercept, an outcome that leaves nothing to
// replay with is thrown as "Session expired!".
QCoro::Task<> ThingsboardClient::refreshJwtToken(
    std::optional<QString> refreshToken, bool notify, PipelineKind pipeline, bool intercept)
{
    QPointer<ThingsboardClient> self(this);
    // A count rather than a flag, since renewals may overlap, for example one from init() and one
    // from a failed request.
    ++m_refreshCount;
    // Compared after the wait: if this is 3 and a logout raises the counter to 4 meanwhile, the
    // reply is dropped.
    const quint64 generation = m_sessionGeneration;
    // init() passes the token it read from storage, which takes precedence over the one in memory.
    const std::optional<QString> token = refreshToken ? refreshToken : m_refreshToken;
    // A session that a failed renewal ends (not one the user leaves or replaces) is
    // announced, so that the user learns why they are signed out.
    const bool held = m_jwtToken.has_value() || token.has_value();
    std::exception_ptr failure;
    bool stale = false;
    bool ended = false;
    if (isTokenValid(token)) {
        try {
            HttpRequest request;
            request.method = HttpMethod::post;
            request.path = kTokenPath;
            request.body = dumpJsonBytes(RefreshTokenRequest {*token}.toJson());
            HttpResponse response;
            // A renewal started by handleFailure() runs while the gate is held. Through send(),
            // its own failure would wait at that gate and never get in.
            if (pipeline == PipelineKind::internal) {
                response = co_await m_internalPipeline->send(std::move(request));
            } else {
                response = co_await send(std::move(request));
            }
            if (!self) {
                throw closedError();
            }
            if (m_sessionGeneration != generation) {
                // Signed out or signed in anew meanwhile: these tokens belong to the old session.
                stale = true;
            } else {
                // A reply that cannot be read counts as a failed renewal and ends the session like
                // a refused one.
                const LoginResponse reply = LoginResponse::fromJson(requireJsonBody(response, "LoginResponse"));
                co_await installTokens(reply.token, reply.refreshToken, notify);
            }
        } catch (...) {
            failure = std::current_exception();
        }
        // A caller that closed ends the renewal but keeps the session.
        if (failure && self && !isCallCancelled(failure)) {
            // Decided before the clearing, which waits on the storage and lets other code run
            // meanwhile.
            ended = held && m_sessionGeneration == generation;
            co_await clearJwtToken();
        }
    } else {
        ended = held;
        co_await clearJwtToken();
        // Without intercept, having no usable refresh token is a normal result, as on a first
        // start through init().
        if (intercept) {
            failure = std::make_exception_ptr(sessionExpired());
        }
    }
    if (ended && self) {
        // After the user-loaded step that the clearing queued.
        QMetaObject::invokeMethod(this, &ThingsboardClient::sessionEnded, Qt::QueuedConnection);
    }
    // The waiting request belongs to the old session; the exception keeps handleFailure() from
    // replaying it with the tokens of the new one.
    if (stale && intercept) {
        failure = std::make_exception_ptr(sessionExpired());
    }
    // The counter is a member, so it is touched only while the client still exists.
    if (self) {
        --m_refreshCount;
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

// The generation is raised before the tokens change, so that a renewal still waiting for its reply
// does not overwrite them. An absent token signs the user out.
QCoro::Task<> ThingsboardClient::setUserFromJwtToken(std::optional<QString> token, std::optional<QString> refreshToken)
{
    ++m_sessionGeneration;
    co_await installTokens(std::move(token), std::move(refreshToken), true);
}

// Replaces token, refresh token and user together, in memory first and then in storage. The memory
// part has no wait in it, so other code does not see a mix of old and new. With notify, the
// user-loaded step runs after storage is written.
QCoro::Task<> ThingsboardClient::installTokens(
    std::optional<QString> token, std::optional<QString> refreshToken, bool notify)
{
    QPointer<ThingsboardClient> self(this);
    std::shared_ptr<TokenStorage> storage = m_tokenStorage;
    const QString jwtKey = QString::fromLatin1(TokenStorage::kJwtTokenKey);
    const QString refreshKey = QString::fromLatin1(TokenStorage::kRefreshTokenKey);
    // Without a token a given refresh token is ignored, and both are removed.
    if (!token) {
        m_jwtToken.reset();
        m_refreshToken.reset();
        m_authUser.reset();
        co_await storage->deleteItem(jwtKey);
        co_await storage->deleteItem(refreshKey);
        if (self && notify) {
            userLoaded();
        }
        co_return;
    }
    std::optional<AuthUser> user;
    std::exception_ptr failure;
    try {
        // Decoded before anything is changed, so a token that cannot be read never becomes the
        // current one.
        user = AuthUser::fromToken(*token);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // The old session is cleared as well. Notification is off in this inner call, so
        // userLoaded() runs once, below.
        co_await installTokens(std::nullopt, std::nullopt, false);
        if (self && notify) {
            userLoaded();
        }
        std::rethrow_exception(failure);
    }
    m_jwtToken = token;
    m_refreshToken = refreshToken;
    m_authUser = std::move(user);
    co_await storage->setItem(jwtKey, *token);
    if (refreshToken) {
        co_await storage->setItem(refreshKey, *refreshToken);
    } else {
        // Otherwise the previous refresh token would stay in storage, and the next init() would
        // pair it with the new token.
        co_await storage->deleteItem(refreshKey);
    }
    if (self && notify) {
        userLoaded();
    }
}

QCoro::Task<> ThingsboardClient::clearJwtToken()
{
    return installTokens(std::nullopt, std::nullopt, true);
}

void ThingsboardClient::userLoaded()
{
    // An open telemetry connection was authenticated with the previous token, so it is closed and
    // its subscriptions are forgotten. A service that was not requested yet needs no reset.
    if (m_telemetryService) {
        m_telemetryService->reset(true);
    }
    if (m_onUserLoaded) {
        // Never inside the step that changed the tokens: from the event loop, afterwards.
        QMetaObject::invokeMethod(
            this, [callback = m_onUserLoaded] { callback(); }, Qt::QueuedConnection);
    }
}

// Signs out locally whatever the platform answers. The logout request is started but its outcome
// is not awaited; it gets one second before the token is cleared.
QCoro::Task<> ThingsboardClient::logout()
{
    QPointer<ThingsboardClient> self(this);
    try {
        ignoreOutcome(post(QStringLiteral("/api/auth/logout"), std::nullopt, defaultHttpOptions()));
        co_await waitFor(std::chrono::seconds(1));
    } catch (...) {
    }
    if (!self) {
        co_return;
    }
    // Raised before the clearing, so a renewal still under way drops its reply instead of bringing
    // the session back.
    ++m_sessionGeneration;
    co_await clearJwtToken();
}

// The passwords travel inside a "data" object, and the reply comes in an envelope that has to be
// opened to find a failure.
QCoro::Task<> ThingsboardClient::changePassword(QString oldPassword, QString newPassword)
{
    Json data = Json::object();
    data["oldPassword"] = oldPassword.toStdString();
    data["newPassword"] = newPassword.toStdString();
    Json body = Json::object();
    body["data"] = std::move(data);
    HttpResponse response = co_await post(
        QStringLiteral("/r/NopAuthUser__qor_changeMyPassword"), dumpJsonBytes(body), defaultHttpOptions());
    std::exception_ptr failure;
    try {
        // Called only for the exception it may throw; the content of the reply is not used.
        unwrapNopReply(std::move(response));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        throw toThingsboardError(failure);
    }
}

// Like the other accessors, creates the service on the first call and returns that same object
// afterwards. The service refers to this client, so it must not be used after the client is gone.
AlarmService& ThingsboardClient::getAlarmService()
{
    if (!m_alarmService) {
        m_alarmService = std::make_unique<AlarmService>(*this);
    }
    return *m_alarmService;
}

AssetService& ThingsboardClient::getAssetService()
{
    if (!m_assetService) {
        m_assetService = std::make_unique<AssetService>(*this);
    }
    return *m_assetService;
}

AttributeService& ThingsboardClient::getAttributeService()
{
    if (!m_attributeService) {
        m_attributeService = std::make_unique<AttributeService>(*this);
    }
    return *m_attributeService;
}

DeviceService& ThingsboardClient::getDeviceService()
{
    if (!m_deviceService) {
        m_deviceService = std::make_unique<DeviceService>(*this);
    }
    return *m_deviceService;
}

EntityQueryService& ThingsboardClient::getEntityQueryService()
{
    if (!m_entityQueryService) {
        m_entityQueryService = std::make_unique<EntityQueryService>(*this);
    }
    return *m_entityQueryService;
}

EntityRelationService& ThingsboardClient::getEntityRelationService()
{
    if (!m_entityRelationService) {
        m_entityRelationService = std::make_unique<EntityRelationService>(*this);
    }
    return *m_entityRelationService;
}

OtaPackageService& ThingsboardClient::getOtaPackageService()
{
    if (!m_otaPackageService) {
        m_otaPackageService = std::make_unique<OtaPackageService>(*this);
    }
    return *m_otaPackageService;
}

UserService& ThingsboardClient::getUserService()
{
    if (!m_userService) {
        m_userService = std::make_unique<UserService>(*this);
    }
    return *m_userService;
}

// Until the first call there is no telemetry service, and userLoaded() has nothing to reset.
TelemetryWebsocketService& ThingsboardClient::getTelemetryService()
{
    if (!m_telemetryService) {
        m_telemetryService = std::make_unique<TelemetryWebsocketService>(*this);
    }
    return *m_telemetryService;
}

NopService& ThingsboardClient::getNopService()
{
    if (!m_nopService) {
        m_nopService = std::make_unique<NopService>(*this);
    }
    return *m_nopService;
}

// Built on the NOP service instead of the client itself, so the first call creates that one too if
// needed.
WorkorderService& ThingsboardClient::getWorkorderService()
{
    if (!m_workorderService) {
        m_workorderService = std::make_unique<WorkorderService>(getNopService());
    }
    return *m_workorderService;
}

} // namespace brenmor_client
