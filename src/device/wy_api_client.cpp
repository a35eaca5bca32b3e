/*
 * Talks to a measuring device with JSON over HTTP, either directly at its local address or through
 * the platform's RPC route. The RPC wrappers build their parameters and pass through postRpc,
 * which picks the route, logs failures with secrets masked and rethrows them. The plain endpoints
 * use get and post, which wait a limited time for an address and then go to send, where the HTTP
 * exchange and its limits live. Helpers above the wrappers decide how a reply is judged: returned
 * as it is, checked for a refusal, or turned into a flag, an error value or a typed result.
 * Callers' call scopes are taken before the first wait, so a request stays tied to the caller that
 * asked for it.
 */
#include "device/wy_api_client.h"

#include "core/async/call_scope.h"
#include "core/async/once_signal.h"
#include "core/async/waits.h"
#include "core/error_text.h"
#include "core/input_limits.h"
#include "core/log.h"
#include "core/reply_guard.h"
#include "core/secret_mask.h"
#include "device/call_and_read.h"
#include "device/device_call_error.h"

#include <nlohmann/json.hpp>

#include <QDateTime>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <utility>
#include <vector>

namespace {

QString masked(const Json& value)
{
    return QString::fromStdString(dumpJson(maskSecrets(value)));
}

// The secret values a request carries (under password-like keys, at any depth),
// walked with a list of its own rather than by recursion.
void collectSecrets(const Json& request, QStringList& out)
{
    // The list holds pointers into request, so request must stay alive and unchanged during the
    // walk. Each container is popped once and its children pushed, which keeps deep nesting off
    // the call stack.
    std::vector<const Json*> pending {&request};
    while (!pending.empty()) {
        const Json* value = pending.back();
        pending.pop_back();
        if (value->is_object()) {
            for (auto it = value->begin(); it != value->end(); ++it) {
                // Only text under a secret key is taken here. An object or array under such a key
                // goes on the list and is searched like the rest.
                if (isSecretKey(QString::fromStdString(it.key())) && it.value().is_string()) {
                    const QString secret = QString::fromStdString(it.value().get<std::string>());
                    // Values under three characters are left out, because maskedFor replaces each
                    // occurrence in the text: a secret "1" would blot out every digit 1 in a log
                    // line, while "abc" is kept.
                    if (secret.size() >= 3) {
                        out << secret;
                    }
                } else {
                    pending.push_back(&it.value());
                }
            }
        } else if (value->is_array()) {
            for (const Json& item : *value) {
                pending.push_back(&item);
            }
        }
    }
}

// A reply or error text for the log: secret keys masked, and the request's own secret
// values masked wherever the device repeats them (an error message quoting them).
QString maskedFor(const Json& request, QString text)
{
    QStringList secrets;
    collectSecrets(request, secrets);
    // Masking by key runs first, on the text as it arrived. The replacements that follow catch
    // secrets quoted outside a key, such as in an error sentence.
    text = maskSecretsInText(text);
    for (const QString& secret : secrets) {
        text.replace(secret, QString::fromLatin1(kMaskedSecret));
    }
    return text;
}

// Groups Qt's network errors into the few kinds that callers tell apart. Errors not listed here
// count as other.
DeviceTransportError::Kind kindOf(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::UnknownNetworkError:
        return DeviceTransportError::Kind::connectionFailed;
    case QNetworkReply::TimeoutError:
        return DeviceTransportError::Kind::timedOut;
    default:
        return DeviceTransportError::Kind::other;
    }
}

// The guard's verdict comes first, and Qt's error is consulted only when there was no reply.
// send() calls this for incomplete outcomes, so complete is listed just to cover the enum.
DeviceTransportError::Kind transportKindOf(const ReplyOutcome& outcome, QNetworkReply::NetworkError error)
{
    switch (outcome.kind) {
    case ReplyOutcome::Kind::timedOut:
        return DeviceTransportError::Kind::timedOut;
    case ReplyOutcome::Kind::noReply:
        return kindOf(error);
    case ReplyOutcome::Kind::tooLarge:
    case ReplyOutcome::Kind::cutOff:
    case ReplyOutcome::Kind::complete:
        break;
    }
    return DeviceTransportError::Kind::other;
}

