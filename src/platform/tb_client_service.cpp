/*
 * Signs the user in and out and publishes the sign-in state, the current user and the system
 * dictionaries, with a signal on each change. A sign-on code goes through ssoRequest to become a
 * token pair, which loginFromToken hands to the platform client before it loads the user and the
 * dictionaries. invalidateCurrentUser raises a generation number; a user load carries the number
 * it started with and publishes only while that still matches. Several coroutines hold a QPointer
 * to the service and test it after a wait, because the service may be destroyed meanwhile.
 */
#include "platform/tb_client_service.h"

#include "core/async/call_scope.h"
#include "core/async/waits.h"
#include "core/input_limits.h"
#include "core/json_read.h"
#include "core/log.h"
#include "platform/entity_query_service.h"
#include "platform/keychain_secret_store.h"
#include "platform/thingsboard_client.h"
#include "platform/thingsboard_error.h"
#include "platform/token_storage.h"
#include "platform/user_service.h"
#include "platform/value_helpers.h"

#include <QNetworkAccessManager>
#include <QPointer>
#include <QStringDecoder>

#include <utility>

namespace brenmor_client {

namespace {

const QString kAlarmLevel = QStringLiteral("alarm-level");
const QString kMonitoringMetric = QStringLiteral("monitoring-metric");

// ssoRequest passes the status of the reply along; checks made later on the decoded members leave
// it out.
ThingsboardError ssoError(const QString& text, std::optional<int> status = std::nullopt)
{
    return ThingsboardError(text, ThingsBoardErrorCode::general, status);
}

// Reads a sign-on reply body: strict UTF-8; empty gives no value; otherwise JSON.
std::optional<Json> ssoBody(const QByteArray& raw)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(raw);
    // The decoder knows of bad bytes only after decoding, so this test has to follow the decode
    // call.
    if (decoder.hasError()) {
        throw ssoError(QStringLiteral("The sign-on reply is not valid UTF-8"));
    }
    if (text.isEmpty()) {
        return std::nullopt;
    }
    return parseJsonWithin(text, inputlimits::kPlatformReplyValues);
}

// The error text of a refused sign-on call.
QString ssoErrorText(const std::optional<Json>& value)
{
    if (value && value->is_object()) {
        // The keys are tried in this order, and a missing or null member passes the turn to the
        // next. The first member with a value decides: {"message": null, "msg": "denied"} gives
        // "denied", while a blank "message" ends the search and leads to the fixed text.
        for (const char* key : {"message", "msg", "error"}) {
            const auto it = value->find(key);
            if (it != value->end() && !it->is_null()) {
                const QString text = jsonread::textForm(*it).trimmed();
                if (!text.isEmpty()) {
                    return text;
                }
                break;
            }
        }
    }
    return QStringLiteral("SSO 请求失败");
}

// The member in text form, trimmed; null and missing give the empty text.
QString trimmedMember(const Json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return {};
    }
    return jsonread::textForm(*it).trimmed();
}

std::optional<QString> nonBlank(const std::optional<QString>& text)
{
    if (!text || text->trimmed().isEmpty()) {
        return std::nullopt;
    }
    return text->trimmed();
}

// "First Last", or "Last First"; the empty one left out; nothing when both are empty.
std::optional<QString> fullName(
    const std::optional<QString>& first, const std::optional<QString>& last, bool lastNameFirst)
{
    const QString f = first.value_or(QString()).trimmed();
    const QString l = last.value_or(QString()).trimmed();
    if (f.isEmpty() && l.isEmpty()) {
        return std::nullopt;
    }
    QStringList parts;
    // With first "An" and last "Li", lastNameFirst gives "Li An". With an empty last name the
    // result is "An", without a stray space.
    for (const QString& p : lastNameFirst ? QStringList {l, f} : QStringList {f, l}) {
        if (!p.isEmpty()) {
            parts << p;
        }
    }
    return parts.join(QLatin1Char(' '));
}

