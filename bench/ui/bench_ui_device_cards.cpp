// Device cards of 50 saved devices probing their devices: the longest stall of the UI
// thread's event loop while the list page shows them, offscreen.
//
// The devices answer from another thread on loopback: 20 as themselves, 10 with another
// id, 5 after 800 ms, 5 never (the connection stays open), and 10 addresses refuse the
// connection. Every card runs its probe loop with the product's timing (first request
// within 2 s, then every 2.5 to 5.5 s). A 1 ms precise timer on the UI thread measures
// the gaps between its ticks; the longest gap, less the timer's own millisecond, is the
// stall; the watch starts before the page is made, so building the cards counts too.
// The page is made anew for each of several rounds. Goal: under 50 ms (the line's
// reference is that budget).
#include "support/bench_report.h"
#include "support/event_loop.h"

#include "app/l10n/app_localizer.h"
#include "app/settings/preference_store.h"
#include "core/folders.h"
#include "core/outside_addresses.h"
#include "discovery/device_discovery_service.h"
#include "storage/database_worker.h"
#include "storage/wy_device_repository.h"
#include "ui/device_list/device_discovery_page.h"
#include "ui/device_list/device_grid.h"
#include "ui/device_list/logic/discovery_service_adapter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kRunMs = 15000;
constexpr double kBudgetMs = 50.0;
int g_round = 0;

enum class Answer { own, otherId, late, never };

// The devices' HTTP side, on a thread of its own.
class Responders : public QObject {
public:
    struct Device {
        QString id;
        Answer answer;
    };

    // Listens for each device; returns the ports (called on the responders' thread).
    QList<quint16> listen(const QList<Device>& devices)
    {
        QList<quint16> ports;
        for (const Device& d : devices) {
            auto* server = new QTcpServer(this);
            server->listen(QHostAddress::LocalHost, 0);
            m_devices.insert(server, d);
            connect(server, &QTcpServer::newConnection, this, [this, server] { accept(server); });
            ports.append(server->serverPort());
        }
        return ports;
    }

private:
    void accept(QTcpServer* server)
    {
        const Device device = m_devices.value(server);
        while (QTcpSocket* socket = server->nextPendingConnection()) {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::readyRead, socket, [socket, device] {
                const QByteArray request = socket->readAll();
                if (!request.contains("\r\n\r\n") || device.answer == Answer::never) {
                    return;
                }
                const QString id = device.answer == Answer::otherId ? device.id + QStringLiteral("-X") : device.id;
                const QByteArray body
                    = QStringLiteral(R"({"code":"200","data":{"client":{"deviceId":"%1"}}})").arg(id).toUtf8();
                const QByteArray reply = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                    + QByteArray::number(body.size()) + "\r\n\r\n" + body;
                const int delay = device.answer == Answer::late ? 800 : 0;
                QTimer::singleShot(delay, socket, [socket, reply] { socket->write(reply); });
            });
        }
    }

    QHash<QTcpServer*, Device> m_devices;
};

// Connectivity that never changes.
class NoConnectivityChanges : public ConnectivityWatcher {
public:
    static NoConnectivityChanges& instance()
    {
        static NoConnectivityChanges watcher;
        return watcher;
    }
    QCoro::Task<QList<ConnectivityKind>> checkConnectivity() override
    {
        co_return QList<ConnectivityKind> {ConnectivityKind::ethernet};
    }
};

quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// One round: the page is made, shows its 50 cards and probes for kRunMs; returns the
// longest stall.
double watchRound(const DeviceListPageDeps& deps)
{
    // The stall watch runs from before the page is made: building the 50 cards is part
    // of what the operator waits for.
    StallWatch watch;
    watch.start();

    // The page's constructor runs outside the event loop; its own time counts as a stall.
    QElapsedTimer created;
    created.start();
    auto page = std::make_unique<DeviceDiscoveryPage>(deps);
    page->resize(1280, 900);
    page->show();
    const double constructionMs = static_cast<double>(created.nsecsElapsed()) / 1e6;
    watch.add(constructionMs);
    while (page->grid()->cards().size() < 50) {
        spinEventLoop(1);
    }
    const double creationMs = static_cast<double>(created.nsecsElapsed()) / 1e6;
    const double longestWhileCreating = watch.longestMs();

    spinEventLoop(kRunMs);
    watch.stop();

    int available = 0;
    for (DeviceItem* card : page->grid()->cards()) {
        available += card->showsAvailable() ? 1 : 0;
    }
    std::printf(
        "ui_device_cards: round %d: page made in %.1f ms, 50 cards shown after %.1f ms (longest stall until then "
        "%.1f ms); %d of the 25 devices answering as themselves shown available after %d s; longest stall "
        "%.1f ms at %.0f ms\n",
        ++g_round, constructionMs, creationMs, longestWhileCreating, available, kRunMs / 1000, watch.longestMs(),
        watch.longestAtMs());

    page.reset();
    spinEventLoop(100);
    return watch.longestMs();
}

int runBench(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppLocalizer::instance().setLanguage(Language::en_US);
    QTemporaryDir dirs;
    AppFolders::setOverrides(dirs.path() + QStringLiteral("/Documents"), dirs.path() + QStringLiteral("/AppSupport"));
    OutsideAddresses addresses;
    addresses.deviceGatewayHost = QStringLiteral("127.0.0.1");
    addresses.deviceGatewayPort = closedPort();
    addresses.dnsSdGroup = QStringLiteral("127.0.0.1");
    addresses.platformBaseUrl = QStringLiteral("http://127.0.0.1:9");
    addresses.updateHost = QStringLiteral("http://127.0.0.1:9");
    OutsideAddresses::setCurrent(addresses);

    // 40 answering devices on the responders' thread, 10 refusing addresses.
    QList<Responders::Device> devices;
    for (int i = 0; i < 40; ++i) {
        const Answer answer = i < 20 ? Answer::own : i < 30 ? Answer::otherId : i < 35 ? Answer::late : Answer::never;
        devices.append({QStringLiteral("WY-BENCH-%1").arg(i, 2, 10, QLatin1Char('0')), answer});
    }
    QThread thread;
    auto* responders = new Responders;
    responders->moveToThread(&thread);
    thread.start();
    QList<quint16> ports;
    QMetaObject::invokeMethod(
        responders, [&] { ports = responders->listen(devices); }, Qt::BlockingQueuedConnection);

    for (int i = 0; i < 50; ++i) {
        const QString id = i < 40 ? devices[i].id : QStringLiteral("WY-BENCH-%1").arg(i);
        const quint16 port = i < 40 ? ports[i] : closedPort();
        WyDeviceRepository::SaveOptions options {QStringLiteral("127.0.0.1"), QStringLiteral("M4R"), port};
        runToEnd(WyDeviceRepository(DatabaseWorker::instance()).saveDevice(id, std::nullopt, id, true, true, options));
    }

    MemoryPreferenceStore store;
    store.setString(QStringLiteral("device_discovery.auto_discovery"), QStringLiteral("false"));
    store.setString(QStringLiteral("device_discovery.not_ask_start_scan"), QStringLiteral("true"));
    DeviceListPageDeps deps;
    // The saved devices only: the probes are what is measured.
    deps.makeDiscovery = [](const ScanSources&) -> std::shared_ptr<DeviceListDiscovery> {
        return std::make_shared<DiscoveryServiceAdapter>(std::make_unique<DeviceDiscoveryService>(
            DiscoverySources {}, NoConnectivityChanges::instance(), DatabaseWorker::instance()));
    };
    deps.preferences = &store;
    deps.context = std::make_shared<PageContext>(); // signed out

    std::vector<double> stalls;
    for (int round = 0; round < kMinRounds; ++round) {
        stalls.push_back(watchRound(deps));
    }
    printBudgetLine("ui_device_card_probes_50_stall", stalls, "ms", kBudgetMs, "<1.0");

    thread.quit();
    thread.wait();
    delete responders;
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarkMain("bench_ui_device_cards", [&] { return runBench(argc, argv); });
}