// The schedule calls answer in their own reply form.
struct ReadSchedule {
    // The unnamed second parameter is the call's label, which replyread::Data takes as well; it is
    // accepted so that both readers can be called the same way.
    MeasureScheduleResponse operator()(const Json& body, const char*) const
    {
        return MeasureScheduleResponse::fromRpcJson(body);
    }
};
constexpr ReadSchedule readSchedule {};

// Deletes its reply later, unless the reply's manager has deleted it already (the client
// went while a closing caller's call was being ended).
class ReplyOwner {
public:
    explicit ReplyOwner(QNetworkReply* reply)
        : m_reply(reply)
    {
    }
    ~ReplyOwner()
    {
        if (m_reply) {
            m_reply->deleteLater();
        }
    }
    ReplyOwner(const ReplyOwner&) = delete;
    ReplyOwner& operator=(const ReplyOwner&) = delete;

    QNetworkReply* get() const { return m_reply.data(); }

private:
    // Turns null when the reply is destroyed elsewhere, which is what the destructor and send()
    // test for.
    QPointer<QNetworkReply> m_reply;
};

} // namespace

WyApiClient::WyApiClient(QObject* parent)
    : WyApiClient(Options {}, parent)
{
}

WyApiClient::WyApiClient(Options options, QObject* parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_network(new QNetworkAccessManager(this))
{
    // The device is on the local network (or loopback): never through a proxy.
    m_network->setProxy(QNetworkProxy::NoProxy);
}

WyApiClient::~WyApiClient() = default;

namespace {

// Owned by the functions below: null until first use and null again after freeInstance().
WyApiClient* g_sharedClient = nullptr;

} // namespace

void WyApiClient::initInstance()
{
    if (!g_sharedClient) {
        g_sharedClient = new WyApiClient();
    }
}

void WyApiClient::freeInstance()
{
    // The pointer is cleared before the delete runs, so a second call deletes null and does
    // nothing. References handed out by instance() are dangling afterwards, and the next
    // instance() builds a new client with default options.
    delete std::exchange(g_sharedClient, nullptr);
}

WyApiClient& WyApiClient::instance()
{
    initInstance();
    return *g_sharedClient;
}

// The address is stored before the signal goes out, because calls woken by baseChanged read
// m_baseUrl. The signal is sent even when the address is the same or empty, and either ends a
// wait.
void WyApiClient::rebase(const QString& address)
{
    m_baseUrl = address;
    emit baseChanged();
}

// Returns at once when an address is known, otherwise after the first baseChanged or after
// baseWait, whichever comes first. It does not say which one happened; with the address still
// empty, send() reports the failure.
QCoro::Task<> WyApiClient::tryWaitBaseUrlUpdateOnce()
{
    if (!m_baseUrl.isEmpty()) {
        co_return;
    }
    std::unique_ptr<OnceSignal, LaterDeleter> done(new OnceSignal);
    OnceSignal* d = done.get();
    // The signal object is the context of both the connection and the timer, so neither can call
    // fire() once it is destroyed.
    connect(this, &WyApiClient::baseChanged, d, [d] { d->fire(); });
    QTimer::singleShot(m_options.baseWait, d, [d] { d->fire(); });
    QCoro::Task<int> waiting = d->wait();
    co_await std::move(waiting);
}

// Wraps a call in the form both RPC routes take; for example, wake becomes
// {"method":"wake","params":{}}.
Json WyApiClient::envelope(const QString& method, Json params)
{
    Json out = Json::object();
    out["method"] = method.toStdString();
    out["params"] = std::move(params);
    return out;
}

// Makes one HTTP exchange with the device and returns a response only for a complete reply with a
// 2xx status. A missing address, a broken exchange or another status throws DeviceTransportError.
QCoro::Task<DeviceHttpResponse> WyApiClient::send(
    QByteArray verb, QString url, std::optional<QByteArray> body, std::int64_t maxReplyBytes)
{
    // Nothing is sent for a caller that has closed.
    CallScope::current().throwIfEnded();
    const QUrl target(url);
    // The host needs its own test: with an empty base address the URL is just "/api/rpc", which
    // QUrl accepts as a valid relative address.
    if (!target.isValid() || target.host().isEmpty()) {
        throw DeviceTransportError(
            DeviceTransportError::Kind::connectionFailed, QStringLiteral("No device address for ") + url);
    }
    QNetworkRequest request(target);
    // Redirects are not followed, so a 302 comes back as it is and fails the status check below.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply* raw = nullptr;
    if (body) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        raw = m_network->sendCustomRequest(request, verb, *body);
    } else {
        raw = m_network->sendCustomRequest(request, verb);
    }
    // Declared before the guard so that it is destroyed after it; the reply is therefore not
    // released while the guard still exists.
    const ReplyOwner owner(raw);
    ReplyGuard guard(raw, ReplyLimits {maxReplyBytes, m_options.requestTimeout, QStringLiteral("the device")});
    QCoro::Task<> finished = replyFinished(raw);
    co_await std::move(finished);

    // The reply is fetched again through the guarded pointer, because raw may point to a deleted
    // object after the wait.
    QNetworkReply* reply = owner.get();
    const ReplyOutcome outcome = guard.outcome();
    // A vanished reply is tested first, so error() is not called through null. The status is read
    // only past this point, where the outcome is known to be complete.
    if (!reply || !outcome.complete()) {
        throw DeviceTransportError(
            reply ? transportKindOf(outcome, reply->error()) : DeviceTransportError::Kind::other, outcome.text);
    }
    const int code = *outcome.status;
    DeviceHttpResponse response = DeviceHttpResponse::fromReply(
        code, reply->header(QNetworkRequest::ContentTypeHeader).toByteArray(), guard.takeBody());
    // Both ends are included: 200 and 299 pass, 199 and 300 throw. The response travels inside the
    // error, which lets postRpc log what the device answered.
    if (code < 200 || code > 299) {
        throw DeviceTransportError(DeviceTransportError::Kind::badStatus,
            QStringLiteral("HTTP %1 from %2").arg(code).arg(target.path()), std::move(response));
    }
    co_return response;
}