// Asks for the first page, up to 100 assets of type "SysDict", with the two attributes that
// loadSysDictionaries reads back. The attribute names here and there must stay the same.
EntityDataQuery dictionaryQuery()
{
    EntityDataQuery query;
    query.entityFilter = std::make_shared<AssetTypeFilter>(QStringList {QStringLiteral("SysDict")}, QString());
    query.pageLink.pageSize = 100;
    query.pageLink.page = 0;
    query.latestValues = std::vector<EntityKey> {{EntityKeyType::ATTRIBUTE, QStringLiteral("dictCode")},
        {EntityKeyType::ATTRIBUTE, QStringLiteral("dictOptions")}};
    return query;
}

} // namespace

namespace {

TbClientService* g_sharedService = nullptr;

} // namespace

void TbClientService::initInstance()
{
    if (!g_sharedService) {
        auto storage = std::make_shared<TokenStorage>(std::make_shared<KeychainSecretStore>());
        g_sharedService = new TbClientService(std::move(storage), {});
    }
}

void TbClientService::freeInstance()
{
    // The pointer is cleared before the destructor runs, and a repeated call deletes null, which
    // does nothing.
    delete std::exchange(g_sharedService, nullptr);
}

TbClientService& TbClientService::instance()
{
    initInstance();
    return *g_sharedService;
}

TbClientService::TbClientService(
    std::shared_ptr<TokenStorage> tokenStorage, TbClientServiceOptions options, QObject* parent)
    : QObject(parent)
    , m_authNetwork(new QNetworkAccessManager(this))
{
    // The callback captures this without a guard; the client is owned by the service, which must
    // not give it away to a longer-lived owner.
    m_client = std::make_unique<ThingsboardClient>([this] { onUserLoaded(); }, std::move(tokenStorage),
        ThingsboardClientOptions {options.baseUrl, options.timeouts});
    connect(m_client.get(), &ThingsboardClient::sessionEnded, this, [this] {
        // A sign-in that came meanwhile is not ended.
        if (!m_client->isJwtTokenValid()) {
            // The state is cleared before the signal goes out, so a slot on sessionEnded already
            // finds no user and a false authenticated flag.
            setAuthenticated(false);
            invalidateCurrentUser();
            emit sessionEnded();
        }
    });
    // The sign-on calls use the caller's timeouts except for the connect limit, which is fixed at
    // 15 seconds. The pipeline takes its address from the platform client, so m_client must be
    // created first.
    HttpTimeouts ssoTimeouts = options.timeouts;
    ssoTimeouts.connect = std::chrono::milliseconds(15000);
    m_authHttpClient = std::make_unique<HttpPipeline>(m_authNetwork, m_client->baseUrl(), ssoTimeouts, HttpHeaders {});
}

// Defined here because the unique_ptr members need the complete types, which the header only
// declares in part.
TbClientService::~TbClientService() = default;

void TbClientService::setAuthenticated(bool value)
{
    if (m_authenticated != value) {
        m_authenticated = value;
        emit authenticatedChanged(value);
    }
}

void TbClientService::setCurrentUser(std::optional<User> user)
{
    if (m_currentUser != user) {
        // The member is assigned before the signal, so a slot that calls currentUser() sees the
        // new value.
        m_currentUser = std::move(user);
        emit currentUserChanged(m_currentUser);
    }
}

void TbClientService::setDictionaries(SysDictionaries dictionaries)
{
    if (m_dictionaries != dictionaries) {
        m_dictionaries = std::move(dictionaries);
        emit dictionariesChanged(m_dictionaries);
    }
}

// The platform client calls this through the callback given in the constructor. A token that is
// still valid leaves the loaded user in place; only an invalid one drops it.
void TbClientService::onUserLoaded()
{
    setAuthenticated(m_client->isJwtTokenValid());
    if (!m_authenticated) {
        invalidateCurrentUser();
    }
}

