/*
 * Turns the updates of a platform telemetry subscription into push messages on the message stream.
 * connect() replaces the current subscription, ties its signals to this object through a separate
 * listener object, and then subscribes. Each update passes through handleUpdate(), which tries the
 * known keys in a fixed order and logs an update in which it recognises nothing. disconnect()
 * drops the listener before it unsubscribes, so a deliberate close does not close the stream,
 * whereas a subscription that ends by itself does.
 */
#include "device/platform_websocket.h"

#include "core/log.h"
#include "core/secret_mask.h"
#include "device/device_call_error.h"
#include "device/push_frame_decoder.h"

#include <nlohmann/json.hpp>

using brenmor_client::TsValue;

// With a duplicate key the first entry wins. The pointer leads into this update's own data and is
// valid only while that data lives unchanged.
const QList<TsValue>* LatestValueUpdate::values(const QString& key) const
{
    for (const auto& [k, list] : data) {
        if (k == key) {
            return &list;
        }
    }
    return nullptr;
}

namespace {

// The last value of a key, when the update has one.
const TsValue* lastValue(const LatestValueUpdate& update, const QString& key)
{
    // A key that is absent and a key with an empty list give the same nullptr; constLast() must
    // not be called on an empty list.
    const QList<TsValue>* list = update.values(key);
    return list && !list->isEmpty() ? &list->constLast() : nullptr;
}

// A value decoded as a JSON object; nothing when it is absent, not JSON or no object.
std::optional<Json> objectOf(const TsValue& value)
{
    if (!value.value) {
        return std::nullopt;
    }
    const std::string text = value.value->toStdString();
    Json json = parseJsonOrDiscarded(text);
    if (!json.is_object()) {
        return std::nullopt;
    }
    return json;
}

QString valuesText(const QList<TsValue>& values)
{
    QStringList parts;
    for (const TsValue& v : values) {
        parts << v.toString();
    }
    return maskSecretsInText(QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']'));
}

} // namespace

PlatformWebsocket::PlatformWebsocket(
    QString deviceUuid, std::shared_ptr<WebSocketMessageStream> stream, std::shared_ptr<PlatformTelemetryLink> platform)
    : BaseWebsocket(std::move(stream))
    , m_deviceUuid(std::move(deviceUuid))
    , m_platform(std::move(platform))
{
    // Lets the update type travel through queued signal connections, which need it registered at
    // run time.
    qRegisterMetaType<LatestValueUpdate>();
}

PlatformWebsocket::~PlatformWebsocket()
{
    // The signal handlers capture this object, so they must be cut off before its members go.
    disconnect();
}

const QStringList& PlatformWebsocket::keys()
{
    static const QStringList list
        = {QStringLiteral("displacement"), QStringLiteral("wyChildId"), QStringLiteral("wyParentId"),
            QStringLiteral("cruiseMeasureState"), QStringLiteral("image"), QStringLiteral("Event")};
    return list;
}

QString PlatformWebsocket::statusOfRunState(const QString& word)
{
    static const QStringList words = {QStringLiteral("initializing"), QStringLiteral("measuring"),
        QStringLiteral("idle"), QStringLiteral("testing"), QStringLiteral("accuracyCalibration")};
    // The position in the list is the status sent on: "idle" is at index 2 and gives "2", while an
    // unlisted word gives -1 and so an empty string. Reordering the words changes the statuses.
    const qsizetype index = words.indexOf(word);
    return index < 0 ? QString() : QString::number(index);
}

QCoro::Task<> PlatformWebsocket::connect()
{
    // Both preconditions are tested before disconnect(), so a connect() refused here leaves an
    // existing subscription running.
    if (m_deviceUuid.isEmpty()) {
        throw DeviceCallError(QStringLiteral("PlatformWebsocket: deviceUuid is empty"));
    }
    if (!m_platform || !m_platform->authenticated()) {
        throw DeviceCallError(QStringLiteral("PlatformWebsocket: not authenticated"));
    }
    disconnect();
    std::unique_ptr<LatestValueSubscription> subscription
        = m_platform->createLatestValueSubscription(m_deviceUuid, keys());
    // Serves as the context object of the three connections below; deleting it cuts them all at
    // once, whatever the subscription does afterwards.
    auto listener = std::make_unique<QObject>();
    QObject::connect(subscription.get(), &LatestValueSubscription::update, listener.get(),
        [this](const LatestValueUpdate& update) { handleUpdate(update); });
    QObject::connect(
        subscription.get(), &LatestValueSubscription::failed, listener.get(), [this](const QString& error) {
            debugLog(QStringLiteral("PlatformWebsocket error: ") + error);
            m_stream->addError(error);
        });
    QObject::connect(
        subscription.get(), &LatestValueSubscription::finished, listener.get(), [this] { m_stream->close(); });
    m_unknownCount = 0;
    m_subscription = std::move(subscription);
    m_listener = std::move(listener);
    // The signals are connected and the members set before this call, so an update that arrives
    // during subscribe() is not missed. If it throws, both members are cleared and isOpen() is
    // false again.
    try {
        m_subscription->subscribe();
    } catch (...) {
        m_listener.reset();
        m_subscription.reset();
        throw;
    }
    co_return;
}