QCoro::Task<DeviceHttpResponse> WyApiClient::get(QString path)
{
    // The request belongs to the caller's call scope, also when it is sent after the wait.
    const CallScope::Ref scope = CallScope::current();
    scope.throwIfEnded();
    co_await tryWaitBaseUrlUpdateOnce();
    // The URL is put together inside the lambda, after the wait, so it uses an address that
    // rebase() set in the meantime.
    QCoro::Task<DeviceHttpResponse> sent = scope.run(
        [&] { return send(QByteArrayLiteral("GET"), m_baseUrl + path, std::nullopt, inputlimits::kDeviceReplyBytes); });
    co_return co_await std::move(sent);
}

// Follows the same steps as get(), with a body and a reply limit chosen by the caller. The lambda
// refers to this coroutine's own parameters, which live until the awaited send has finished.
QCoro::Task<DeviceHttpResponse> WyApiClient::post(QString path, QByteArray body, std::int64_t maxReplyBytes)
{
    const CallScope::Ref scope = CallScope::current();
    scope.throwIfEnded();
    co_await tryWaitBaseUrlUpdateOnce();
    QCoro::Task<DeviceHttpResponse> sent
        = scope.run([&] { return send(QByteArrayLiteral("POST"), m_baseUrl + path, std::move(body), maxReplyBytes); });
    co_return co_await std::move(sent);
}