// Raising the number makes a running user load stale: one started under 4 finds 5 on return and
// publishes nothing. Forgetting the shared promise makes the next sync start its own request,
// while the old load keeps its copy and still answers its waiters. The signal comes last, since a
// slot may call back into the service at once.
void TbClientService::invalidateCurrentUser()
{
    ++m_generation;
    m_inFlight.reset();
    m_inFlightGeneration.reset();
    setCurrentUser(std::nullopt);
}

QCoro::Task<> TbClientService::initialize()
{
    co_await m_client->init();
    setAuthenticated(m_client->isJwtTokenValid());
    if (!m_authenticated) {
        invalidateCurrentUser();
        co_return;
    }
    QPointer<TbClientService> self(this);
    // A failed user load comes back as an empty result, not as an exception, so the dictionaries
    // are loaded in that case too.
    co_await syncCurrentUser();
    if (self) {
        co_await loadDictionariesLogged();
    }
}

// Keeps a dictionary failure away from the caller, so that a sign-in stands even when the
// dictionaries cannot be loaded.
QCoro::Task<> TbClientService::loadDictionariesLogged()
{
    std::exception_ptr failure;
    try {
        co_await loadSysDictionaries();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        debugLog(QStringLiteral("loadSysDictionaries failed: ") + failureText(failure));
    }
}

QCoro::Task<std::optional<User>> TbClientService::syncCurrentUser(bool force)
{
    if (!m_authenticated) {
        invalidateCurrentUser();
        co_return std::nullopt;
    }
    if (!force && m_currentUser) {
        // A copy: GCC 12 moves from a member named in co_return, which would empty the
        // current user.
        std::optional<User> current = m_currentUser;
        co_return current;
    }
    const quint64 g = m_generation;
    // A running load of the same generation is joined even with force, which only bypasses the
    // stored user. A load left from an earlier generation is not joined.
    if (!m_inFlight || m_inFlightGeneration != g) {
        m_inFlight = std::make_shared<QPromise<std::optional<User>>>();
        m_inFlight->start();
        m_inFlightGeneration = g;
        // Shared by every caller: it runs on when the caller that started it closes.
        CallScope::Ref().run([&] { runUserLoad(g, m_inFlight); });
    }
    QCoro::Task<std::optional<User>> shared = finishedFuture(m_inFlight->future());
    co_return co_await std::move(shared);
}

// The promise is passed by value so that this coroutine keeps it alive: the waiters get an answer
// even when the service has dropped it or is gone. loadCurrentUser reports failures as an empty
// result, which lets the code reach finish().
QCoro::Task<> TbClientService::runUserLoad(quint64 generation, std::shared_ptr<QPromise<std::optional<User>>> promise)
{
    QPointer<TbClientService> self(this);
    const std::optional<User> user = co_await loadCurrentUser(generation);
    // After an invalidation the members may already belong to a newer load, so they are cleared
    // only when they still describe this one. This happens before finish(), so that a waiter that
    // wakes up and asks again starts a fresh load.
    if (self && m_inFlight == promise && m_inFlightGeneration == generation) {
        m_inFlight.reset();
        m_inFlightGeneration.reset();
    }
    promise->addResult(user);
    promise->finish();
}

QCoro::Task<std::optional<User>> TbClientService::loadCurrentUser(quint64 generation)
{
    QPointer<TbClientService> self(this);
    std::exception_ptr failure;
    std::optional<User> user;
    try {
        user = co_await m_client->getUserService().getUser();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return std::nullopt;
    }
    if (failure) {
        debugLog(QStringLiteral("syncCurrentUser failed: ") + failureText(failure));
        // A late failure from an earlier sign-in must not clear the user of the present one.
        if (m_generation == generation && m_authenticated) {
            setCurrentUser(std::nullopt);
        }
        co_return std::nullopt;
    }
    // The reply belongs to a sign-in that has since been dropped, so it is neither published nor
    // returned.
    if (m_generation != generation || !m_authenticated) {
        co_return std::nullopt;
    }
    setCurrentUser(user);
    co_return user;
}

