#pragma once

// A simulated cloud platform for tests and demos: a real HTTP server on 127.0.0.1 with
// the platform's REST surface over an in-memory store (SimStore), JWT-shaped tokens
// with real expiry, switches that inject failures, and a log of every request.
//
// Adding an endpoint is one call with one small function:
//
//     sim.endpoint("GET", "/api/asset/{id}", [](SimCall& call) {
//         Json* asset = call.store.findEntity("ASSET", call.request.params["id"]);
//         return asset ? SimResponse::json(*asset) : PlatformSim::notFound();
//     });
//
// `call.claims` holds the caller's access-token claims; the token check has already
// run (see endpoint()). The first registered route that matches a request wins, so a
// test cannot replace a built-in endpoint; it injects a reply with failNext() instead.
// Operation calls ("/r/...") and sign-on endpoints are added the same way. A WebSocket
// path is not a route: it is served through the server's newWebSocketConnection
// signal (http()), see ARCHITECTURE.md for what Qt 6.4 needs for the upgrade.

#include "core/outside_addresses.h"
#include "sim_http_server.h"
#include "sim_store.h"
#include "sim_tokens.h"

#include <QObject>
#include <QTimer>

class QNetworkAccessManager;

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>

namespace platformsim {

class PlatformSim;

struct SimCall {
    SimRequest& request;
    PlatformSim& sim;
    SimStore& store;
    Json claims; // the access token's claims; an empty object on open paths

    QString userId() const;
};

// One frame a client sent over the WebSocket "/api/ws" (connection: 1 for the first
// connection accepted, 2 for the next, ...).
struct SimWsFrame {
    int connection = 0;
    Json frame;
};

// One live subscription of a WebSocket connection.
struct SimWsSubscription {
    int connection = 0;
    int cmdId = 0;
    QString type; // "TIMESERIES" or "ATTRIBUTES"
    QString entityType;
    QString entityId;
    QStringList keys;
    QString scope;
};

using Endpoint = std::function<SimResponse(SimCall& call)>;
// An operation call: its parameters (the JSON object posted) in, an envelope out.
using Operation = std::function<SimResponse(SimCall& call, const Json& params)>;

class PlatformSim : public QObject {
    Q_OBJECT
public:
    struct TokenPair {
        QString token;
        QString refreshToken;
    };

    explicit PlatformSim(QObject* parent = nullptr);

    // Listens on 127.0.0.1 (0: a free port).
    bool listen(quint16 port = 0);
    quint16 port() const { return m_http->port(); }
    QString baseUrl() const { return m_http->baseUrl(); }
    // Every outside address of the client on loopback, the platform's and the update
    // host's at this simulator.
    OutsideAddresses loopbackAddresses() const;

    void loadFixture(const Json& fixture);
    // Merges a further fixture over the loaded one (see SimStore::merge).
    void mergeFixture(const Json& fixture);
    SimStore& store() { return m_store; }
    SimHttpServer& http() { return *m_http; }

    // Adds an endpoint. Paths under "/api/" (except "/api/auth/login...",
    // "/api/auth/token...", "/api/auth/sso-..." and "/api/noauth...") and under "/r/" need
    // "X-Authorization: Bearer <access token>": without a valid one the reply is 401
    // with code 10, with an expired one 401 with code 11. Past the token check, an entity
    // id in an "/api/" path (a "{id}" or "{...Id}" segment) that is no UUID is refused
    // as the platform refuses it: 400 "Invalid UUID string: <id>" with code 31.
    void endpoint(const QString& method, const QString& pattern, Endpoint handler);
    static bool needsToken(const QString& path);
    // True for a UUID in its text form (8-4-4-4-12 hexadecimal digits).
    static bool isUuid(const QString& text);
    // Adds the operation call POST "/r/<name>" (token required like every "/r/" path).
    void operation(const QString& name, Operation handler);
    // Envelopes: {"status": 0, "data": data} and {"status", "code", "msg"}.
    static SimResponse nopOk(const Json& data);
    static SimResponse nopError(int status, const QString& code, const QString& message);

