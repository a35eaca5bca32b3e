/*
 * Polls a device over HTTP and reports whether the reply carries the expected id. start() raises
 * the generation and launches loop(), which alternates pause() and probeOnce() and emits the
 * result of each request. The state sits in Shared, held by the probe and by its running
 * coroutines, so a loop can wind down after the probe is gone. Nothing here locks that state, so
 * it belongs to one thread.
 */
#include "ui/device_list/logic/reachability_probe.h"

#include "core/async/once_signal.h"
#include "core/json.h"
#include "core/outside_addresses.h"
#include "core/reply_guard.h"

#include <QCoroNetworkReply>
#include <QCoroSignal>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>

#include <nlohmann/json.hpp>

struct ReachabilityProbe::Shared {
    std::shared_ptr<QNetworkAccessManager> network;
    Timing timing;
    int generation = 0;
    // A count and not a flag: after a restart the old loop may still wait for its reply while the
    // new one runs, which makes it 2.
    int looping = 0;
    // Wakes the current loop's pause, if it pauses: when the pause is over, or early
    // when its generation ends.
    std::shared_ptr<OnceSignal> waker;

    void endGeneration()
    {
        ++generation;
        // The generation is raised and the waker taken out before firing, so a pause resumed by
        // fire() already sees that it is outdated.
        if (std::shared_ptr<OnceSignal> w = std::exchange(waker, nullptr)) {
            w->fire();
        }
    }
};

QUrl probeUrl(const DiscoveredDevice& device)
{
    const OutsideAddresses addresses = OutsideAddresses::current();
    // Address and port are filled in separately: a device with an address but no port gets the
    // gateway's port.
    const QString host = device.ipAddress.value_or(addresses.deviceGatewayHost);
    const int port = device.port.value_or(addresses.deviceGatewayPort);
    return QUrl(QStringLiteral("http://%1:%2/api/attribute").arg(host).arg(port));
}

bool isOwnIdentityReply(const QByteArray& body, const QString& deviceId)
{
    const Json json = parseJsonOrDiscarded(body);
    if (json.is_discarded() || !json.is_object()) {
        return false;
    }
    const auto data = json.find("data");
    if (data == json.end() || !data->is_object()) {
        return false;
    }
    const auto client = data->find("client");
    if (client == data->end() || !client->is_object()) {
        return false;
    }
    const auto id = client->find("deviceId");
    // get<std::string>() throws on another type, so is_string() has to come first; a numeric
    // deviceId counts as a mismatch.
    return id != client->end() && id->is_string() && QString::fromStdString(id->get<std::string>()) == deviceId;
}

std::shared_ptr<QNetworkAccessManager> makeProbeNetwork()
{
    auto network = std::make_shared<QNetworkAccessManager>();
    // A device on the local network: never through a proxy.
    network->setProxy(QNetworkProxy::NoProxy);
    // A followed redirect would let another host answer for the device. Here it stays a 3xx reply,
    // which probeOnce() turns down.
    network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    return network;
}

ReachabilityProbe::ReachabilityProbe(std::shared_ptr<QNetworkAccessManager> network, Timing timing, QObject* parent)
    : QObject(parent)
    , m_shared(std::make_shared<Shared>())
{
    m_shared->network = std::move(network);
    m_shared->timing = timing;
}

ReachabilityProbe::~ReachabilityProbe()
{
    m_shared->endGeneration();
}

int ReachabilityProbe::generation() const
{
    return m_shared->generation;
}

bool ReachabilityProbe::isLooping() const
{
    return m_shared->looping > 0;
}

void ReachabilityProbe::start(const QUrl& url, const QString& deviceId)
{
    m_shared->endGeneration();
    // The new loop gets the number raised just above. Its task may be dropped: a QCoro task starts
    // at once and runs on without its Task object.
    loop(QPointer<ReachabilityProbe>(this), m_shared, m_shared->generation, url, deviceId);
}

void ReachabilityProbe::stop()
{
    m_shared->endGeneration();
}

// Waits ms milliseconds and returns whether the generation is still current. The timer and
// endGeneration() fire the same signal, so a stop cuts the wait short and gives false.
QCoro::Task<bool> ReachabilityProbe::pause(std::shared_ptr<Shared> shared, int generation, int ms)
{
    if (shared->generation != generation) {
        co_return false;
    }
    // Freed through deleteLater() because this coroutine may be resumed from inside the object's
    // own fire().
    std::shared_ptr<OnceSignal> waker(new OnceSignal, [](OnceSignal* o) { o->deleteLater(); });
    shared->waker = waker;
    QTimer timer;
    timer.setSingleShot(true);
    OnceSignal* w = waker.get();
    QObject::connect(&timer, &QTimer::timeout, w, [w] { w->fire(); });
    timer.start(ms);
    QCoro::Task<int> waiting = w->wait();
    co_await std::move(waiting);
    // After an early wake a newer loop may have put its own waker here; clearing that one would
    // leave its pause impossible to cut short.
    if (shared->waker == waker) {
        shared->waker.reset();
    }
    co_return shared->generation == generation;
}

QCoro::Task<bool> ReachabilityProbe::probeOnce(
    std::shared_ptr<QNetworkAccessManager> network, QUrl url, QString deviceId, int timeoutMs)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Qt forbids deleting a reply directly in a slot of its finished signal, and that signal may
    // be what resumes this coroutine.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(
        network->get(request), [](QNetworkReply* r) { r->deleteLater(); });
    ReplyGuard guard(reply.get(),
        ReplyLimits {
            inputlimits::kIdentityReplyBytes, std::chrono::milliseconds(timeoutMs), QStringLiteral("the device")});
    co_await qCoro(reply.get()).waitForFinished();
    const ReplyOutcome outcome = guard.outcome();
    if (!outcome.complete() || reply->error() != QNetworkReply::NoError) {
        co_return false;
    }
    if (*outcome.status < 200 || *outcome.status > 299) {
        co_return false;
    }
    co_return isOwnIdentityReply(guard.takeBody(), deviceId);
}

QCoro::Task<> ReachabilityProbe::loop(
    QPointer<ReachabilityProbe> self, std::shared_ptr<Shared> shared, int generation, QUrl url, QString deviceId)
{
    ++shared->looping;
    QRandomGenerator random(QRandomGenerator::global()->generate());
    const Timing timing = shared->timing;
    // bounded() excludes its argument, so the + 1 lets the maximum itself occur: 1999 gives 0 to
    // 1999 ms.
    QCoro::Task<bool> firstWait
        = pause(shared, generation, static_cast<int>(random.bounded(timing.firstWaitMaxMs + 1)));
    bool current = co_await std::move(firstWait);
    std::shared_ptr<QNetworkAccessManager> network = shared->network;
    while (current && self) {
        QCoro::Task<bool> probe = probeOnce(network, url, deviceId, timing.requestTimeoutMs);
        const bool reachable = co_await std::move(probe);
        // The probe may have been stopped, restarted or destroyed during the request; checking
        // before the emit keeps a late reply from being reported for another device.
        if (!self || shared->generation != generation) {
            break;
        }
        emit self->probed(reachable);
        // With the defaults this is 2500 to 5499 ms, counted from the end of the last request. If
        // a slot just stopped or restarted the probe, pause() returns false without waiting.
        const int ms = timing.pauseMs + static_cast<int>(random.bounded(timing.pauseJitterMs + 1));
        QCoro::Task<bool> next = pause(shared, generation, ms);
        current = co_await std::move(next);
    }
    --shared->looping;
}