// Sends an envelope by the first route available: the local address, then the platform, else an
// error. The choice is made once, so a failed local call is not repeated through the platform.
// Every failure is logged and then rethrown with its original type.
QCoro::Task<DeviceHttpResponse> WyApiClient::postRpc(Json envelope, std::int64_t maxReplyBytes)
{
    std::exception_ptr failure;
    try {
        // A caller that has closed sends nothing (and this client may be gone with it).
        CallScope::current().throwIfEnded();
        const QByteArray text = dumpJsonBytes(envelope);
        // A known address also means that post() does not wait. With none, the call moves straight
        // on to the platform instead of waiting as get() does.
        if (!m_baseUrl.isEmpty()) {
            traceLog(QStringLiteral("尝试通过本地网络连接发送rpc"));
            co_return co_await post(QStringLiteral("/api/rpc"), text, maxReplyBytes);
        }
        const bool signedIn = m_platform && m_platform->authenticated();
        // The platform route needs both a signed-in user and a non-empty entity id, since the id
        // is part of the path.
        if (signedIn && m_entityId && !m_entityId->isEmpty()) {
            traceLog(QStringLiteral("尝试通过云端发送rpc"));
            // Encoding keeps the id within one path segment: "a/b" becomes "a%2Fb" and cannot add
            // a level to the path.
            const QString path
                = QStringLiteral("/api/rpc/twoway/") + QString::fromLatin1(QUrl::toPercentEncoding(*m_entityId));
            co_return co_await m_platform->post(path, text);
        }
        throw DeviceCallError(QString::fromUtf8(kNoRouteText));
    } catch (...) {
        failure = std::current_exception();
    }
    // From here on no member is read, just the envelope and the stored exception, because the
    // client may have been destroyed during the wait.
    debugLog(QStringLiteral("rpc-error-request: ") + masked(envelope));
    try {
        // Rethrown here to sort it by type for the log. A transport error logs the device's
        // response, or "null" if none arrived; other exceptions log their text.
        std::rethrow_exception(failure);
    } catch (const DeviceTransportError& e) {
        debugLog(QStringLiteral("rpc-error-response: ")
            + maskedFor(envelope, e.response() ? e.response()->toString() : QStringLiteral("null")));
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("rpc-error: ") + maskedFor(envelope, QString::fromUtf8(e.what())));
    } catch (...) {
        debugLog(QStringLiteral("rpc-error: unknown error"));
    }
    std::rethrow_exception(failure);
}

// Returns the reply without judging its content: a device that refuses inside a 2xx reply does not
// throw here. callChecked() is the variant that does.
QCoro::Task<DeviceHttpResponse> WyApiClient::call(QString method, Json params)
{
    co_return co_await postRpc(envelope(method, std::move(params)));
}

QCoro::Task<DeviceHttpResponse> WyApiClient::callChecked(QString method, Json params)
{
    DeviceHttpResponse response = co_await postRpc(envelope(method, std::move(params)));
    // The refusal is found after postRpc has returned, outside its failure logging, so it gets its
    // own log line before it is thrown.
    if (auto refusal = DeviceRefusalError::check(response)) {
        debugLog(method + QStringLiteral(" refused: ") + refusal->message());
        throw *refusal;
    }
    co_return response;
}

// Logs a reply as the caller chose. With maskedByRequest, params must be the parameters that were
// sent, since their secret values are what gets masked in the reply.
void WyApiClient::logReply(
    const QString& method, const Json& params, const DeviceHttpResponse& response, ReplyLog log) const
{
    switch (log) {
    case ReplyLog::none:
        return;
    case ReplyLog::plain:
        debugLog(method + QStringLiteral(": ") + response.toString());
        return;
    case ReplyLog::maskedByRequest:
        debugLog(method + QStringLiteral(": ") + maskedFor(params, response.toString()));
        return;
    }
}

// Reduces a call to true or false. A reply that fails the check and a call that throws a
// std::exception both give false, so the log labels are the one place where they differ; without
// refusedLabel a refusal is not logged.
QCoro::Task<bool> WyApiClient::callAndCheck(
    QString method, Json params, bool (*check)(const Json&), QString errorLabel, std::optional<QString> refusedLabel)
{
    try {
        const DeviceHttpResponse response = co_await call(method, std::move(params));
        if (check(response.body())) {
            co_return true;
        }
        if (refusedLabel) {
            debugLog(*refusedLabel + response.toString());
        }
    } catch (const std::exception& e) {
        debugLog(errorLabel + exceptionText(e));
    }
    co_return false;
}