void PlatformWebsocket::disconnect()
{
    // Goes first because unsubscribe() ends the update stream: with the listener still there,
    // finished would close m_stream, which a later connect() goes on using.
    m_listener.reset();
    if (m_subscription) {
        // Moved to a local so that m_subscription is already null while unsubscribe() runs;
        // isOpen() then says false and a nested disconnect() does nothing.
        std::unique_ptr<LatestValueSubscription> closing = std::move(m_subscription);
        closing->unsubscribe();
    }
}

void PlatformWebsocket::handleUpdate(const LatestValueUpdate& update)
{
    // Both parts are required: an error code without a message is not treated as an error, and the
    // update is read as data.
    if (update.errorCode != 0 && update.errorMsg) {
        debugLog(QStringLiteral("PlatformWebsocket error-errorCode: %1").arg(update.errorCode));
        debugLog(QStringLiteral("PlatformWebsocket error-errorMsg: ") + *update.errorMsg);
        m_stream->addError(*update.errorMsg);
        return;
    }
    bool handled = false;

    // 1. Displacement of one target.
    if (const TsValue* displacement = lastValue(update, QStringLiteral("displacement"))) {
        if (std::optional<Json> record = objectOf(*displacement)) {
            // A readable record counts as handled even without a child id, so it gets only the
            // trace line below and not the unknown-message log.
            handled = true;
            const TsValue* child = lastValue(update, QStringLiteral("wyChildId"));
            if (child && child->value) {
                (*record)["targetId"] = child->value->toStdString();
                (*record)["ts"] = displacement->ts;
                // The parent id is sent on as text, but a missing one becomes the number 0: child
                // "7" without a parent gives targetId "7" and cameraId 0.
                const TsValue* parent = lastValue(update, QStringLiteral("wyParentId"));
                (*record)["cameraId"] = parent && parent->value ? Json(parent->value->toStdString()) : Json(0);
                Json telemetry = Json::object();
                telemetry["Displacements"] = Json::array({*record});
                m_stream->add(std::make_shared<DisplacementMessage>(JsonValue(telemetry)));
            } else {
                traceLog(QStringLiteral("接收到未知标靶的数据"));
            }
        }
    }

    // 2. Run state.
    if (const TsValue* state = lastValue(update, QStringLiteral("cruiseMeasureState")); state && state->value) {
        const QString status = statusOfRunState(*state->value);
        if (!status.isEmpty()) {
            m_stream->add(std::make_shared<DeviceStatusMessage>(status));
            handled = true;
        }
    }

    // 3. Picture.
    if (const TsValue* image = lastValue(update, QStringLiteral("image"))) {
        if (std::optional<Json> picture = objectOf(*image)) {
            (*picture)["ts"] = image->ts;
            // The picture is wrapped in the shape of a device frame so that parsePushFrame applies
            // the same checks to it as to a frame from the device.
            Json frame = Json::object();
            frame["Telemetry"] = Json {{"ImageData", *picture}};
            try {
                m_stream->add(parsePushFrame(std::move(frame)));
                // Set only after the message was added, so a refused picture can still end in the
                // unknown-message log.
                handled = true;
            } catch (const PushFrameError&) {
                // a picture of the wrong form adds nothing
            }
        }
    }

    // 4. Event.
    if (const TsValue* event = lastValue(update, QStringLiteral("Event"))) {
        if (std::optional<Json> object = objectOf(*event)) {
            // A null result leaves the decision to `handled`: an update with a good displacement
            // and an unreadable event is not logged as unknown.
            if (WebSocketMessagePtr message = EventMessage::parse(*object)) {
                m_stream->add(message);
                return;
            }
        }
    }
    if (handled) {
        return;
    }

    // 5. Nothing this channel knows.
    debugLog(QStringLiteral("PlatformWebsocket: 未知消息"));
    // The lines of one update share a number, which goes up once per update and restarts at 0 with
    // connect().
    for (const auto& [key, values] : update.data) {
        debugLog(QStringLiteral("id:%1,key:%2,value:%3").arg(m_unknownCount).arg(key, valuesText(values)));
    }
    ++m_unknownCount;
}
