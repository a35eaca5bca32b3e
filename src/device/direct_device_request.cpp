/*
 * Sends one HTTP request straight to a device and, separately, picks the device id out of an
 * identity reply. The request suspends until its reply finishes; meanwhile a timer started here
 * bounds the wait for the headers, while ReplyGuard is given the total time and the size limit.
 * Afterwards the connect flag is read first, then the guard's outcome, then the HTTP status, so
 * that a failure is reported by its cause and only a 2xx body is returned. The id lookup shares no
 * state with the request.
 */
#include "device/direct_device_request.h"

#include "core/async/call_scope.h"
#include "core/async/once_signal.h"
#include "core/async/waits.h"
#include "core/reply_guard.h"
#include "device/device_call_error.h"

#include <nlohmann/json.hpp>

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <memory>

QCoro::Task<QByteArray> directDeviceRequest(QUrl url, std::optional<QByteArray> jsonBody,
    std::chrono::milliseconds connectTimeout, std::chrono::milliseconds totalTimeout, std::int64_t maxBytes)
{
    // Nothing is sent for a caller that has closed.
    CallScope::current().throwIfEnded();
    // The manager, the reply and the timer go later: the reply's end resumes this
    // coroutine from inside a signal of one of them.
    std::unique_ptr<QNetworkAccessManager, LaterDeleter> network(new QNetworkAccessManager);
    network->setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    std::unique_ptr<QNetworkReply, LaterDeleter> reply;
    if (jsonBody) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        reply.reset(network->post(request, *jsonBody));
    } else {
        reply.reset(network->get(request));
    }
    ReplyGuard guard(reply.get(), ReplyLimits {maxBytes, totalTimeout, QStringLiteral("the device")});
    bool headersArrived = false;
    bool connectTimedOut = false;
    QObject::connect(
        reply.get(), &QNetworkReply::metaDataChanged, reply.get(), [&headersArrived] { headersArrived = true; });
    std::unique_ptr<QTimer, LaterDeleter> connectTimer(new QTimer);
    connectTimer->setSingleShot(true);
    // Arrived headers are the sign of a connection: after them this timeout does nothing and only
    // the guard's limits still apply. The isRunning() check keeps a reply that has already ended
    // from being reported as a connect timeout.
    QObject::connect(connectTimer.get(), &QTimer::timeout, reply.get(), [&] {
        if (!headersArrived && reply->isRunning()) {
            connectTimedOut = true;
            reply->abort();
        }
    });
    connectTimer->start(connectTimeout);
    QCoro::Task<> finished = replyFinished(reply.get());
    co_await std::move(finished);
    connectTimer->stop();

    // abort() ends the reply too, so this flag is read before the guard's outcome; otherwise the
    // error would not name the connect limit as the cause.
    if (connectTimedOut) {
        throw DeviceTransportError(DeviceTransportError::Kind::timedOut,
            QStringLiteral("Connection timed out after %1: %2")
                .arg(ReplyGuard::durationText(connectTimeout), url.toString()));
    }
    const ReplyOutcome outcome = guard.outcome();
    switch (outcome.kind) {
    case ReplyOutcome::Kind::complete:
        break;
    case ReplyOutcome::Kind::timedOut:
        throw DeviceTransportError(DeviceTransportError::Kind::timedOut, outcome.text);
    case ReplyOutcome::Kind::noReply:
        throw DeviceTransportError(DeviceTransportError::Kind::connectionFailed, outcome.text);
    case ReplyOutcome::Kind::tooLarge:
    case ReplyOutcome::Kind::cutOff:
        throw DeviceTransportError(DeviceTransportError::Kind::other, outcome.text);
    }
    // Only a complete outcome gets past the switch, and the status is dereferenced on that basis.
    const int status = *outcome.status;
    QByteArray body = guard.takeBody();
    // Redirects are not followed, so a 302 ends here as badStatus, with its body and content type
    // attached.
    if (status < 200 || status > 299) {
        throw DeviceTransportError(DeviceTransportError::Kind::badStatus,
            QStringLiteral("HTTP %1 from %2").arg(status).arg(url.path()),
            DeviceHttpResponse::fromReply(
                status, reply->header(QNetworkRequest::ContentTypeHeader).toByteArray(), body));
    }
    co_return body;
}

std::optional<QString> reportedDeviceId(const Json& reply)
{
    if (!reply.is_object()) {
        return std::nullopt;
    }
    // Each level is compared with end() and checked for its type before the next lookup:
    // {"data":{"client":{"deviceId":"a1"}}} gives "a1", while a numeric deviceId gives nothing.
    auto data = reply.find("data");
    if (data == reply.end() || !data->is_object()) {
        return std::nullopt;
    }
    auto client = data->find("client");
    if (client == data->end() || !client->is_object()) {
        return std::nullopt;
    }
    auto id = client->find("deviceId");
    if (id == client->end() || !id->is_string()) {
        return std::nullopt;
    }
    return QString::fromStdString(id->get<std::string>());
}