// Gives failures back as a value instead of throwing. A reply is examined by
// ApiError::tryFromResponse, whose empty result means no error was found in it; an exception of
// any type becomes an ApiError.
QCoro::Task<std::optional<ApiError>> WyApiClient::callForApiError(QString method, Json params, QString label)
{
    std::exception_ptr failure;
    try {
        const DeviceHttpResponse response = co_await call(method, std::move(params));
        debugLog(label + QStringLiteral(" response: ") + response.toString());
        co_return ApiError::tryFromResponse(response);
    } catch (...) {
        failure = std::current_exception();
    }
    const ApiError error = ApiError::fromException(failure);
    debugLog(label + QStringLiteral(" error: ") + error.message.value_or(QString()));
    co_return error;
}

// ---- plain HTTP endpoints ------------------------------------------------------------

QCoro::Task<DeviceHttpResponse> WyApiClient::getDeviceProfile()
{
    co_return co_await get(QStringLiteral("/api/device_profile"));
}

QCoro::Task<DeviceHttpResponse> WyApiClient::setDeviceProfile(
    QString model, std::optional<QString> serialNumber, std::optional<QString> manufacturer)
{
    Json body = Json::object();
    body["model"] = model.toStdString();
    // The configured default stands in only when the argument is absent. An empty string counts as
    // given and is sent as empty.
    body["serialNumber"] = serialNumber.value_or(m_options.serialNumber).toStdString();
    body["manufacturer"] = manufacturer.value_or(m_options.manufacturer).toStdString();
    co_return co_await post(QStringLiteral("/api/device_profile"), dumpJsonBytes(body));
}

// Reads the "data" object of a GET reply, with the path doubling as the label in error texts.
// Missing or null data gives {}, so callers can treat it as nothing set; data of another type,
// such as a list, throws.
QCoro::Task<JsonValue> WyApiClient::getDataObject(QString path)
{
    const DeviceHttpResponse response = co_await get(path);
    // The body is a reference tied to response, so response must stay in scope until the data has
    // been copied out.
    const Json& body = wholeReply(response, path.toUtf8().constData());
    auto data = body.find("data");
    if (data == body.end() || data->is_null()) {
        co_return JsonValue(Json::object());
    }
    if (!data->is_object()) {
        throw DeviceCallError(path + QStringLiteral(": \"data\" is not a JSON object"));
    }
    co_return JsonValue(*data);
}

QCoro::Task<JsonValue> WyApiClient::getCloudConfig()
{
    co_return co_await getDataObject(QStringLiteral("/api/config/cloud"));
}

// The update is sent as given, with no check or merge here, and the reply is returned for the
// caller to judge.
QCoro::Task<DeviceHttpResponse> WyApiClient::setCloudConfig(Json update)
{
    co_return co_await post(QStringLiteral("/api/config/cloud"), dumpJsonBytes(update));
}

QCoro::Task<JsonValue> WyApiClient::getCloudStatus()
{
    co_return co_await getDataObject(QStringLiteral("/api/cloud/status"));
}

// ---- RPC wrappers --------------------------------------------------------------------

QCoro::Task<DeviceAttributes> WyApiClient::getAttribute()
{
    const DeviceHttpResponse response = co_await call(QStringLiteral("getAttribute"), Json::object());
    // Logged before reading, so a reply that cannot be read still shows up in the log.
    debugLog(QStringLiteral("getAttribute-rpc:") + response.toString());
    co_return replyread::Data<DeviceAttributes> {}(wholeReply(response, "getAttribute"), "getAttribute");
}

