/*
 * Adapts the platform login service to the two link interfaces the device code uses. The telemetry
 * link builds one subscription per request, and that subscription turns the platform subscriber's
 * updates, errors and closing into its own signals. The service is borrowed through guarded
 * pointers, so once it is destroyed the links read as signed out.
 */
#include "device/tb_platform_links.h"

#include "device/thingsboard_platform_link.h"
#include "platform/entity_id.h"
#include "platform/tb_client_service.h"
#include "platform/telemetry_websocket_service.h"
#include "platform/thingsboard_client.h"

#include <QPointer>

namespace {

using brenmor_client::TbClientService;
using brenmor_client::TelemetrySubscriber;

// A latest-value subscription over a subscriber of the platform's telemetry socket.
class SubscriberSubscription : public LatestValueSubscription {
public:
    explicit SubscriberSubscription(std::shared_ptr<TelemetrySubscriber> subscriber)
        : m_subscriber(std::move(subscriber))
    {
        // Passing this as the context ends the connection when this object is destroyed, so the
        // lambda cannot run on a dead object.
        QObject::connect(m_subscriber.get(), &TelemetrySubscriber::dataStream, this,
            [this](const brenmor_client::SubscriptionUpdate& update) {
                LatestValueUpdate out;
                for (const auto& [key, values] : update.data) {
                    out.data.append({key, QList<brenmor_client::TsValue>(values.begin(), values.end())});
                }
                // An update without an error code is passed on with code 0.
                out.errorCode = update.errorCode.value_or(0);
                out.errorMsg = update.errorMsg;
                emit this->update(out);
            });
        QObject::connect(m_subscriber.get(), &TelemetrySubscriber::dataStreamError, this,
            [this](const QString& error) { emit failed(error); });
        QObject::connect(m_subscriber.get(), &TelemetrySubscriber::streamsClosed, this, [this] { emit finished(); });
    }

    // An open subscriber is disconnected before unsubscribe(), so nothing that call emits reaches
    // this object while it is being destroyed. A closed one is just released.
    ~SubscriberSubscription() override
    {
        if (!m_subscriber->isClosed()) {
            QObject::disconnect(m_subscriber.get(), nullptr, this, nullptr);
            m_subscriber->unsubscribe();
        }
    }

    void subscribe() override { m_subscriber->subscribe(); }
    void unsubscribe() override { m_subscriber->unsubscribe(); }

private:
    std::shared_ptr<TelemetrySubscriber> m_subscriber;
};

class ServiceTelemetryLink : public PlatformTelemetryLink {
public:
    explicit ServiceTelemetryLink(TbClientService& service)
        : m_service(&service)
    {
    }

    bool authenticated() const override { return m_service && m_service->authenticated(); }

    std::unique_ptr<LatestValueSubscription> createLatestValueSubscription(
        QString deviceEntityId, QStringList keys) override
    {
        // Creating a subscription without the service fails loudly, while authenticated() merely
        // answers false.
        if (!m_service) {
            throw std::runtime_error("The platform login service is gone");
        }
        auto subscriber = TelemetrySubscriber::createEntityAttributesSubscription(QStringLiteral("LATEST_TELEMETRY"),
            brenmor_client::DeviceId(deviceEntityId), keys, m_service->client().getTelemetryService());
        return std::make_unique<SubscriberSubscription>(std::move(subscriber));
    }

private:
    QPointer<TbClientService> m_service;
};

} // namespace

std::shared_ptr<DevicePlatformLink> makeDevicePlatformLink(TbClientService& service)
{
    // The lambda may outlive the service, so it holds a guarded pointer instead of the reference.
    QPointer<TbClientService> guarded(&service);
    return std::make_shared<ThingsboardPlatformLink>(
        service.client(), [guarded] { return guarded && guarded->authenticated(); });
}

std::shared_ptr<PlatformTelemetryLink> makePlatformTelemetryLink(TbClientService& service)
{
    return std::make_shared<ServiceTelemetryLink>(service);
}
