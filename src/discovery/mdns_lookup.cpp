/*
 * Browses for devices by DNS-SD at intervals, resolves each one to an address, port and TXT data,
 * and publishes what it found as one batch. start() opens a querier and arms the timers; each tick
 * goes through runDiscovery() to discover(), which calls askDeviceId() over HTTP when the TXT data
 * has no id. A run shares ownership of the querier and the batch, so it can finish after stop() or
 * after the service is gone. The busy flag keeps runs from overlapping.
 */
#include "discovery/mdns_lookup.h"

#include "core/async/once_signal.h"
#include "core/json.h"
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

#include <stdexcept>

MdnsLookup::MdnsLookup(QObject* parent)
    : MdnsLookup(Options {}, parent)
{
}

MdnsLookup::MdnsLookup(Options options, QObject* parent)
    : DiscoveryService(parent)
    , m_options(options)
{
    m_timer.setSingleShot(false);
    connect(&m_timer, &QTimer::timeout, this, &MdnsLookup::onTick);
}

MdnsLookup::~MdnsLookup()
{
    // A run still waiting holds its own reference to the querier, so dropping m_client would not
    // end its lookups; stopping the querier does.
    if (m_client) {
        m_client->stop();
    }
}

QCoro::Task<> MdnsLookup::start()
{
    const OutsideAddresses addresses = OutsideAddresses::current();
    const QHostAddress destination(addresses.dnsSdGroup);
    // The constructor only parses address text and does no name lookup, so a host name gives a
    // null address and is refused here.
    if (destination.isNull() || destination.protocol() != QAbstractSocket::IPv4Protocol) {
        throw std::runtime_error("the DNS-SD address is not an IPv4 address: " + addresses.dnsSdGroup.toStdString());
    }
    DnsSdQuerier::Options options;
    options.destination = destination;
    options.port = addresses.dnsSdPort;
    options.window = m_options.answerWindow;
    options.allowLoopbackInterfaces = m_options.allowLoopbackInterfaces;
    auto client = std::make_shared<DnsSdQuerier>(options);
    // This can throw, so it comes before the old querier is stopped: a failed restart leaves the
    // earlier search running.
    client->start();

    if (m_client) {
        m_client->stop();
    }
    m_client = std::move(client);
    QTimer::singleShot(m_options.firstRunDelay, this, &MdnsLookup::onTick);
    m_timer.start(m_options.period);
    co_return;
}

QCoro::Task<> MdnsLookup::stop()
{
    m_timer.stop();
    if (m_client) {
        // Open lookups end early and later ones return nothing, so a run in progress winds down by
        // itself and clears the busy flag.
        m_client->stop();
        m_client.reset();
    }
    co_return;
}

void MdnsLookup::onTick()
{
    runDiscovery(QPointer<MdnsLookup>(this));
}

QCoro::Task<> MdnsLookup::runDiscovery(QPointer<MdnsLookup> self)
{
    // A missing client means the service is stopped; this also covers the delayed first tick,
    // which stop() does not cancel.
    if (!self || self->m_busy || !self->m_client) {
        co_return;
    }
    self->m_busy = true;
    // stop() may reset m_client during the run, so the run keeps its own reference. Copying the
    // time-out as well means discover() needs nothing from the service.
    const std::shared_ptr<DnsSdQuerier> client = self->m_client;
    const std::chrono::milliseconds httpTimeout = self->m_options.httpTimeout;
    auto batch = std::make_shared<QList<DiscoveredDevice>>();
    try {
        traceLog(QStringLiteral("开始mDNS发现"));
        try {
            co_await discover(client, httpTimeout, batch);
        } catch (const std::exception& e) {
            debugLog(QStringLiteral("mDNS discovery error: ") + QString::fromUtf8(e.what()));
        }
        // discover() appends as it goes, so devices found before an exception are still published.
        // The service may have gone during the wait, hence the check.
        if (self && !batch->isEmpty()) {
            self->publish(*batch);
        }
    } catch (const std::exception& e) {
        errorLog(QStringLiteral("MdnsLookup._runDiscovery: ") + QString::fromUtf8(e.what()));
    }
    if (self) {
        // No run number is needed, because stop() leaves this flag alone and only one run at a
        // time can hold it.
        self->m_busy = false;
    }
}