// Tells an empty answer from a broken one: no body, or data without a targets list, gives an empty
// list, while a body without a data object throws. Elements that cannot be read are logged and
// left out.
QCoro::Task<QList<Target>> WyApiClient::getTargets()
{
    const DeviceHttpResponse response = co_await call(QStringLiteral("getTargets"), Json::object());
    QList<Target> targets;
    if (!response.hasBody()) {
        debugLog(QStringLiteral("getTargets-len:0"));
        co_return targets;
    }
    const Json* body = response.object();
    // Without an object body the iterator is a mere placeholder. The test below checks body first
    // and so never compares it.
    auto data = body ? body->find("data") : Json::const_iterator();
    if (!body || data == body->end() || !data->is_object()) {
        throw DeviceCallError(QStringLiteral("getTargets: the reply has no \"data\" object"));
    }
    auto list = data->find("targets");
    if (list != data->end() && list->is_array()) {
        // Checked before memory is reserved for the list. A list over the limit fails as a whole
        // rather than being cut short, so callers do not take part of it for the full set.
        if (list->size() > static_cast<std::size_t>(inputlimits::kDeviceTargets)) {
            throw DeviceCallError(
                QStringLiteral("getTargets: the device lists %1 targets, more than the %2 it can hold")
                    .arg(list->size())
                    .arg(inputlimits::kDeviceTargets));
        }
        targets.reserve(static_cast<qsizetype>(list->size()));
        for (const Json& element : *list) {
            if (!element.is_object()) {
                debugLog(QStringLiteral("反序列化标靶失败:") + masked(element));
                debugLog(QStringLiteral("反序列化标靶失败:") + QStringLiteral("not a JSON object"));
                continue;
            }
            // The try covers a single element, so one bad target does not lose the others: of
            // three with one unreadable, two are returned and the length logged is 2.
            try {
                targets.push_back(Target::fromJson(element));
            } catch (const std::exception& e) {
                debugLog(QStringLiteral("反序列化标靶失败:") + masked(element));
                debugLog(QStringLiteral("反序列化标靶失败:") + QString::fromUtf8(e.what()));
            }
        }
    }
    debugLog(QStringLiteral("getTargets-len:%1").arg(targets.size()));
    co_return targets;
}

// Sends the whole list in one call; the RPC method is spelled setTarget, in the singular. A
// refusal by the device throws.
QCoro::Task<DeviceHttpResponse> WyApiClient::setTargets(QList<Target> targets)
{
    Json list = Json::array();
    for (const Target& t : targets) {
        list.push_back(t.convertToJson());
    }
    Json params = Json::object();
    // Copied rather than moved, because the list is still needed for the log line below.
    params["targets"] = list;
    debugLog(QStringLiteral("setTargets: ") + masked(list));
    DeviceHttpResponse response = co_await callChecked(QStringLiteral("setTarget"), params);
    debugLog(QStringLiteral("setTargets-response: ") + response.toString());
    co_return response;
}

// The ids go out together in one call, in the order given. An empty list is sent too, and a
// refusal throws.
QCoro::Task<DeviceHttpResponse> WyApiClient::deleteTarget(QStringList ids)
{
    Json list = Json::array();
    for (const QString& id : ids) {
        list.push_back(id.toStdString());
    }
    Json params = Json::object();
    params["targetIds"] = list;
    co_return co_await callChecked(QStringLiteral("deleteTarget"), params);
}

QCoro::Task<DeviceHttpResponse> WyApiClient::addTarget(Target target)
{
    Json params = target.convertToJson();
    // A blank id is removed rather than sent as "", and "  " counts as blank. Trimming serves the
    // test alone: an id with other characters stays as convertToJson() wrote it.
    if (target.targetId.trimmed().isEmpty()) {
        params.erase("targetId");
    }
    debugLog(QStringLiteral("addTarget: ") + masked(params));
    DeviceHttpResponse response = co_await callChecked(QStringLiteral("addTarget"), params);
    debugLog(QStringLiteral("addTarget-response: ") + response.toString());
    co_return response;
}

QCoro::Task<DeviceHttpResponse> WyApiClient::setDeviceName(QString name)
{
    Json params = Json::object();
    params["deviceName"] = name.toStdString();
    co_return co_await callChecked(QStringLiteral("setDeviceName"), params);
}

// Calls postRpc directly instead of call(), so that it can pass the reply limit meant for
// pictures. The reply is returned without a refusal check.
QCoro::Task<DeviceHttpResponse> WyApiClient::getLatestPicture(int cameraId)
{
    Json params = Json::object();
    params["cameraId"] = cameraId;
    params["resizeX"] = 640;
    params["resizeY"] = 480;
    params["inverted"] = false;
    params["showROI"] = false;
    co_return co_await postRpc(
        envelope(QStringLiteral("wyGetLatestPicture"), std::move(params)), inputlimits::kDevicePictureReplyBytes);
}

