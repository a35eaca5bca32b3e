/*
 * Lets discovery tests drive sources by hand and compare what ends up in the database. The fixture
 * saves the process-wide outside addresses, swaps in loopback ones for the test, then closes the
 * databases and puts the saved addresses back. Its SQL helpers run their work on the same
 * DatabaseWorker instance that the tests hand to the service, and block through runTask until the
 * result is there. Saved rows come back as plain values that GoogleTest can compare and print.
 */
#pragma once

// Shared pieces of the discovery service tests: a scripted source, the saved rows
// read straight from "main.db", and a fixture with fresh folders and every outside
// address on loopback.

#include "core/log.h"
#include "core/outside_addresses.h"
#include "discovery/discovery_service.h"
#include "storage/database_worker.h"
#include "storage/device_database.h"
#include "storage/sqlite_database.h"
#include "support/coro_test.h"
#include "support/log_lines.h"
#include "support/temp_app_dirs.h"

#include <gtest/gtest.h>

#include <QHostAddress>
#include <QMap>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <stdexcept>

using testsupport::logged;
using testsupport::logLines;

// GoogleTest finds this overload through the argument's namespace, so it has to stay in the global
// one, next to QString.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

// A discovery source that publishes what the test hands it and notes its calls in
// a shared event list ("dns.start", "gateway.stop", ...).
class ScriptedSource : public DiscoveryService {
public:
    ScriptedSource(QString name, QStringList* events)
        : m_name(std::move(name))
        , m_events(events)
    {
    }

    bool failStart = false;
    bool started = false;

    QCoro::Task<> start() override
    {
        m_events->append(m_name + QStringLiteral(".start"));
        // The start is already noted and started stays false. As this is a coroutine, the
        // exception is kept in the returned task and reaches whoever awaits it.
        if (failStart) {
            throw std::runtime_error("no network interface to search on");
        }
        started = true;
        co_return;
    }

    QCoro::Task<> stop() override
    {
        m_events->append(m_name + QStringLiteral(".stop"));
        started = false;
        co_return;
    }

    void dispose() override
    {
        // Noted before the base class disposes, so the event comes ahead of anything that call
        // triggers.
        m_events->append(m_name + QStringLiteral(".dispose"));
        DiscoveryService::dispose();
    }

    // Does not look at started, so a test can also publish before a start or after a stop.
    void report(const QList<DiscoveredDevice>& batch) { publish(batch); }

private:
    QString m_name;
    // Not owned: the list must outlive the source. Sources sharing one list show the order of
    // calls between them.
    QStringList* m_events;
};

// One row of the table `devices` as stored.
struct SavedRow {
    QString name;
    // In the optional fields nullopt stands for SQL NULL, which keeps a missing value apart from
    // an empty string or 0.
    std::optional<QString> ipAddress;
    std::optional<qint64> port;
    std::optional<QString> model; // attributes.model
    std::optional<QString> entityUuid;
    std::optional<qint64> pinTime;
    qint64 lastSeen = 0;

    // Compares lastSeen too, so a test that cannot know the time copies it from the row it has
    // read.
    bool operator==(const SavedRow&) const = default;
};

// Leaves out pinTime and lastSeen, although operator== compares them.
inline void PrintTo(const SavedRow& r, std::ostream* os)
{
    auto text = [](const std::optional<QString>& v) { return v ? '"' + v->toStdString() + '"' : std::string("none"); };
    *os << "{name \"" << r.name.toStdString() << "\", ip " << text(r.ipAddress) << ", port "
        << (r.port ? std::to_string(*r.port) : "none") << ", model " << text(r.model) << ", entity "
        << text(r.entityUuid) << "}";
}

class DiscoveryDbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clearLogs();
        // Must be taken before setCurrent below, as TearDown restores from it.
        m_saved = OutsideAddresses::current();
        OutsideAddresses loopback = m_saved;
        loopback.deviceGatewayHost = QStringLiteral("127.0.0.1");
        loopback.deviceGatewayPort = 9999;
        loopback.dnsSdGroup = QStringLiteral("127.0.0.1");
        loopback.platformBaseUrl = QStringLiteral("http://127.0.0.1:9");
        loopback.updateHost = QStringLiteral("http://127.0.0.1:9");
        OutsideAddresses::setCurrent(loopback);
    }

    void TearDown() override
    {
        // Nothing a test started may reach past loopback.
        const OutsideAddresses now = OutsideAddresses::current();
        EXPECT_TRUE(QHostAddress(now.deviceGatewayHost).isLoopback());
        EXPECT_TRUE(QHostAddress(now.dnsSdGroup).isLoopback());
        EXPECT_TRUE(QHostAddress(QUrl(now.platformBaseUrl).host()).isLoopback());
        // The databases are closed while dirs still exists, since fixture members are destroyed
        // only after TearDown.
        testsupport::runTask(DatabaseWorker::instance().closeAllDatabases());
        OutsideAddresses::setCurrent(m_saved);
        clearLogs();
    }

    // Runs SQL on "main.db" (on the database worker).
    static void exec(const QString& sql)
    {
        // The job captures its own copy of this string, so the c_str() pointer is valid while the
        // worker runs it.
        const std::string text = sql.toStdString();
        testsupport::runTask(
            DeviceDatabase(DatabaseWorker::instance()).run([text](SqliteDatabase& db) { db.exec(text.c_str()); }));
    }

    // The saved rows by id.
    static QMap<QString, SavedRow> rows()
    {
        return testsupport::runTask(DeviceDatabase(DatabaseWorker::instance()).run([](SqliteDatabase& db) {
            QMap<QString, SavedRow> out;
            SqliteStatement st
                = db.prepare("SELECT device_id, name, ip_address, port, json_extract(attributes, '$.model'), "
                             "entity_uuid, pin_time, last_seen_time FROM devices");
            // Column numbers follow the SELECT list, from 0 for device_id to 7 for last_seen_time;
            // a change there must be matched here. json_extract yields NULL when the attributes
            // hold no model.
            while (st.step()) {
                SavedRow r;
                r.name = st.text(1);
                r.ipAddress = st.optText(2);
                // NULL is tested first so that a missing port does not turn into a number.
                r.port = st.isNull(3) ? std::nullopt : std::optional<qint64>(st.int64(3));
                r.model = st.optText(4);
                r.entityUuid = st.optText(5);
                r.pinTime = st.isNull(6) ? std::nullopt : std::optional<qint64>(st.int64(6));
                r.lastSeen = st.int64(7);
                out.insert(st.text(0), r);
            }
            return out;
        }));
    }

    // Waits for the jobs queued on the database worker so far.
    static void drainDatabase()
    {
        // The first spin lets pending events queue their jobs, the empty job then finishes behind
        // them, and the last spin delivers what they sent back.
        testsupport::spinEventLoop();
        testsupport::runTask(DatabaseWorker::instance().run([](DatabaseRegistry&) {}));
        testsupport::spinEventLoop();
    }

    testsupport::TempAppDirs dirs;

private:
    OutsideAddresses m_saved;
};

// Sets only the id and the name; the other fields keep their defaults, as for a source that
// learned nothing more.
inline DiscoveredDevice found(const QString& id, std::optional<QString> name = std::nullopt)
{
    DiscoveredDevice d;
    d.id = id;
    d.name = std::move(name);
    return d;
}

// Keeps order and duplicates, so a test can compare against an exact list.
inline QStringList idsOf(const QList<DiscoveredDevice>& list)
{
    QStringList out;
    for (const DiscoveredDevice& d : list) {
        out << d.id;
    }
    return out;
}