QCoro::Task<std::optional<AuthUser>> TbClientService::loginFromToken(QString token, QString refreshToken)
{
    QPointer<TbClientService> self(this);
    // The old user goes first, so that a load still running for the previous sign-in cannot
    // publish under the new tokens.
    invalidateCurrentUser();
    setAuthenticated(false);
    std::exception_ptr failure;
    try {
        co_await m_client->setUserFromJwtToken(token, refreshToken);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        throw toThingsboardError(failure);
    }
    if (!self) {
        co_return std::nullopt;
    }
    setAuthenticated(m_client->isJwtTokenValid());
    if (m_authenticated) {
        // Forced, so that the user is fetched anew for these tokens and not taken from the stored
        // value.
        co_await syncCurrentUser(true);
        // The dictionaries follow every sign-in, not only the start-up.
        if (self && m_authenticated) {
            co_await loadDictionariesLogged();
        }
    } else {
        invalidateCurrentUser();
    }
    // Tested again because the service may have gone during the user or dictionary load.
    if (!self) {
        co_return std::nullopt;
    }
    co_return m_client->authUser();
}

// Sends one sign-on request through its own pipeline and gives the reply's JSON object. The body
// is asked for as raw bytes, so that ssoBody applies the same strict decoding to accepted and
// refused replies. Failures leave as ThingsboardError.
QCoro::Task<Json> TbClientService::ssoRequest(HttpMethod method, QString path, std::optional<Json> body)
{
    HttpRequest request;
    request.method = method;
    request.path = std::move(path);
    request.options.responseType = ResponseType::bytes;
    if (body) {
        request.body = dumpJsonBytes(*body);
        request.setHeader("Content-Type", "application/json; charset=utf-8");
    }
    std::exception_ptr failure;
    HttpResponse response;
    try {
        response = co_await m_authHttpClient->send(std::move(request));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        std::optional<HttpResponse> refused;
        // The stored exception is thrown again only to find its type: an HttpFailure may carry the
        // platform's reply, and other types leave refused empty.
        try {
            std::rethrow_exception(failure);
        } catch (const HttpFailure& f) {
            refused = f.response();
        } catch (...) {
        }
        if (!refused) {
            throw toThingsboardError(failure); // no reply at all
        }
        std::optional<Json> value;
        try {
            value = ssoBody(refused->rawBody);
        } catch (...) {
            // When the refused reply's body cannot be read, that reading failure is reported in
            // place of the refusal.
            throw toThingsboardError(std::current_exception());
        }
        // A refused reply with status 401 and the body {"msg": "expired"} becomes an error with
        // the text "expired" and status 401.
        throw ssoError(ssoErrorText(value), refused->statusCode);
    }
    std::optional<Json> value;
    try {
        value = ssoBody(response.rawBody);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        throw toThingsboardError(failure);
    }
    // An empty body is refused as well, since the callers look up members in the result straight
    // away.
    if (!value || !value->is_object()) {
        throw ssoError(QStringLiteral("SSO 响应格式错误"), response.statusCode);
    }
    co_return *value;
}

QCoro::Task<AuthUser> TbClientService::loginFromSsoCode(QString code, QString redirectUri)
{
    Json body = Json::object();
    body["code"] = code.toStdString();
    body["redirectUri"] = redirectUri.toStdString();
    const Json reply = co_await ssoRequest(HttpMethod::post, QStringLiteral("/api/auth/sso-callback"), std::move(body));
    QString token = trimmedMember(reply, "token");
    // "accessToken" is consulted only when "token" is missing, null or blank.
    if (token.isEmpty()) {
        token = trimmedMember(reply, "accessToken");
    }
    const QString refreshToken = trimmedMember(reply, "refreshToken");
    // Checked before loginFromToken, which drops the current user at once; an incomplete reply
    // thus leaves an existing sign-in as it was.
    if (token.isEmpty() || refreshToken.isEmpty()) {
        throw ssoError(QStringLiteral("SSO 登录响应缺少 token"));
    }
    const std::optional<AuthUser> user = co_await loginFromToken(token, refreshToken);
    if (!m_authenticated || !user) {
        throw ssoError(QStringLiteral("SSO 登录成功，但本地会话无效"));
    }
    co_return *user;
}

