/*
 * Probes the gateway address over HTTP at intervals and publishes the device that answers. start()
 * arms a single shot and a repeating timer, and both lead through onTick() to the runDiscovery()
 * coroutine. A run holds only a guarded pointer to the service, which may be destroyed while the
 * request is under way. The busy flag and the run counter together decide which run may start and
 * which may clear the flag.
 */
#include "discovery/http_connect.h"

#include "core/async/once_signal.h"
#include "core/json_read.h"
#include "core/log.h"
#include "core/outside_addresses.h"
#include "core/reply_guard.h"

#include <nlohmann/json.hpp>

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <memory>
#include <stdexcept>

namespace {

QUrl gatewayAttributeUrl()
{
    const OutsideAddresses addresses = OutsideAddresses::current();
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(addresses.deviceGatewayHost);
    url.setPort(addresses.deviceGatewayPort);
    url.setPath(QStringLiteral("/api/attribute"));
    return url;
}

// The device the reply names; JsonReadError when its id is missing or not text.
DiscoveredDevice deviceFromReply(const QByteArray& body)
{
    const Json json = parseJson(body);
    const JsonObjectReader client = JsonObjectReader(json, "reply").requireChild("data").requireChild("client");
    DiscoveredDevice device;
    device.id = client.requireString("deviceId");
    // A missing name falls back to the id, while a missing model stays unset.
    device.name = client.string("deviceName").value_or(device.id);
    device.model = client.string("model");
    return device;
}

} // namespace

HttpConnect::HttpConnect(QObject* parent)
    : HttpConnect(Options {}, parent)
{
}

HttpConnect::HttpConnect(Options options, QObject* parent)
    : DiscoveryService(parent)
    , m_options(options)
{
    m_timer.setSingleShot(false);
    connect(&m_timer, &QTimer::timeout, this, &HttpConnect::onTick);
}

QCoro::Task<> HttpConnect::start()
{
    QTimer::singleShot(m_options.firstRunDelay, this, &HttpConnect::onTick);
    // Started now, not after the first run: with the default options ticks come at 3, 8 and 16 s.
    m_timer.start(m_options.period);
    co_return;
}

QCoro::Task<> HttpConnect::stop()
{
    m_timer.stop();
    m_busy = false;
    co_return;
}

void HttpConnect::onTick()
{
    // The returned task is dropped and the coroutine runs on by itself, so it has to catch its own
    // exceptions.
    runDiscovery(QPointer<HttpConnect>(this));
}

QCoro::Task<> HttpConnect::runDiscovery(QPointer<HttpConnect> self)
{
    if (!self || self->m_busy) {
        co_return;
    }
    self->m_busy = true;
    const quint64 run = ++self->m_runs;
    try {
        // A client of its own for each probe: its connections close with it.
        // Both go later: the reply's end resumes this coroutine from inside its signal.
        std::unique_ptr<QNetworkAccessManager, LaterDeleter> manager(new QNetworkAccessManager);
        manager->setProxy(QNetworkProxy::NoProxy); // a device on the local network
        QNetworkRequest request(gatewayAttributeUrl());
        std::unique_ptr<QNetworkReply, LaterDeleter> reply(manager->get(request));
        ReplyGuard guard(reply.get(),
            ReplyLimits {inputlimits::kIdentityReplyBytes, self->m_options.timeout, QStringLiteral("the device")});
        try {
            co_await reply.get();
            const ReplyOutcome outcome = guard.outcome();
            if (!outcome.complete()) {
                throw std::runtime_error(outcome.text.toStdString());
            }
            // A complete reply with any other status publishes nothing and logs nothing.
            if (*outcome.status == 200) {
                const DiscoveredDevice device = deviceFromReply(guard.takeBody());
                if (self) {
                    self->publish({device});
                }
                traceLog(QStringLiteral("尝试直接通过http发现设备成功"));
            }
        } catch (const std::exception& e) {
            // Failures of the request or of the reply's content end here at trace level. The outer
            // handler takes what is thrown while the request is being set up.
            traceLog(QStringLiteral("尝试直接通过http发现设备失败: ") + QString::fromUtf8(e.what()));
        }
    } catch (const std::exception& e) {
        errorLog(QStringLiteral("HttpConnect._runDiscovery: ") + QString::fromUtf8(e.what()));
    }
    // stop() clears the flag while a run may still be waiting. If run 4 is waiting and a restart
    // begins run 5, run 4 finds m_runs at 5 and leaves the flag to run 5.
    if (self && self->m_runs == run) {
        self->m_busy = false;
    }
}