    // Tokens. Lifetimes default to 9000 s (access) and 604800 s (refresh).
    void setTokenLifetimes(qint64 accessSeconds, qint64 refreshSeconds);
    // A token pair for a fixture user (its id or email; empty: the first user).
    TokenPair signIn(const QString& user = {});
    // A pair whose access token expired `secondsAgo` seconds ago.
    TokenPair signInExpired(const QString& user = {}, qint64 secondsAgo = 1);
    // The claims the platform puts into a user's access token.
    Json accessClaims(const QString& user, qint64 exp) const;
    QString mintToken(const Json& claims) const { return m_tokens.mint(claims); }
    // As after a restart with new signing keys: every token issued so far is refused.
    void renewSigningKey() { m_tokens = SimTokens(); }
    SimTokens::Check checkToken(const QString& token, Json* claims = nullptr) const
    {
        return m_tokens.check(token, claims);
    }
    // A one-time code of the single sign-on flow for a fixture user; POST
    // "/api/auth/sso-callback" exchanges it for a token pair.
    QString issueSsoCode(const QString& user = {});
    // The identity provider at "/sso/authorize" (the fixture's "authUrl" "{baseUrl}/sso/authorize"):
    // a sign-in form whose post ("/sso/login") checks the user (e-mail or user name; a
    // password on record in "nop"."passwords" must match, any other is accepted) and
    // redirects to `redirect_uri` (only this platform's "/oauth-callback" or
    // "/oauth-callback.html") with what the outcome says:
    //   code:                    code and the echoed state
    //   error:                   error, error_description and the state, no code
    //   emptyErrorDescription:   error, an empty error_description, code and state
    //   wrongState:              code and another state
    //   noCode:                  only the state
    enum class SsoOutcome { code, error, emptyErrorDescription, wrongState, noCode };
    void setSsoOutcome(SsoOutcome outcome) { m_ssoOutcome = outcome; }
    // "code", "error", "empty-error-description", "wrong-state", "no-code".
    static std::optional<SsoOutcome> ssoOutcomeFromName(const QString& name);
    QString ssoRedirectUri() const; // base address + "/oauth-callback"
    // Appends `count` inbox messages "seed-001"...: levels p0, p1 and p2 in turn, every
    // fourth one read, one hour apart from `newest` (milliseconds) backwards.
    void seedInbox(int count, std::int64_t newest);
    // Work orders "WO-S001".. in turn of every status and type, newest first one hour
    // apart before `newest`: creators, assignees and collaborators from the fixture
    // users, one related project and point, and events of every type, with comments
    // whose attachments cycle through a picture, a "run.exe" and a report.
    void seedWorkorders(int count, std::int64_t newest);
    // A work order for the detail page (returns its id): the fixture's project, point and
    // devices (one without "deviceId"), an unknown device, a listed and a gone alarm, a
    // known and an unknown assignee and a collaborator as references; events of every
    // type (one unknown) with their details, and comments with attachments: a report, a
    // "run.exe" whose download address names it, one named only by the download, one
    // named "../../escape.pdf", and, with `largeBytes`, "recording.mp4" of that size.
    QString seedWorkorderDetail(const QString& id = QStringLiteral("WO-D001"), std::int64_t largeBytes = 0);
    static const QString kDetailProject, kDetailPoint, kDetailDevice, kDetailDeviceWithoutUuid, kDetailUnknownDevice,
        kDetailAlarm, kDetailGoneAlarm;
    // Users of each work-order role set (see sim_workorder_users.cpp); seeded before the
    // work orders, they become their creators, assignees and collaborators too.
    void seedWorkorderUsers();
    // Alarms on `originatorId` (an asset or device) of every status and severity in
    // turn, newest first one minute apart before `newest`.
    void seedAlarms(const QString& originatorType, const QString& originatorId, int count, std::int64_t newest);
    // The alarm pages' awkward cases (sim_alarms.cpp), on the demo fixture's first project
    // and the project seed's second and third: an active critical alarm "Acknowledgement
    // refused" on the first project's first point, whose acknowledgement always answers
    // 500; "externalAlarmContacts" of the second holding a severity the client does not
    // know ("SEVERE"); the first read of the third's contacts answering 500.
    void seedAlarmDemo(std::int64_t newest);
    // The next `times` attribute reads of `entityId` that ask for "externalAlarmContacts"
    // answer 500 (-1: all of them).
    void failContactReads(const QString& entityId, int times = 1);
    // Used by the attribute endpoints: true (and counted) when this read is to fail.
    bool takeContactReadFailure(const QString& entityId, const QString& keys);
    // Refresh tokens handed out and accepted so far, oldest first.
    const QStringList& issuedRefreshTokens() const { return m_issuedRefreshTokens; }

    // Failure injection (see FailureRule): the next `times` matching requests get
    // `response` / are answered after `delayMs` (-1 times: all of them).
    void failNext(const QString& method, const QString& path, SimResponse response, int times = 1);
    void delayNext(const QString& method, const QString& path, int delayMs, int times = 1);
    // Token renewals are refused with 401 code 10.
    void refuseRefresh(int times = -1);

