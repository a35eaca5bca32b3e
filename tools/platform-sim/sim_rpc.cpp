// The platform's two-way RPC: the call envelope goes to the device, the device's reply
// comes back as the reply.
#include "platform_sim.h"

#include "core/input_limits.h"
#include "core/reply_guard.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <chrono>
#include <memory>

namespace platformsim {

namespace {

// What the platform answers when the device did not take the call in time: the status
// alone, no error body.
SimResponse offline()
{
    return SimResponse::empty(504);
}

} // namespace

void PlatformSim::setRpcForward(const QString& device, std::optional<QString> deviceBaseUrl)
{
    if (deviceBaseUrl) {
        m_rpcForwards.insert(device, *deviceBaseUrl);
    } else {
        m_rpcForwards.remove(device);
    }
}

void PlatformSim::addRpcEndpoints()
{
    endpoint(QStringLiteral("POST"), QStringLiteral("/api/rpc/twoway/{deviceId}"), [this](SimCall& call) {
        const QString id = call.request.params.value(QStringLiteral("deviceId"));
        const Json* device = call.store.findEntity(QStringLiteral("DEVICE"), id);
        if (!device) {
            return notFound();
        }
        const Json envelope = call.request.json();
        if (!envelope.is_object() || !envelope.value("method", Json()).is_string()) {
            return badRequest(QStringLiteral("the RPC request needs a method"));
        }
        QString target = m_rpcForwards.value(id);
        if (target.isEmpty()) {
            target = m_rpcForwards.value(detail::textOf(device->value("name", Json())));
        }
        if (target.isEmpty()) {
            return offline();
        }
        int timeoutMs = 10000;
        if (envelope.value("timeout", Json()).is_number_integer()) {
            timeoutMs = std::max(1, envelope["timeout"].get<int>());
        }
        if (!m_rpcNetwork) {
            m_rpcNetwork = new QNetworkAccessManager(this);
            m_rpcNetwork->setProxy(QNetworkProxy::NoProxy);
        }
        QNetworkAccessManager* network = m_rpcNetwork;
        const QByteArray body = call.request.body;
        const QUrl url(target + QStringLiteral("/api/rpc"));
        return SimResponse::later([network, body, url, timeoutMs](std::function<void(const SimResponse&)> reply) {
            QNetworkRequest request(url);
            request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
            QNetworkReply* forwarded = network->post(request, body);
            // The call's time-out bounds the device's whole reply, and its size is bounded
            // as the client bounds a device reply that may carry a picture.
            auto guard = std::make_shared<ReplyGuard>(forwarded,
                ReplyLimits {inputlimits::kDevicePictureReplyBytes, std::chrono::milliseconds(timeoutMs),
                    QStringLiteral("the device")});
            QObject::connect(forwarded, &QNetworkReply::finished, forwarded, [forwarded, reply, guard] {
                forwarded->deleteLater();
                const ReplyOutcome outcome = guard->outcome();
                if (!outcome.complete() || *outcome.status < 200 || *outcome.status > 299) {
                    reply(offline());
                    return;
                }
                SimResponse answer;
                answer.headers.append(qMakePair(
                    QByteArray("Content-Type"), forwarded->header(QNetworkRequest::ContentTypeHeader).toByteArray()));
                answer.body = guard->takeBody();
                reply(answer);
            });
        });
    });
}

} // namespace platformsim