QCoro::Task<SsoLoginConfig> TbClientService::getSsoLoginConfig()
{
    const Json reply = co_await ssoRequest(HttpMethod::get, QStringLiteral("/api/auth/sso-config"), std::nullopt);
    SsoLoginConfig config {trimmedMember(reply, "authUrl"), trimmedMember(reply, "clientId")};
    if (config.authUrl.isEmpty() || config.clientId.isEmpty()) {
        throw ssoError(QStringLiteral("SSO 配置缺少 authUrl 或 clientId"));
    }
    co_return config;
}

QCoro::Task<> TbClientService::logout()
{
    // The local state is cleared before the wait, so listeners see the sign-out at once and a user
    // load still running cannot publish.
    invalidateCurrentUser();
    setAuthenticated(false);
    co_await m_client->logout();
}

bool TbClientService::isPlatformAdmin() const
{
    if (!m_authenticated || !m_currentUser || !m_currentUser->roles) {
        return false;
    }
    for (const QString& role : *m_currentUser->roles) {
        // Case and outer spaces do not count, so " NOP-Admin " matches.
        const QString r = role.trimmed().toLower();
        if (r == QLatin1String("nop-admin") || r == QLatin1String("qor-platform-admin")) {
            return true;
        }
    }
    return false;
}

std::optional<QString> TbClientService::getDisplayName(bool lastNameFirst) const
{
    if (m_currentUser) {
        const User& u = *m_currentUser;
        // The first candidate that is not blank wins: display name, user name, first and last
        // name, then email.
        for (const std::optional<QString>& candidate : {nonBlank(u.displayName), nonBlank(u.userName),
                 fullName(u.firstName, u.lastName, lastNameFirst), nonBlank(u.email)}) {
            if (candidate) {
                return candidate;
            }
        }
    }
    // Reached without a loaded user, and also when the loaded one has nothing usable to show.
    const std::optional<AuthUser>& claims = m_client->authUser();
    if (!claims) {
        return std::nullopt;
    }
    if (std::optional<QString> name = fullName(claims->firstName, claims->lastName, lastNameFirst)) {
        return name;
    }
    if (claims->email) {
        return claims->email->trimmed();
    }
    return claims->sub.trimmed();
}

QCoro::Task<SysDictionaries> TbClientService::loadSysDictionaries()
{
    const PageData<EntityData> page
        = co_await m_client->getEntityQueryService().findEntityDataByQuery(dictionaryQuery());
    // Filled locally and published once at the end, so listeners do not see a half-loaded set.
    SysDictionaries dictionaries;
    QStringList codes;
    for (const EntityData& entity : page.data) {
        const QString code
            = entity.latestValue(QStringLiteral("dictCode"), EntityKeyType::ATTRIBUTE).value_or(QString()).trimmed();
        if (code != kAlarmLevel && code != kMonitoringMetric) {
            continue;
        }
        if (!codes.contains(code)) {
            codes << code;
        }
        // An asset without the options attribute adds no entry, though its code is still logged.
        // When two assets share a code, the options of the later one replace the earlier.
        if (const std::optional<QString> options
            = entity.latestValue(QStringLiteral("dictOptions"), EntityKeyType::ATTRIBUTE)) {
            dictionaries[code] = SysDictOption::parseOptions(*options);
        }
    }
    debugLog(QStringLiteral("SysDicts loaded: ") + codes.join(QStringLiteral(", ")));
    setDictionaries(dictionaries);
    co_return dictionaries;
}

} // namespace brenmor_client
