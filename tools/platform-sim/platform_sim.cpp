/*
 * Imitates a cloud platform's REST interface on top of a JSON store. The constructor registers the
 * routes; endpoint() wraps the handlers here, checks the token and the ids in the path, and then
 * hands over a SimCall with the request, the store and the token's claims. Handlers read and
 * change the store directly, so a write by one shows up in the next read by another. Token pairs
 * come from mintPair(), whether for a test's sign-in, a refresh or a single-use sign-in code.
 * Failures and delays are queued with the HTTP server, apart from the handlers.
 */
#include "platform_sim.h"

#include <QDateTime>
#include <QRegularExpression>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>

namespace platformsim {

namespace detail {

// The form in which records refer to each other; a record's own "id" field has it too, which is
// what idOf() reads.
Json idObject(const QString& entityType, const QString& id)
{
    Json out = Json::object();
    out["id"] = id.toStdString();
    out["entityType"] = entityType.toStdString();
    return out;
}

// Gives an empty string when the record has no id or the id isn't an object. The save handler
// relies on that to tell a new record from an update.
QString idOf(const Json& record)
{
    auto id = record.find("id");
    if (id == record.end() || !id->is_object()) {
        return {};
    }
    return QString::fromStdString(id->value("id", std::string()));
}

// A string comes back without quotes, null as an empty text, and anything else as its JSON text,
// so true becomes "true".
QString textOf(const Json& value)
{
    if (value.is_string()) {
        return QString::fromStdString(value.get<std::string>());
    }
    if (value.is_null()) {
        return {};
    }
    return QString::fromStdString(dumpJson(value));
}

std::int64_t nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// An empty list means "no filter" to the callers, so a missing parameter, an empty one and a lone
// comma all select every key. "a,,b" gives "a" and "b".
QStringList splitKeys(const std::optional<QString>& keys)
{
    if (!keys || keys->isEmpty()) {
        return {};
    }
    return keys->split(QLatin1Char(','), Qt::SkipEmptyParts);
}

} // namespace detail

using namespace detail;

// Empty on paths that need no token, because their claims stay an empty object.
QString SimCall::userId() const
{
    return QString::fromStdString(claims.value("userId", std::string()));
}

// All routes are added here, before anyone can call listen(), so no request can meet an incomplete
// table.
PlatformSim::PlatformSim(QObject* parent)
    : QObject(parent)
    , m_http(new SimHttpServer(this))
{
    addAuthEndpoints();
    addEntityEndpoints();
    addRelationEndpoints();
    addTelemetryEndpoints();
    addAlarmAndPackageEndpoints();
    addQueryEndpoints();
    addOperationEndpoints();
    addSsoEndpoints();
    addIdentityProviderEndpoints();
    addImageEndpoints();
    m_http->acceptWebSockets(QStringLiteral("/api/ws"));
    // Web sockets reach the simulator by this signal and not through a handler wrapped by
    // endpoint().
    connect(m_http, &SimHttpServer::newWebSocketConnection, this, &PlatformSim::acceptWebSocket);
    addRpcEndpoints();
}

bool PlatformSim::listen(quint16 port)
{
    return m_http->listenLoopback(port);
}

// Points every outside address at this machine. Take the result after listen(): with port 0 the
// base URL can't be known earlier.
OutsideAddresses PlatformSim::loopbackAddresses() const
{
    OutsideAddresses loopback;
    loopback.deviceGatewayHost = QStringLiteral("127.0.0.1");
    loopback.dnsSdGroup = QStringLiteral("127.0.0.1");
    loopback.platformBaseUrl = baseUrl();
    loopback.updateHost = baseUrl();
    return loopback;
}

void PlatformSim::loadFixture(const Json& fixture)
{
    m_store.load(fixture);
}

void PlatformSim::mergeFixture(const Json& fixture)
{
    m_store.merge(fixture);
}

// Works by prefix. Under "/api/" a token is the rule and the listed prefixes are the exceptions;
// outside "/api/" only "/r/" needs one. The refresh path has to be open, since a client calls it
// when its access token has run out, and "/api/auth/sso-" covers both the configuration and the
// callback. Logout and the user query do need a token.
bool PlatformSim::needsToken(const QString& path)
{
    if (path.startsWith(QLatin1String("/r/"))) {
        return true;
    }
    return path.startsWith(QLatin1String("/api/")) && !path.startsWith(QLatin1String("/api/auth/login"))
        && !path.startsWith(QLatin1String("/api/images/public/")) && !path.startsWith(QLatin1String("/api/auth/token"))
        && !path.startsWith(QLatin1String("/api/auth/sso-")) && !path.startsWith(QLatin1String("/api/noauth"));
}

// Wraps a handler with the checks that all of them share. The token comes first, so a request with
// neither a token nor a proper id gets 401 and not 400. On open paths the handler receives empty
// claims.
void PlatformSim::endpoint(const QString& method, const QString& pattern, Endpoint handler)
{
    m_http->route(method, pattern, [this, handler = std::move(handler)](SimRequest& request) {
        SimCall call {request, *this, m_store, Json::object()};
        if (needsToken(request.path)) {
            const QByteArray header = request.header("X-Authorization");
            if (!header.startsWith("Bearer ")) {
                return unauthorized(10);
            }
            Json claims;
            // Expiry has its own error code, 11, so that a client can tell "refresh and try again"
            // from a token that is no good at all, which is 10. The 7 is the length of "Bearer ".
            switch (m_tokens.check(QString::fromLatin1(header.mid(7)), &claims)) {
            case SimTokens::Check::valid:
                break;
            case SimTokens::Check::expired:
                return unauthorized(11);
            default:
                return unauthorized(10);
            }
            // A refresh token comes from the same mint and passes the check above; only its
            // "tokenType" keeps it from being used as an access token.
            if (claims.value("tokenType", std::string()) == "refresh") {
                return unauthorized(10);
            }
            call.claims = std::move(claims);
        }
        if (request.path.startsWith(QLatin1String("/api/"))) {
            // Looks at the names of the path parameters: "id" and names ending in "Id" must hold a
            // UUID, while {type} and {scope} are free text. With
            // "/api/otaPackages/{profileId}/{type}", a profile of "abc" is refused here, so the
            // handler never sees it. A new route gets this check just by naming its parameter that
            // way.
            for (auto it = request.params.cbegin(); it != request.params.cend(); ++it) {
                const bool entityId = it.key() == QLatin1String("id") || it.key().endsWith(QLatin1String("Id"));
                if (entityId && !isUuid(it.value())) {
                    return badRequest(QStringLiteral("Invalid UUID string: ") + it.value());
                }
            }
        }
        return handler(call);
    });
}

bool PlatformSim::isUuid(const QString& text)
{
    // Compiled once. "\z" insists on the very end of the text, where "$" would also accept a
    // trailing newline.
    static const QRegularExpression uuid(
        QStringLiteral("\\A[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}\\z"));
    return uuid.match(text).hasMatch();
}

// Applies to tokens minted from now on; those already handed out carry their own expiry time.
void PlatformSim::setTokenLifetimes(qint64 accessSeconds, qint64 refreshSeconds)
{
    m_accessTtl = accessSeconds;
    m_refreshTtl = refreshSeconds;
}

// `exp` is an absolute time in seconds and may lie in the past, which signInExpired() uses. When
// the store has no user the claims hold only "sub" and "exp", so isTenantAdmin() is false for
// them.
Json PlatformSim::accessClaims(const QString& user, qint64 exp) const
{
    // The lookup isn't const, hence the cast; the record is only read here.
    const Json* record = const_cast<SimStore&>(m_store).findUserOrFirst(user);
    Json claims = Json::object();
    if (!record) {
        claims["sub"] = user.toStdString();
        claims["exp"] = exp;
        return claims;
    }
    const std::string email = record->value("email", std::string());
    claims["sub"] = email;
    claims["userId"] = idOf(*record).toStdString();
    claims["email"] = email;
    for (const char* key : {"firstName", "lastName"}) {
        if (record->contains(key)) {
            claims[key] = (*record)[key];
        }
    }
    // Falls back in two steps: the user's own scope, then the authority, then CUSTOMER_USER.
    claims["scope"] = record->value("scope", record->value("authority", std::string("CUSTOMER_USER")));
    claims["authority"] = record->value("authority", std::string("CUSTOMER_USER"));
    claims["enabled"] = true;
    claims["isPublic"] = false;
    claims["tenantId"] = m_store.tenantId().toStdString();
    claims["iss"] = "platform-sim";
    claims["jti"] = SimStore::newUuid().toStdString();
    claims["iat"] = SimTokens::nowSeconds();
    claims["exp"] = exp;
    return claims;
}

// The two tokens expire independently: the access token at `accessExp`, the refresh token counted
// from now. An access token that is already expired therefore comes with a refresh token that
// still works. The random "jti" keeps two pairs minted in the same second apart.
PlatformSim::TokenPair PlatformSim::mintPair(const Json& user, qint64 accessExp)
{
    const QString userId = idOf(user);
    TokenPair pair;
    pair.token = m_tokens.mint(accessClaims(userId, accessExp));
    Json refresh = Json::object();
    refresh["sub"] = user.value("email", std::string());
    refresh["userId"] = userId.toStdString();
    refresh["scope"] = "REFRESH_TOKEN";
    // The mark that both sides test: endpoint() refuses tokens that have it, and the refresh
    // handler refuses tokens that lack it.
    refresh["tokenType"] = "refresh";
    refresh["jti"] = SimStore::newUuid().toStdString();
    refresh["iat"] = SimTokens::nowSeconds();
    refresh["exp"] = SimTokens::nowSeconds() + m_refreshTtl;
    pair.refreshToken = m_tokens.mint(refresh);
    m_issuedRefreshTokens << pair.refreshToken;
    return pair;
}

// The common ending of the refresh and the sign-in callback, with the lifetimes in force at that
// moment.
SimResponse PlatformSim::tokenReply(const Json& user)
{
    const TokenPair pair = mintPair(user, SimTokens::nowSeconds() + m_accessTtl);
    Json reply = Json::object();
    reply["token"] = pair.token.toStdString();
    reply["refreshToken"] = pair.refreshToken.toStdString();
    return SimResponse::json(reply);
}

// With no user in the store it still gives a pair, made from an empty record, instead of failing.
PlatformSim::TokenPair PlatformSim::signIn(const QString& user)
{
    const Json* record = m_store.findUserOrFirst(user);
    const Json fallback = Json::object();
    return mintPair(record ? *record : fallback, SimTokens::nowSeconds() + m_accessTtl);
}

// With `secondsAgo` 60 the access token ended a minute ago, so the next call gets 401 with code 11
// and the client has to use the refresh token, which is still good for its full lifetime.
PlatformSim::TokenPair PlatformSim::signInExpired(const QString& user, qint64 secondsAgo)
{
    const Json* record = m_store.findUserOrFirst(user);
    const Json fallback = Json::object();
    return mintPair(record ? *record : fallback, SimTokens::nowSeconds() - secondsAgo);
}

// The trailing 0 is the delay: the prepared response goes out without extra waiting.
void PlatformSim::failNext(const QString& method, const QString& path, SimResponse response, int times)
{
    m_http->addFailure(FailureRule {method, path, times, std::move(response), 0});
}

// Carries no response, so the rule only slows the request down and the normal handler still
// answers it.
void PlatformSim::delayNext(const QString& method, const QString& path, int delayMs, int times)
{
    m_http->addFailure(FailureRule {method, path, times, std::nullopt, delayMs});
}

// Done with a queued failure and not by touching the tokens, so the same refresh token works again
// once `times` refusals are used up.
void PlatformSim::refuseRefresh(int times)
{
    failNext(QStringLiteral("POST"), QStringLiteral("/api/auth/token"),
        SimResponse::platformError(401, QStringLiteral("Invalid refresh token"), 10), times);
}

// Only code 11 changes the text; any other code is reported as a failed authentication.
SimResponse PlatformSim::unauthorized(int errorCode)
{
    return SimResponse::platformError(401,
        errorCode == 11 ? QStringLiteral("Token has expired") : QStringLiteral("Authentication failed"), errorCode);
}

SimResponse PlatformSim::notFound()
{
    return SimResponse::platformError(404, QStringLiteral("Requested item wasn't found!"), 32);
}

SimResponse PlatformSim::badRequest(const QString& message)
{
    return SimResponse::platformError(400, message, 31);
}

SimResponse PlatformSim::permissionDenied()
{
    return SimResponse::platformError(403, QStringLiteral("You don't have permission to perform this operation!"), 20);
}

// Goes by the claim in the token and not by the user's record, so a changed authority takes effect
// with the next token. Missing claims count as no admin.
bool PlatformSim::isTenantAdmin(const SimCall& call)
{
    return call.claims.value("authority", std::string()) == "TENANT_ADMIN";
}

void PlatformSim::addAuthEndpoints()
{
    // The refresh token arrives in the body, not in the header, and has to be checked here because
    // the path is open.
    endpoint(QStringLiteral("POST"), QStringLiteral("/api/auth/token"), [](SimCall& call) {
        const Json body = call.request.json();
        const std::string refreshToken = body.value("refreshToken", std::string());
        Json claims;
        const SimTokens::Check check = call.sim.checkToken(QString::fromStdString(refreshToken), &claims);
        // Tested before the token type, so anything that has expired gets code 11, whichever kind
        // of token it is.
        if (check == SimTokens::Check::expired) {
            return unauthorized(11);
        }
        if (check != SimTokens::Check::valid || claims.value("tokenType", std::string()) != "refresh") {
            return unauthorized(10);
        }
        // Uses the strict lookup without the fallback to the first user: a refresh token of a user
        // who has left the store must not sign in as somebody else.
        const Json* user = call.store.findUser(QString::fromStdString(claims.value("userId", std::string())));
        if (!user) {
            return unauthorized(10);
        }
        return call.sim.tokenReply(*user);
    });

    // Only confirms; neither the store nor a token changes.
    endpoint(
        QStringLiteral("POST"), QStringLiteral("/api/auth/logout"), [](SimCall&) { return SimResponse::empty(200); });

    endpoint(QStringLiteral("GET"), QStringLiteral("/api/auth/user"), [](SimCall& call) {
        const Json* user = call.store.findUser(call.userId());
        if (!user) {
            return notFound();
        }
        // A copy, so removing "scope" from the reply leaves the stored user as it was.
        Json reply = *user;
        reply.erase("scope");
        return SimResponse::json(reply);
    });
}

// Ties the code to a user id until the callback redeems it. With no users the id is empty, the
// callback then finds nobody and answers 401.
QString PlatformSim::issueSsoCode(const QString& user)
{
    const Json* record = m_store.findUserOrFirst(user);
    const QString code = QStringLiteral("sso-") + SimStore::newUuid();
    m_ssoCodes.insert(code, record ? idOf(*record) : QString());
    return code;
}

void PlatformSim::addSsoEndpoints()
{
    endpoint(QStringLiteral("GET"), QStringLiteral("/api/auth/sso-config"), [](SimCall& call) {
        // A copy again: the stored text keeps its placeholder, and each request fills in the
        // address the server has at that time. Only strings at the top level are replaced, not
        // those inside nested values.
        Json config = call.store.sso();
        if (!config.is_object() || config.empty()) {
            return notFound();
        }
        for (auto it = config.begin(); it != config.end(); ++it) {
            if (it->is_string()) {
                *it = QString::fromStdString(it->get<std::string>())
                          .replace(QStringLiteral("{baseUrl}"), call.sim.baseUrl())
                          .toStdString();
            }
        }
        return SimResponse::json(config);
    });
    endpoint(QStringLiteral("POST"), QStringLiteral("/api/auth/sso-callback"), [](SimCall& call) {
        const Json body = call.request.json();
        const QString code = textOf(body.value("code", Json()));
        const auto found = call.sim.m_ssoCodes.constFind(code);
        // The redirect URI only has to be present; its value isn't compared with anything. A
        // request without it is refused before the code is removed, so the code can still be used.
        if (found == call.sim.m_ssoCodes.constEnd() || textOf(body.value("redirectUri", Json())).isEmpty()) {
            Json error = Json::object();
            error["message"] = "Invalid authorization code";
            return SimResponse::json(error, 400);
        }
        // Copied out first, because `found` is no longer valid after the removal. The code is
        // spent from here on, even if its user turns out to be gone.
        const QString userId = *found;
        call.sim.m_ssoCodes.remove(code);
        const Json* user = call.store.findUser(userId);
        if (!user) {
            return unauthorized(10);
        }
        return call.sim.tokenReply(*user);
    });
}

// Assets and devices share these handlers. Each one captures the entity type by value, since the
// loop's variables are gone by the time a request comes in.
void PlatformSim::addEntityEndpoints()
{
    for (const QString& type : {QStringLiteral("asset"), QStringLiteral("device")}) {
        const QString entityType = type.toUpper();
        endpoint(QStringLiteral("GET"), QStringLiteral("/api/%1/{id}").arg(type), [entityType](SimCall& call) {
            const Json* record = call.store.findEntity(entityType, call.request.params.value(QStringLiteral("id")));
            return record ? SimResponse::json(*record) : notFound();
        });
        // One route for creating and updating: a record without an id is new, one with an id
        // replaces the stored record. An id the store doesn't know gives 404, so clients can't
        // choose ids for new entities.
        endpoint(QStringLiteral("POST"), QStringLiteral("/api/%1").arg(type), [entityType](SimCall& call) {
            Json record = call.request.json();
            if (!record.is_object() || !record.contains("name") || !record.contains("type")) {
                return badRequest(QStringLiteral("name and type are required"));
            }
            Json& list = entityType == QLatin1String("ASSET") ? call.store.assets() : call.store.devices();
            QString id = idOf(record);
            Json* existing = id.isEmpty() ? nullptr : call.store.findEntity(entityType, id);
            if (!id.isEmpty() && !existing) {
                return notFound();
            }
            if (id.isEmpty()) {
                id = SimStore::newUuid();
                record["id"] = idObject(entityType, id);
                record["createdTime"] = nowMs();
            } else if (!record.contains("createdTime")) {
                // An update replaces the whole record, so a creation time the client left out has
                // to be carried over or it would be lost.
                record["createdTime"] = (*existing)["createdTime"];
            }
            // Set on every save, whatever tenant the client sent.
            record["tenantId"] = idObject(QStringLiteral("TENANT"), call.store.tenantId());
            // This holds for updates as well: a device saved without its profile gets a new random
            // profile id, not the one it had.
            if (entityType == QLatin1String("DEVICE") && !record.contains("deviceProfileId")) {
                record["deviceProfileId"] = idObject(QStringLiteral("DEVICE_PROFILE"), SimStore::newUuid());
            }
            // Has to be worked out before the stored record is overwritten below. Taking the
            // firmware away, or creating a device that already has one, starts no roll-out;
            // replacing package A by package B does.
            const bool firmwareChanged = entityType == QLatin1String("DEVICE") && existing
                && record.value("firmwareId", Json()) != existing->value("firmwareId", Json())
                && record.value("firmwareId", Json()).is_object();
            if (existing) {
                *existing = record;
            } else {
                list.push_back(record);
            }
            // Comes after the save, so the roll-out finds the device with its new firmware.
            if (firmwareChanged) {
                call.sim.startFirmwareRollout(id);
            }
            return SimResponse::json(record);
        });
        endpoint(QStringLiteral("DELETE"), QStringLiteral("/api/%1/{id}").arg(type), [entityType](SimCall& call) {
            // Only assets ask for a tenant administrator; any signed-in user can delete a device.
            if (entityType == QLatin1String("ASSET") && !isTenantAdmin(call)) {
                return permissionDenied();
            }
            Json& list = entityType == QLatin1String("ASSET") ? call.store.assets() : call.store.devices();
            const QString id = call.request.params.value(QStringLiteral("id"));
            for (auto it = list.begin(); it != list.end(); ++it) {
                if (idOf(*it) == id) {
                    // Invalidates the loop's iterator, which is fine only because this branch
                    // always returns.
                    list.erase(it);
                    // As the platform does: the entity's relations and attributes go with it.
                    const std::string uuid = id.toStdString();
                    Json& relations = call.store.relations();
                    // Drops a relation when the entity is at either end. erase() gives the next
                    // position, so the iterator advances only when nothing was removed. The
                    // entity's time series aren't touched.
                    for (auto rel = relations.begin(); rel != relations.end();) {
                        const bool involved = (*rel)["from"].value("id", std::string()) == uuid
                            || (*rel)["to"].value("id", std::string()) == uuid;
                        rel = involved ? relations.erase(rel) : rel + 1;
                    }
                    call.store.attributes().erase(SimStore::entityKey(entityType, id).toStdString());
                    return SimResponse::empty(200);
                }
            }
            return notFound();
        });
    }
}

void PlatformSim::addRelationEndpoints()
{
    // Lists the relations at one end of an entity. The presence of "fromId" picks the side, and
    // "toId" is then ignored. The group is always filtered and counts as COMMON when left out, in
    // the request as in the record, while a missing "relationType" lets every type through.
    endpoint(QStringLiteral("GET"), QStringLiteral("/api/relations"), [](SimCall& call) {
        const SimRequest& r = call.request;
        const bool byFrom = r.hasQueryKey(QStringLiteral("fromId"));
        const QString side = byFrom ? QStringLiteral("from") : QStringLiteral("to");
        const QString id = r.queryValue(side + QStringLiteral("Id")).value_or(QString());
        const QString type = r.queryValue(side + QStringLiteral("Type")).value_or(QString());
        const std::optional<QString> relationType = r.queryValue(QStringLiteral("relationType"));
        const QString group = r.queryValue(QStringLiteral("relationTypeGroup")).value_or(QStringLiteral("COMMON"));
        Json out = Json::array();
        for (const Json& rel : call.store.relations()) {
            // Relies on each relation in the store having both ends, which the POST below insists
            // on.
            const Json& end = rel[side.toStdString()];
            // Only the requested type is upper-cased, so "asset" finds "ASSET", but a stored type
            // has to be in capitals to be found.
            if (QString::fromStdString(end.value("id", std::string())) != id
                || QString::fromStdString(end.value("entityType", std::string())) != type.toUpper()) {
                continue;
            }
            if (relationType && QString::fromStdString(rel.value("type", std::string())) != *relationType) {
                continue;
            }
            if (QString::fromStdString(rel.value("typeGroup", std::string("COMMON"))) != group) {
                continue;
            }
            out.push_back(rel);
            // Refers to the copy in the reply. Turning the information into text here leaves the
            // stored object alone, so the setting can be switched without reloading.
            Json& sent = out.back();
            if (call.sim.m_relationInfoAsText && sent.contains("additionalInfo")
                && sent["additionalInfo"].is_object()) {
                sent["additionalInfo"] = dumpJson(sent["additionalInfo"]);
            }
        }
        return SimResponse::json(out);
    });

    endpoint(QStringLiteral("POST"), QStringLiteral("/api/relation"), [](SimCall& call) {
        Json rel = call.request.json();
        if (!rel.is_object() || !rel.contains("from") || !rel.contains("to") || !rel.contains("type")) {
            return badRequest(QStringLiteral("from, to and type are required"));
        }
        // Filled in before the comparison, so a relation sent without a group and the same one
        // sent with COMMON count as one.
        if (!rel.contains("typeGroup")) {
            rel["typeGroup"] = "COMMON";
        }
        Json& list = call.store.relations();
        // Both ends, the type and the group together identify a relation. Saving the same one
        // again replaces it, with its additional information, and adds no second entry.
        for (Json& existing : list) {
            if (existing["from"] == rel["from"] && existing["to"] == rel["to"] && existing["type"] == rel["type"]
                && existing["typeGroup"] == rel["typeGroup"]) {
                existing = rel;
                return SimResponse::empty(200);
            }
        }
        list.push_back(rel);
        return SimResponse::empty(200);
    });

    endpoint(QStringLiteral("DELETE"), QStringLiteral("/api/relation"), [](SimCall& call) {
        const SimRequest& r = call.request;
        // A missing parameter becomes an empty text, which then has to equal the stored value, so
        // leaving one out doesn't act as a wildcard.
        const auto q
            = [&r](const char* key) { return r.queryValue(QLatin1String(key)).value_or(QString()).toStdString(); };
        // The default applies only when the parameter is absent; one that is present but empty is
        // compared as it is.
        const std::string group
            = r.hasQueryKey(QStringLiteral("relationTypeGroup")) ? q("relationTypeGroup") : "COMMON";
        Json& list = call.store.relations();
        for (auto it = list.begin(); it != list.end(); ++it) {
            const Json& rel = *it;
            if (rel["from"].value("id", std::string()) == q("fromId")
                && rel["from"].value("entityType", std::string()) == q("fromType")
                && rel["to"].value("id", std::string()) == q("toId")
                && rel["to"].value("entityType", std::string()) == q("toType")
                && rel.value("type", std::string()) == q("relationType")
                && rel.value("typeGroup", std::string("COMMON")) == group) {
                list.erase(it);
                return SimResponse::empty(200);
            }
        }
        return notFound();
    });
}

namespace {

// Attribute entries of one entity ({scope: {key: {"value", "lastUpdateTs"}}}), as the
// platform lists them: [{"lastUpdateTs", "key", "value"}].
Json attributeList(SimStore& store, const QString& type, const QString& id, const std::optional<QString>& scope,
    const QStringList& keys)
{
    Json out = Json::array();
    const std::string entity = SimStore::entityKey(type, id).toStdString();
    const Json& all = store.attributes();
    auto byEntity = all.find(entity);
    // An entity without attributes gives an empty list and not a 404, whether or not the entity
    // exists.
    if (byEntity == all.end()) {
        return out;
    }
    for (auto s = byEntity->begin(); s != byEntity->end(); ++s) {
        // Without a scope all of them are listed, and a key that exists in two scopes then appears
        // twice. The entries don't say which scope they come from.
        if (scope && QString::fromStdString(s.key()) != *scope) {
            continue;
        }
        for (auto kv = s->begin(); kv != s->end(); ++kv) {
            if (!keys.isEmpty() && !keys.contains(QString::fromStdString(kv.key()))) {
                continue;
            }
            Json entry = Json::object();
            entry["lastUpdateTs"] = (*kv)["lastUpdateTs"];
            entry["key"] = kv.key();
            entry["value"] = (*kv)["value"];
            out.push_back(std::move(entry));
        }
    }
    return out;
}

// COUNT takes in every point, while the others skip values that aren't numbers and give null when
// none is left. For the values 2, "x" and 4, COUNT is 3, MIN is 2, AVG is 6 / 2 = 3, and any name
// not handled here gives the sum, 6.
Json aggregate(const Json& points, const QString& agg)
{
    if (agg == QLatin1String("COUNT")) {
        return Json(static_cast<std::int64_t>(points.size()));
    }
    double result = 0;
    bool first = true;
    for (const Json& p : points) {
        const Json& v = p["value"];
        if (!v.is_number()) {
            continue;
        }
        const double d = v.get<double>();
        // The first number starts the comparison; beginning with the initial 0 would make the
        // minimum of 5 and 7 come out as 0.
        if (agg == QLatin1String("MIN")) {
            result = first ? d : std::min(result, d);
        } else if (agg == QLatin1String("MAX")) {
            result = first ? d : std::max(result, d);
        } else {
            result += d;
        }
        first = false;
    }
    if (first) {
        return Json();
    }
    if (agg == QLatin1String("AVG")) {
        // Counts the numbers only, to match what was summed. It can't be 0 here, because a run
        // without numbers has returned above.
        std::size_t n = 0;
        for (const Json& p : points) {
            n += p["value"].is_number() ? 1 : 0;
        }
        result /= static_cast<double>(n);
    }
    return Json(result);
}

// Serves three kinds of read: the latest value when "startTs" is missing, the raw points when
// there is no aggregation, and otherwise one value for each interval. It relies on the store
// keeping every series newest first.
Json timeseriesReply(SimStore& store, const QString& type, const QString& id, const SimRequest& r)
{
    Json out = Json::object();
    const std::string entity = SimStore::entityKey(type, id).toStdString();
    const Json& all = store.timeseries();
    auto byEntity = all.find(entity);
    if (byEntity == all.end()) {
        return out;
    }
    const QStringList keys = splitKeys(r.queryValue(QStringLiteral("keys")));
    const bool strict = r.queryValue(QStringLiteral("useStrictDataTypes")).value_or(QString()) == QLatin1String("true");
    // Without strict types every value goes out as text, so the number 21 is sent as "21".
    const auto asReply = [strict](const Json& point) {
        Json p = Json::object();
        p["ts"] = point["ts"];
        p["value"] = strict ? point["value"] : Json(textOf(point["value"]).toStdString());
        return p;
    };
    const bool latestOnly = !r.hasQueryKey(QStringLiteral("startTs"));
    const std::int64_t startTs = r.queryValue(QStringLiteral("startTs")).value_or(QStringLiteral("0")).toLongLong();
    const std::int64_t endTs = r.queryValue(QStringLiteral("endTs")).value_or(QStringLiteral("0")).toLongLong();
    const int limit = r.queryValue(QStringLiteral("limit")).value_or(QStringLiteral("100")).toInt();
    const bool ascending = r.queryValue(QStringLiteral("orderBy")).value_or(QString()) == QLatin1String("ASC");
    const QString agg = r.queryValue(QStringLiteral("agg")).value_or(QStringLiteral("NONE"));
    // At least 1, because the bucket index below divides by it.
    const std::int64_t interval = std::max<std::int64_t>(
        1, r.queryValue(QStringLiteral("interval")).value_or(QStringLiteral("0")).toLongLong());
    for (auto kv = byEntity->begin(); kv != byEntity->end(); ++kv) {
        if (!keys.isEmpty() && !keys.contains(QString::fromStdString(kv.key()))) {
            continue;
        }
        Json series = Json::array();
        if (latestOnly) {
            if (!kv->empty()) {
                series.push_back(asReply((*kv)[0]));
            }
        } else if (agg == QLatin1String("NONE")) {
            for (const Json& point : *kv) {
                const std::int64_t ts = point["ts"].get<std::int64_t>();
                // The start belongs to the range and the end doesn't, so adjoining ranges share no
                // point.
                if (ts >= startTs && ts < endTs) {
                    series.push_back(asReply(point));
                }
            }
            // Must come before the cut: with ASC the limit keeps the oldest points of the range,
            // otherwise the newest.
            if (ascending) {
                std::reverse(series.begin(), series.end());
            }
            // Only raw reads are cut; the aggregated branch ignores the limit.
            if (static_cast<int>(series.size()) > limit) {
                series.erase(series.begin() + limit, series.end());
            }
        } else {
            // One pass over the values into their buckets (a 90-day series has many).
            std::map<std::int64_t, Json> buckets;
            for (const Json& point : *kv) {
                const std::int64_t ts = point["ts"].get<std::int64_t>();
                if (ts >= startTs && ts < endTs) {
                    // With a start of 1000 and an interval of 500, a point at 1700 falls into
                    // bucket (1700 - 1000) / 500 = 1, which covers 1500 up to but not including
                    // 2000.
                    Json& inBucket = buckets[(ts - startTs) / interval];
                    if (!inBucket.is_array()) {
                        inBucket = Json::array();
                    }
                    inBucket.push_back(point);
                }
            }
            // Only buckets that received a point exist, so gaps in the data are left out of the
            // reply and not sent as zeros.
            for (const auto& [index, inBucket] : buckets) {
                const std::int64_t bucket = startTs + index * interval;
                Json value = aggregate(inBucket, agg);
                if (!value.is_null()) {
                    Json p = Json::object();
                    // The middle of the interval stands for the bucket: for the one from 1500 to
                    // 2000 that is 1750.
                    p["ts"] = bucket + interval / 2;
                    p["value"] = strict ? value : Json(textOf(value).toStdString());
                    series.push_back(std::move(p));
                }
            }
            // The map runs from the oldest bucket to the newest, the reverse of the stored points,
            // so here the default order is the one that needs turning.
            if (!ascending) {
                std::reverse(series.begin(), series.end());
            }
        }
        // A key with nothing in the range is missing from the reply and has no empty list.
        if (!series.empty()) {
            out[kv.key()] = std::move(series);
        }
    }
    return out;
}

// The platform's check of an aggregated read: an interval of at least 1 ms, and at
// most `maxIntervals` intervals of max(interval, 1 s) in the range (0: no limit).
std::optional<SimResponse> refuseIntervals(const SimRequest& r, int maxIntervals)
{
    const QString agg = r.queryValue(QStringLiteral("agg")).value_or(QStringLiteral("NONE"));
    // Latest and raw reads have no intervals to check.
    if (!r.hasQueryKey(QStringLiteral("startTs")) || agg == QLatin1String("NONE")) {
        return std::nullopt;
    }
    const std::int64_t startTs = r.queryValue(QStringLiteral("startTs")).value_or(QStringLiteral("0")).toLongLong();
    const std::int64_t endTs = r.queryValue(QStringLiteral("endTs")).value_or(QStringLiteral("0")).toLongLong();
    const std::int64_t interval = r.queryValue(QStringLiteral("interval")).value_or(QStringLiteral("0")).toLongLong();
    // A missing or unreadable interval counts as 0 and is refused here as well.
    if (interval < 1) {
        return PlatformSim::badRequest(
            QStringLiteral("Invalid TsKvQuery: 'interval' must be greater than 0, but got %1. Please check your query "
                           "parameters and ensure 'endTs' is greater than 'startTs' or increase 'interval'.")
                .arg(interval));
    }
    // An hour at an interval of 100 ms counts as 3600000 / 1000 = 3600 intervals and not 36000.
    // The count turns negative when the end lies before the start by at least one such interval;
    // with a limit set, that is refused too.
    const std::int64_t count = (endTs - startTs) / std::max<std::int64_t>(interval, 1000);
    if (maxIntervals > 0 && (count > maxIntervals || count < 0)) {
        return PlatformSim::badRequest(QStringLiteral("Incorrect TsKvQuery. Number of intervals is to high - %1. "
                                                      "Please increase 'interval' parameter for your query or reduce "
                                                      "the time range of the query.")
                                           .arg(count));
    }
    return std::nullopt;
}

} // namespace

void PlatformSim::addTelemetryEndpoints()
{
    const QString base = QStringLiteral("/api/plugins/telemetry/{type}/{id}");
    // Shared by the two attribute reads, which differ only in whether the path names a scope.
    const auto listAttributes = [](SimCall& call, std::optional<QString> scope) {
        const SimRequest& r = call.request;
        // Lets a prepared failure take the place of the read. It is given the "keys" text just as
        // the client sent it, before it is split.
        if (call.sim.takeContactReadFailure(
                r.params.value(QStringLiteral("id")), r.queryValue(QStringLiteral("keys")).value_or(QString()))) {
            return SimResponse::platformError(500, QStringLiteral("Contacts are unavailable"), 2);
        }
        return SimResponse::json(attributeList(call.store, r.params.value(QStringLiteral("type")),
            r.params.value(QStringLiteral("id")), scope, splitKeys(r.queryValue(QStringLiteral("keys")))));
    };
    endpoint(QStringLiteral("GET"), base + QStringLiteral("/values/attributes"),
        [listAttributes](SimCall& call) { return listAttributes(call, std::nullopt); });
    endpoint(
        QStringLiteral("GET"), base + QStringLiteral("/values/attributes/{scope}"), [listAttributes](SimCall& call) {
            return listAttributes(call, call.request.params.value(QStringLiteral("scope")));
        });
    endpoint(QStringLiteral("GET"), base + QStringLiteral("/values/timeseries"), [](SimCall& call) {
        const SimRequest& r = call.request;
        // Checked before any point is read, so a refused query costs nothing.
        if (std::optional<SimResponse> refused = refuseIntervals(r, call.sim.maxTsIntervals())) {
            return *refused;
        }
        return SimResponse::json(timeseriesReply(
            call.store, r.params.value(QStringLiteral("type")), r.params.value(QStringLiteral("id")), r));
    });
    endpoint(QStringLiteral("POST"), base + QStringLiteral("/attributes/{scope}"), [](SimCall& call) {
        const SimRequest& r = call.request;
        const Json body = r.json();
        if (!body.is_object()) {
            return badRequest(QStringLiteral("attributes must be an object"));
        }
        // Comes after the check of the body, so a malformed write still gets its own message while
        // writes are being refused.
        if (call.sim.refusesAttributeWrites()) {
            return badRequest(QStringLiteral("attribute writes are refused"));
        }
        // Taken once, so all keys of one request carry the same time.
        const std::int64_t ts = nowMs();
        for (auto kv = body.begin(); kv != body.end(); ++kv) {
            call.store.setAttribute(r.params.value(QStringLiteral("type")), r.params.value(QStringLiteral("id")),
                r.params.value(QStringLiteral("scope")), kv.key(), kv.value(), ts);
        }
        return SimResponse::empty(200);
    });
    endpoint(QStringLiteral("POST"), base + QStringLiteral("/timeseries/{scope}"), [](SimCall& call) {
        const SimRequest& r = call.request;
        const Json body = r.json();
        if (!body.is_object()) {
            return badRequest(QStringLiteral("telemetry must be an object"));
        }
        // Two forms are accepted: {"ts", "values"} with a time of its own, or the bare values,
        // stamped now. Both names must be there for the first form; a body with only "ts" is
        // stored as a value whose key is "ts".
        const bool stamped = body.contains("ts") && body.contains("values");
        const std::int64_t ts = stamped ? body["ts"].get<std::int64_t>() : nowMs();
        const Json& values = stamped ? body["values"] : body;
        for (auto kv = values.begin(); kv != values.end(); ++kv) {
            call.store.addTimeseries(
                r.params.value(QStringLiteral("type")), r.params.value(QStringLiteral("id")), kv.key(), kv.value(), ts);
        }
        // Sent after the values are stored, so that a client reacting to the notice finds them
        // with its next read.
        call.sim.notifyTelemetry(
            r.params.value(QStringLiteral("type")), r.params.value(QStringLiteral("id")), values, ts);
        return SimResponse::empty(200);
    });
}

void PlatformSim::addAlarmAndPackageEndpoints()
{
    // Edits the alarm in the store itself. Acknowledging doesn't clear: an active alarm becomes
    // ACTIVE_ACK and one already cleared CLEARED_ACK. A second acknowledgement succeeds too and
    // renews the time.
    endpoint(QStringLiteral("POST"), QStringLiteral("/api/alarm/{id}/ack"), [](SimCall& call) {
        Json* alarm = call.store.findEntity(QStringLiteral("ALARM"), call.request.params.value(QStringLiteral("id")));
        if (!alarm) {
            return notFound();
        }
        const bool cleared = alarm->value("cleared", false);
        (*alarm)["acknowledged"] = true;
        (*alarm)["ackTs"] = nowMs();
        (*alarm)["status"] = cleared ? "CLEARED_ACK" : "ACTIVE_ACK";
        return SimResponse::json(*alarm);
    });

    endpoint(QStringLiteral("GET"), QStringLiteral("/api/otaPackages/{profileId}/{type}"), [](SimCall& call) {
        const SimRequest& r = call.request;
        const std::string profile = r.params.value(QStringLiteral("profileId")).toStdString();
        const std::string type = r.params.value(QStringLiteral("type")).toStdString();
        // Holds copies, so sorting them leaves the order in the store unchanged.
        std::vector<Json> matches;
        for (const Json& p : call.store.otaPackages()) {
            if (p.value("type", std::string()) == type && p.contains("deviceProfileId")
                && p["deviceProfileId"].value("id", std::string()) == profile) {
                matches.push_back(p);
            }
        }
        const std::string property
            = r.queryValue(QStringLiteral("sortProperty")).value_or(QStringLiteral("createdTime")).toStdString();
        const bool descending = r.queryValue(QStringLiteral("sortOrder")).value_or(QString()) == QLatin1String("DESC");
        // Descending swaps the operands and doesn't reverse the result, so packages with equal
        // values keep their stored order both ways. A package without the property compares as
        // null, which sorts ahead of any other value when ascending.
        std::stable_sort(matches.begin(), matches.end(), [&](const Json& a, const Json& b) {
            const Json av = a.value(property, Json());
            const Json bv = b.value(property, Json());
            return descending ? bv < av : av < bv;
        });
        // Raised to at least 1, since the number of pages is a division by it.
        const int pageSize
            = std::max(1, r.queryValue(QStringLiteral("pageSize")).value_or(QStringLiteral("10")).toInt());
        const int page = std::max(0, r.queryValue(QStringLiteral("page")).value_or(QStringLiteral("0")).toInt());
        Json data = Json::array();
        // Pages count from 0, so page 1 with a size of 10 sends entries 10 to 19. A page past the
        // end gives empty data together with the right totals.
        for (std::size_t i = static_cast<std::size_t>(page) * pageSize;
             i < matches.size() && i < static_cast<std::size_t>(page + 1) * pageSize; ++i) {
            data.push_back(matches[i]);
        }
        const auto total = static_cast<std::int64_t>(matches.size());
        Json reply = Json::object();
        reply["data"] = std::move(data);
        // Rounds up: 21 packages at 10 a page make (21 + 9) / 10 = 3 pages. Page 1 then has a next
        // one, as 20 < 21, and page 2 hasn't, as 30 isn't below 21.
        reply["totalPages"] = (total + pageSize - 1) / pageSize;
        reply["totalElements"] = total;
        reply["hasNext"] = static_cast<std::int64_t>(page + 1) * pageSize < total;
        return SimResponse::json(reply);
    });
}

} // namespace platformsim