QCoro::Task<bool> WyApiClient::saveDeviceAttributes(Json attributes)
{
    // One label serves for both a refusal and a failure, so the log line reads the same up to the
    // response or error text.
    const QString label = QStringLiteral("saveDeviceAttributes请求失败: ");
    co_return co_await callAndCheck(
        QStringLiteral("wySetAttributes"), std::move(attributes), &replycheck::codeOrSuccessAnyCase, label, label);
}

// Sets one camera, but the settings travel as a list:
// {"action":"setConfig","isp":[{"cameraId":0,"expTime":100,"gain":2}]}. A refusal inside the reply
// is left to the caller.
QCoro::Task<DeviceHttpResponse> WyApiClient::setIsp(int cameraId, int expTime, int gain)
{
    Json item = Json::object();
    item["cameraId"] = cameraId;
    item["expTime"] = expTime;
    item["gain"] = gain;
    Json params = Json::object();
    params["action"] = "setConfig";
    params["isp"] = Json::array({item});
    co_return co_await call(QStringLiteral("ispCtl"), params);
}

QCoro::Task<SetNetConfigResponse> WyApiClient::setNetConfig(SetNetConfigParams params)
{
    co_return co_await callAndRead<SetNetConfigResponse>(QStringLiteral("setNetConfig"), params.toJson());
}

QCoro::Task<GetNetConfigResponse> WyApiClient::getNetConfig()
{
    co_return co_await callAndRead<GetNetConfigResponse>(QStringLiteral("getNetConfig"), Json::object());
}

QCoro::Task<GetSysTimeResponse> WyApiClient::getSysTime()
{
    co_return co_await callAndRead<GetSysTimeResponse>(QStringLiteral("getSysTime"), Json::object());
}

// The text is passed on unchanged, so its form is up to the caller; syncSysTimeWithLocalNow()
// shows the one used here.
QCoro::Task<SetSysTimeResponse> WyApiClient::setSysTime(QString dateTime)
{
    Json params = Json::object();
    params["dateTime"] = dateTime.toStdString();
    co_return co_await callAndRead<SetSysTimeResponse>(QStringLiteral("setSysTime"), params);
}

QCoro::Task<SetSysTimeResponse> WyApiClient::syncSysTimeWithLocalNow()
{
    // Sent as decimal text in milliseconds since the epoch, so one second after the epoch is
    // "1000". The count is based on UTC and does not depend on this computer's time zone.
    co_return co_await setSysTime(QString::number(QDateTime::currentMSecsSinceEpoch()));
}

QCoro::Task<DeviceHttpResponse> WyApiClient::setNtpServer(std::optional<QString> server)
{
    Json params = Json::object();
    // The key is sent in both cases: an absent server becomes an explicit null, which differs from
    // an empty string.
    params["ntpServer"] = server ? Json(server->toStdString()) : Json(nullptr);
    co_return co_await call(QStringLiteral("ntpTimeSync"), params);
}

QCoro::Task<SetTimeZoneResponse> WyApiClient::setTimeZone(QString zone)
{
    Json params = Json::object();
    params["timezone"] = zone.toStdString();
    co_return co_await callAndRead<SetTimeZoneResponse>(QStringLiteral("setTimeZone"), params);
}

QCoro::Task<GetAvailableTimezonesResponse> WyApiClient::getAvailableTimezones()
{
    co_return co_await callAndRead<GetAvailableTimezonesResponse>(
        QStringLiteral("getAvailableTimezones"), Json::object());
}

// The request carries no parameters and so no secrets to look for, hence the plain log mode;
// setWifi() needs the masked one.
QCoro::Task<WifiInfo> WyApiClient::getWifi()
{
    co_return co_await callAndRead<WifiInfo>(
        QStringLiteral("getWifi"), Json::object(), ReplyLog::plain, replyread::Data<WifiInfo> {});
}