    // Two-way RPC, POST "/api/rpc/twoway/{deviceId}": the platform passes the call
    // envelope to the device at `deviceBaseUrl` (POST <url>/api/rpc) and answers with the
    // device's reply as it came. A device entity without a forward, or whose device does
    // not answer within the envelope's "timeout" (10 s when absent), gets the platform's
    // answer for an unreachable device: HTTP 504 with an empty body. `device` is the
    // entity's id or name; std::nullopt removes the forward.
    void setRpcForward(const QString& device, std::optional<QString> deviceBaseUrl);

    // The platform's replies.
    static SimResponse unauthorized(int errorCode); // 10: authentication failed, 11: token expired
    static SimResponse notFound();
    static SimResponse badRequest(const QString& message);
    // 403 with code 20, as for a caller whose authority does not allow the call.
    static SimResponse permissionDenied();
    // True when the caller is a tenant administrator; the asset delete and the image
    // upload answer permissionDenied() to anyone else, as the platform does.
    static bool isTenantAdmin(const SimCall& call);

    // Aggregated time-series reads (an "agg" other than NONE over a range) of more
    // intervals than this, (endTs - startTs) / max(interval, 1000), are refused with 400
    // and the platform's message "Incorrect TsKvQuery. Number of intervals is to high -
    // <count>. ..." (code 31), as a server with the default limit does; 0 lifts the limit.
    static constexpr int kDefaultMaxTsIntervals = 700;
    void setMaxTsIntervals(int max) { m_maxTsIntervals = std::max(0, max); }
    int maxTsIntervals() const { return m_maxTsIntervals; }

    // The telemetry WebSocket "/api/ws". The first frame of a connection must carry a
    // valid "authCmd" (else the connection is closed with 1008); it is acknowledged with
    // {"cmdId": 0, "success": true}. A time-series subscription gets the latest values
    // of its keys at once and every new value afterwards.
    int wsConnectionCount() const; // open now
    int wsConnectionsAccepted() const; // since the start
    // The close code a connection ended with (nothing while it is open).
    std::optional<int> wsCloseCode(int connection) const;
    const std::vector<SimWsFrame>& wsFrames() const { return m_wsFrames; }
    void clearWsFrames() { m_wsFrames.clear(); }
    std::vector<SimWsSubscription> wsSubscriptions() const;
    // Stores time-series values ({key: value}, ts 0: now) and pushes them to the
    // subscriptions of the entity.
    void pushTelemetry(const QString& entityType, const QString& entityId, const Json& values, std::int64_t ts = 0);
    // Fills an entity's `key` with one value every `stepMs` for the `days` days before
    // `endTs` (0: now): a slow wave around zero, the same for the same arguments.
    void generateSeries(const QString& entityType, const QString& entityId, const QString& key, int days,
        std::int64_t stepMs, std::int64_t endTs = 0);
    // Pushes a new value of `key` (as pushTelemetry) to each entity, `perSecond` times a
    // second each, until stopLivePushes(); the values go on the generated wave.
    void startLivePushes(const QString& entityType, const QStringList& entityIds, const QString& key, double perSecond);
    void stopLivePushes();
    // Sends a text frame on every open connection.
    void pushWsText(const QString& text);
    // A ping on every open connection after what was sent so far; wsPongs() counts the
    // answers. A client answers only once it has read every frame before the ping.
    void pingWebSockets();
    int wsPongs() const { return m_wsPongs; }
    // A subscription update that reports an error.
    void pushErrorUpdate(int subscriptionId, int errorCode, const QString& message);
    // Closes every open connection with this close code.
    void closeWebSockets(int closeCode, const QString& reason = {});

    // The request log.
    const std::vector<SimRequest>& requests() const { return m_http->requests(); }
    std::vector<SimRequest> requestsTo(const QString& method, const QString& path) const
    {
        return m_http->requestsTo(method, path);
    }
    void clearRequests() { m_http->clearRequests(); }

    // Firmware packages and their roll-out. `seedOtaPackages` appends `count` FIRMWARE
    // packages of a device profile ("<title> 2.0.1", "2.0.2", ..., one day apart, the last
    // the newest). A POST "/api/device" that changes a device's `firmwareId` to a package
    // starts a roll-out: the device's latest telemetry "fw_state" goes QUEUED, INITIATED,
    // DOWNLOADING (with "fwDownloadProgress" 0, 25, 50, 75, 100), DOWNLOADED, VERIFIED,
    // UPDATING and UPDATED, one step every `firmwarePace`; with `setFirmwareFails` it ends
    // FAILED after DOWNLOADED instead. A new roll-out of the same device replaces a running one.
    void seedOtaPackages(const QString& deviceProfileId, int count, const QString& title = QStringLiteral("Firmware"));
    void setFirmwarePace(std::chrono::milliseconds pace) { m_firmwarePace = pace; }
    void setFirmwareFails(bool fails) { m_firmwareFails = fails; }
    // The "fw_state" values published so far, oldest first.
    const QStringList& firmwareStatesPublished() const { return m_firmwareStates; }