QCoro::Task<> MdnsLookup::discover(std::shared_ptr<DnsSdQuerier> client, std::chrono::milliseconds httpTimeout,
    std::shared_ptr<QList<DiscoveredDevice>> batch)
{
    // The lookups run one after another. With a 1 s window and nothing cached, one device takes
    // about 4 s for PTR, SRV, A and TXT. If the PTR reply brings the other records along, they
    // come from the cache and the total is about 1 s.
    const QList<DnsRecord> pointers = co_await client->lookup(DnsName::fromText(kServiceType), DnsType::PTR);
    for (const DnsRecord& pointer : pointers) {
        // A record's type number and the kind of data it holds are separate fields, so the data is
        // checked before use, here and in the loops below.
        if (!pointer.ptr()) {
            continue;
        }
        const DnsName instance = pointer.ptr()->target;
        const QList<DnsRecord> services = co_await client->lookup(instance, DnsType::SRV);
        for (const DnsRecord& service : services) {
            if (!service.srv()) {
                continue;
            }
            const int port = service.srv()->port;
            // The SRV record leads to a host name and port. The address belongs to that host,
            // while the TXT data below belongs to the service instance.
            const QList<DnsRecord> addresses = co_await client->lookup(service.srv()->target, DnsType::A);
            for (const DnsRecord& address : addresses) {
                if (!address.a()) {
                    continue;
                }
                const QString ip = dnsAddressText(address.a()->address);
                // Asked again for each address, though normally answered from the cache after the
                // first. One service with two addresses and one TXT record gives two entries with
                // the same id; without a TXT record it gives none.
                const QList<DnsRecord> texts = co_await client->lookup(instance, DnsType::TXT);
                for (const DnsRecord& text : texts) {
                    if (!text.txt()) {
                        continue;
                    }
                    const DeviceTxt txt = readDeviceTxt(txtRecordText(text.txt()->strings));
                    traceLog(QStringLiteral("mdns发现设备,deviceId:") + txt.deviceId + QStringLiteral(",deviceModel:")
                        + txt.model.value_or(QString()) + QStringLiteral(",path:") + txt.path
                        + QStringLiteral(",deviceName:") + txt.name + QStringLiteral(",ip:") + ip);
                    QString id = txt.deviceId;
                    if (id.isEmpty()) {
                        try {
                            const std::optional<QString> asked = co_await askDeviceId(ip, port, httpTimeout);
                            id = asked.value_or(QString());
                        } catch (const std::exception& e) {
                            // Caught here so that one device that does not answer is skipped
                            // without ending the search for the others.
                            traceLog(QStringLiteral("mdns HTTP fallback 失败: ") + QString::fromUtf8(e.what()));
                        }
                    }
                    if (!id.isEmpty()) {
                        DiscoveredDevice device;
                        device.id = id;
                        device.name = txt.name;
                        device.ipAddress = ip;
                        device.port = port;
                        device.model = txt.model;
                        batch->append(device);
                    }
                }
            }
        }
    }
}

// Returns nothing when the device answers without giving an id, and throws when the request fails
// or the id is not text. The address is taken by value so that it lives in the coroutine frame
// across the wait.
QCoro::Task<std::optional<QString>> MdnsLookup::askDeviceId(
    QString address, int port, std::chrono::milliseconds timeout)
{
    // One manager per question: its connections close with it. Both go later: the
    // reply's end resumes this coroutine from inside the reply's own signal.
    std::unique_ptr<QNetworkAccessManager, LaterDeleter> manager(new QNetworkAccessManager);
    manager->setProxy(QNetworkProxy::NoProxy); // a device on the local network, never through a proxy
    QNetworkRequest request(QUrl(QStringLiteral("http://%1:%2/api/attribute").arg(address).arg(port)));
    std::unique_ptr<QNetworkReply, LaterDeleter> reply(manager->get(request));
    ReplyGuard guard(
        reply.get(), ReplyLimits {inputlimits::kIdentityReplyBytes, timeout, QStringLiteral("the device")});
    co_await reply.get();

    const ReplyOutcome outcome = guard.outcome();
    if (!outcome.complete()) {
        throw std::runtime_error(outcome.text.toStdString());
    }
    if (*outcome.status != 200) {
        co_return std::nullopt;
    }
    const Json body = parseJson(guard.takeBody());
    if (!body.is_object()) {
        co_return std::nullopt;
    }
    // Walks down data.client.deviceId, checking each level.
    // {"data":{"client":{"deviceId":"A1B2"}}} gives A1B2, {"data":{}} gives nothing, and a
    // deviceId of 42 throws.
    const auto data = body.find("data");
    if (data == body.end() || !data->is_object()) {
        co_return std::nullopt;
    }
    const auto clientInfo = data->find("client");
    if (clientInfo == data->end() || !clientInfo->is_object()) {
        co_return std::nullopt;
    }
    const auto id = clientInfo->find("deviceId");
    if (id == clientInfo->end() || id->is_null()) {
        co_return std::nullopt;
    }
    if (!id->is_string()) {
        throw std::runtime_error("data.client.deviceId is not text");
    }
    // An empty text is returned as it is; discover() treats it like a missing id and drops the
    // device.
    co_return toQString(id->get<std::string>());
}