// The parameters can hold a password, so the reply is logged with the request's secret values
// masked in case the device repeats them.
QCoro::Task<WifiInfo> WyApiClient::setWifi(SetWifiParams params)
{
    co_return co_await callAndRead<WifiInfo>(
        QStringLiteral("setWifi"), params.toJson(), ReplyLog::maskedByRequest, replyread::Data<WifiInfo> {});
}

// The mode and both numbers are passed on without a range check. Failures come back as the
// returned ApiError rather than as an exception.
QCoro::Task<std::optional<ApiError>> WyApiClient::startMeasurement(
    QString measureMode, int syncMeasureDuration, int roundRobinInterval)
{
    Json params = Json::object();
    params["measureMode"] = measureMode.toStdString();
    params["syncMeasureDuration"] = syncMeasureDuration;
    params["roundRobinInterval"] = roundRobinInterval;
    co_return co_await callForApiError(
        QStringLiteral("startMeasurement"), std::move(params), QStringLiteral("Start measurement"));
}

// Stops the one camera named and reports in the same way as startMeasurement().
QCoro::Task<std::optional<ApiError>> WyApiClient::wyStopMeasure(int cameraId)
{
    Json params = Json::object();
    params["cameraId"] = cameraId;
    co_return co_await callForApiError(
        QStringLiteral("wyStopMeasure"), std::move(params), QStringLiteral("Stop measurement"));
}

QCoro::Task<MeasureScheduleResponse> WyApiClient::getMeasureSchedule()
{
    co_return co_await callAndRead<MeasureScheduleResponse>(
        QStringLiteral("getMeasureSchedule"), Json::object(), ReplyLog::plain, readSchedule);
}

// The schedule is nested under its own key, and the reply is read by the same reader as in the get
// and clear calls, so the three give the same result type.
QCoro::Task<MeasureScheduleResponse> WyApiClient::setMeasureSchedule(MeasureSchedule schedule)
{
    Json params = Json::object();
    params["schedule"] = schedule.toJson();
    co_return co_await callAndRead<MeasureScheduleResponse>(
        QStringLiteral("setMeasureSchedule"), params, ReplyLog::plain, readSchedule);
}

QCoro::Task<MeasureScheduleResponse> WyApiClient::clearMeasureSchedule()
{
    co_return co_await callAndRead<MeasureScheduleResponse>(
        QStringLiteral("clearMeasureSchedule"), Json::object(), ReplyLog::plain, readSchedule);
}

// Gives false only for an explicit boolean false. An empty object gives true, and so does the text
// "false", since it is not a boolean. Transport failures still throw.
QCoro::Task<bool> WyApiClient::wake()
{
    const DeviceHttpResponse response = co_await call(QStringLiteral("wake"), Json::object());
    const Json& body = wholeReply(response, "wake");
    auto data = body.find("data");
    // When data is an object, success is looked up there alone: {"success":false,"data":{}} gives
    // true, because the outer flag is not read.
    const Json& holder = (data != body.end() && data->is_object()) ? *data : body;
    auto success = holder.find("success");
    co_return !(success != holder.end() && success->is_boolean() && !success->get<bool>());
}

// The duration is passed on as given. As with reboot(), a returned reply means that the call was
// answered, not that the device accepted it.
QCoro::Task<DeviceHttpResponse> WyApiClient::shutdown(int duration)
{
    Json params = Json::object();
    params["duration"] = duration;
    co_return co_await call(QStringLiteral("shutdown"), params);
}

QCoro::Task<DeviceHttpResponse> WyApiClient::reboot()
{
    co_return co_await call(QStringLiteral("reboot"), Json::object());
}

QCoro::Task<DeviceHttpResponse> WyApiClient::wyTest(WyTestParams params)
{
    co_return co_await call(QStringLiteral("wyTest"), params.toJson());
}

// The reply is not logged, and its data is read in the object form.
QCoro::Task<LightList> WyApiClient::getInfraRedPWM()
{
    co_return co_await callAndRead<LightList>(QStringLiteral("getInfraRedPWM"), Json::object(), ReplyLog::none,
        replyread::Data<LightList, ReplyDataForm::object> {});
}