    // Attribute writes (POST ".../attributes/{scope}") are answered 400 and change nothing.
    void setRefuseAttributeWrites(bool refuse) { m_refuseAttributeWrites = refuse; }
    bool refusesAttributeWrites() const { return m_refuseAttributeWrites; }

    // GET "/api/relations" sends each relation's "additionalInfo" object as JSON text,
    // as some platform versions do.
    void setRelationInfoAsText(bool asText) { m_relationInfoAsText = asText; }
    // Every reply comes this many milliseconds late (see SimHttpServer::setRequestDelay).
    void setRequestDelay(int ms) { m_http->setRequestDelay(ms); }

    // Pictures: POST "/api/image" (tenant administrators only) takes the multipart field
    // "file" and answers the image record ({"id": {"id"}, "createdTime", "title",
    // "resourceKey", "publicLink", "descriptor": {"mediaType", "width", "height", "size"},
    // "size"}); GET of its public link ("/api/images/public/<key>", no token needed)
    // serves the bytes. The store's seeded "images" are drawn as floor plans when first
    // asked for; an unknown key is 404.
    // Bytes of the pictures uploaded so far, by public key.
    const QMap<QString, QByteArray>& uploadedImages() const { return m_uploadedImages; }
    // Serves these bytes at the public link of `key` from now on, as if uploaded.
    void setImage(const QString& key, QByteArray bytes) { m_uploadedImages.insert(key, std::move(bytes)); }
    // A floor-plan drawing of that size as PNG.
    static QByteArray drawFloorPlan(int width, int height, const QString& key);

private:
    void addAuthEndpoints();
    void addEntityEndpoints();
    void addRelationEndpoints();
    void addTelemetryEndpoints();
    void addAlarmAndPackageEndpoints();
    void addQueryEndpoints();
    void addOperationEndpoints();
    void addSsoEndpoints();
    void addIdentityProviderEndpoints();
    void addImageEndpoints();
    SimResponse signInForm(
        const QString& redirectUri, const QString& state, const QString& user = {}, const QString& error = {}) const;
    void acceptWebSocket();
    void onWsText(int connection, const QString& text);
    void sendUpdate(int connection, int subscriptionId, const Json& data);
    void notifyTelemetry(const QString& entityType, const QString& entityId, const Json& values, std::int64_t at);
    void addRpcEndpoints();
    void startFirmwareRollout(const QString& deviceId);
    void firmwareStep(const QString& deviceId, int generation, int step);

    TokenPair mintPair(const Json& user, qint64 accessExp);
    // A fresh pair for `user` as the token replies carry it: {"token", "refreshToken"}.
    SimResponse tokenReply(const Json& user);

    SimHttpServer* m_http;
    SimStore m_store;
    SimTokens m_tokens;
    qint64 m_accessTtl = 9000;
    qint64 m_refreshTtl = 604800;
    QStringList m_issuedRefreshTokens;
    QMap<QString, QString> m_ssoCodes; // code to user id
    SsoOutcome m_ssoOutcome = SsoOutcome::code;
    struct WsConnection;
    std::vector<std::shared_ptr<WsConnection>> m_ws;
    std::vector<SimWsFrame> m_wsFrames;
    int m_wsPongs = 0;
    QMap<QString, QString> m_rpcForwards; // entity id or name -> device base address
    QNetworkAccessManager* m_rpcNetwork = nullptr;
    bool m_refuseAttributeWrites = false;
    std::chrono::milliseconds m_firmwarePace {1000};
    bool m_firmwareFails = false;
    QMap<QString, int> m_contactReadFailures; // entity id -> reads left to fail (-1: all)
    QStringList m_firmwareStates;
    QMap<QString, int> m_firmwareGenerations; // device id -> roll-out number
    bool m_relationInfoAsText = false;
    int m_maxTsIntervals = kDefaultMaxTsIntervals;
    QMap<QString, QByteArray> m_uploadedImages; // public key -> bytes (uploads)
    QMap<QString, QByteArray> m_drawnImages; // public key -> PNG (seeded, drawn once)
    QTimer* m_liveTimer = nullptr;

signals:
    void wsFrameReceived();
};

// Shared by the endpoint sources.
namespace detail {
Json idObject(const QString& entityType, const QString& id);
QString idOf(const Json& record); // record["id"]["id"]
QString textOf(const Json& value); // the value's text form
std::int64_t nowMs();
QStringList splitKeys(const std::optional<QString>& keys);
} // namespace detail

} // namespace platformsim
