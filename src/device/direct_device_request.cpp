#include "device/direct_device_request.h"

#include "device/device_call_error.h"

#include <nlohmann/json.hpp>

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <memory>

QCoro::Task<QByteArray> directDeviceRequest(QUrl url, std::optional<QByteArray> jsonBody,
    std::chrono::milliseconds connectTimeout, std::chrono::milliseconds totalTimeout)
{
    QNetworkAccessManager network;
    network.setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setTransferTimeout(static_cast<int>(totalTimeout.count()));
    std::unique_ptr<QNetworkReply> reply;
    if (jsonBody) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        reply.reset(network.post(request, *jsonBody));
    } else {
        reply.reset(network.get(request));
    }
    bool headersArrived = false;
    bool connectTimedOut = false;
    QObject::connect(
        reply.get(), &QNetworkReply::metaDataChanged, reply.get(), [&headersArrived] { headersArrived = true; });
    QTimer connectTimer;
    connectTimer.setSingleShot(true);
    QObject::connect(&connectTimer, &QTimer::timeout, reply.get(), [&] {
        if (!headersArrived) {
            connectTimedOut = true;
            reply->abort();
        }
    });
    connectTimer.start(connectTimeout);
    co_await qCoro(reply.get()).waitForFinished();
    connectTimer.stop();

    if (connectTimedOut) {
        throw DeviceTransportError(
            DeviceTransportError::Kind::timedOut, QStringLiteral("Connection timed out: ") + url.toString());
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        const auto kind
            = reply->error() == QNetworkReply::OperationCanceledError || reply->error() == QNetworkReply::TimeoutError
            ? DeviceTransportError::Kind::timedOut
            : DeviceTransportError::Kind::connectionFailed;
        throw DeviceTransportError(kind, reply->errorString());
    }
    const QByteArray body = reply->readAll();
    if (status.toInt() < 200 || status.toInt() > 299) {
        throw DeviceTransportError(DeviceTransportError::Kind::badStatus,
            QStringLiteral("HTTP %1 from %2").arg(status.toInt()).arg(url.path()),
            DeviceHttpResponse::fromReply(
                status.toInt(), reply->header(QNetworkRequest::ContentTypeHeader).toByteArray(), body));
    }
    co_return body;
}

std::optional<QString> reportedDeviceId(const Json& reply)
{
    if (!reply.is_object()) {
        return std::nullopt;
    }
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
