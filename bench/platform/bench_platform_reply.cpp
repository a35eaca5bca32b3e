// The memory that reading one 60 MiB platform reply costs the client, against a budget
// of four times the reply's size. The replies are those a hostile or broken platform
// can send under the reply-size cap: 60 MiB of empty objects as the list of every kind
// of reader (the attribute and time-series reads, an entity, relations, the project,
// alarm and firmware pages, the work-order and inbox pages), which must fail at once
// with a clear error; as many empty objects as the value cap lets through, which are
// parsed and then refused by the reader; one text of 60 MiB, refused before the parse;
// and 60 MiB of texts that a reader takes (many, or a few as long as a reply's text may
// be, as attributes; a page of projects), which must be read whole.
//
// Each read is a fresh client process of its own (the Release build of the platform
// library the client runs) against the simulated platform of the driver: it notes its
// resident memory, resets its peak (VmHWM), reads through the real services, and
// prints the growth of its peak over the memory it held before. A round's measure is
// the largest growth among the readers.
//
//   bench_platform_reply                           the driver: prints the bench line
//   bench_platform_reply --round URL TOKEN REFRESH KIND
//                                                  one read: prints "growth-kib N ..."
#include "support/bench_report.h"
#include "support/event_loop.h"
#include "support/proc_status.h"

#include "core/input_limits.h"
#include "platform/asset_service.h"
#include "platform/attribute_service.h"
#include "platform/entity_query_service.h"
#include "platform/entity_relation_service.h"
#include "platform/ota_package_service.h"
#include "platform/project_info.h"
#include "platform/secret_store.h"
#include "platform/thingsboard_client.h"
#include "platform/token_storage.h"
#include "platform/ums_message_service.h"
#include "platform/workorder_service.h"
#include "platform_sim.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace brenmor_client;

namespace {

constexpr qint64 kReplyBytes = 60LL * 1024 * 1024;

const QString kProject = QStringLiteral("a1000000-0000-4000-8000-000000000001");
const QString kProfile = QStringLiteral("7b000000-0000-4000-8000-000000000001");

// ---- the replies ---------------------------------------------------------------------

// `prefix`, then items made by `item(i)` joined by commas until the text reaches
// kReplyBytes, then `suffix`.
QByteArray filled(const QByteArray& prefix, const std::function<QByteArray(int)>& item, const QByteArray& suffix)
{
    QByteArray out;
    out.reserve(kReplyBytes + 1024);
    out += prefix;
    for (int i = 0; out.size() + suffix.size() < kReplyBytes; ++i) {
        if (i > 0) {
            out += ',';
        }
        out += item(i);
    }
    out += suffix;
    return out;
}

QByteArray emptyObjects(const QByteArray& prefix, const QByteArray& suffix)
{
    return filled(
        prefix, [](int) { return QByteArrayLiteral("{}"); }, suffix);
}

// A text of `bytes` letters, different for each `i`.
QByteArray letters(int i, int bytes)
{
    QByteArray text(bytes, 'a' + char(i % 26));
    text.replace(0, 8, QByteArray::number(10000000 + i));
    return text;
}

// As many empty objects as a reply may hold values, with texts of 60 KB at the end
// filling the reply up to kReplyBytes: the largest parse the value cap lets through.
QByteArray objectsAtTheCap()
{
    QByteArray out = "[";
    out.reserve(kReplyBytes + 1024);
    const int texts = 1000;
    const int textBytes = int((kReplyBytes - 3 * (inputlimits::kPlatformReplyValues - texts)) / texts) - 4;
    for (std::int64_t i = 0; i < inputlimits::kPlatformReplyValues - 1 - texts; ++i) {
        out += "{},";
    }
    for (int i = 0; i < texts; ++i) {
        out += (i > 0 ? ",\"" : "\"") + letters(i, textBytes) + '"';
    }
    return out + "]";
}

// One attribute holding one text as large as the reply.
QByteArray oneLargeText()
{
    return R"([{"key":"note","value":")" + letters(0, int(kReplyBytes) - 64) + R"(","lastUpdateTs":1}])";
}

// Attributes holding texts just under the longest a reply may hold.
QByteArray textsAtTheCap()
{
    const int textBytes = int(inputlimits::kPlatformReplyTextBytes) - 1024;
    const int count = int(kReplyBytes / textBytes);
    QByteArray out = "[";
    for (int i = 0; i < count; ++i) {
        out += (i > 0 ? "," : "");
        out += R"({"key":"note)" + QByteArray::number(i) + R"(","value":")" + letters(i, textBytes)
            + R"(","lastUpdateTs":1})";
    }
    out += R"(,{"key":"rest","value":")" + letters(count, int(kReplyBytes - out.size()) - 64)
        + R"(","lastUpdateTs":1})";
    return out + "]";
}

QByteArray largeAttributes()
{
    const int count = inputlimits::kPlatformAttributeEntries;
    const int textBytes = int(kReplyBytes / count) - 64;
    QByteArray out = "[";
    for (int i = 0; i < count; ++i) {
        out += (i > 0 ? "," : "");
        out += R"({"key":"note)" + QByteArray::number(i) + R"(","value":")" + letters(i, textBytes)
            + R"(","lastUpdateTs":1700000000000})";
    }
    return out + "]";
}

// A page of projects whose descriptions are large; fewer rows than a full page, so that
// the project stream ends with it.
QByteArray largeProjects()
{
    const int rows = 19;
    const int textBytes = int(kReplyBytes / rows) - 512;
    QByteArray out = R"({"data":[)";
    for (int i = 0; i < rows; ++i) {
        out += (i > 0 ? "," : "");
        out += R"({"entityId":{"entityType":"ASSET","id":"a1000000-0000-4000-8000-0000000000)"
            + QByteArray::number(10 + i) + R"("},"latest":{"ENTITY_FIELD":{"label":{"ts":1,"value":"Project )"
            + QByteArray::number(i) + R"("}},"ATTRIBUTE":{"description":{"ts":1,"value":")" + letters(i, textBytes)
            + R"("}}},"timeseries":{}})";
    }
    return out + R"(],"totalPages":1,"totalElements":19,"hasNext":false})";
}

// ---- the readers ---------------------------------------------------------------------

// One read of a reply: what the simulated platform answers, the call that reads it, and
// what a correct read ends with.
struct Kind {
    const char* name;
    QString method;
    QString path;
    std::function<QByteArray()> reply;
    // Runs the read; gives "read N" or the failure's text.
    std::function<QCoro::Task<QString>(ThingsboardClient&)> read;
    bool accepted; // read whole (else refused with a text naming the value cap)
};

template <typename T> QCoro::Task<QString> outcomeOf(QCoro::Task<T> task, std::function<qsizetype(const T&)> size)
{
    QString outcome;
    try {
        const T value = co_await std::move(task);
        outcome = QStringLiteral("read %1").arg(size(value));
    } catch (const std::exception& e) {
        outcome = QString::fromUtf8(e.what());
    }
    co_return outcome;
}

QCoro::Task<QString> readProjects(ThingsboardClient* client)
{
    qsizetype count = 0;
    qsizetype textBytes = 0;
    auto stream = ProjectInfo::loadProjects(client->getEntityQueryService());
    for (auto it = co_await stream.begin(); it != stream.end(); co_await ++it) {
        ++count;
        textBytes += (*it).description.value_or(QString()).size();
    }
    // The stream logs a failure and ends: no projects then.
    co_return QStringLiteral("read %1").arg(count) + (textBytes > 0 ? QStringLiteral(" with text") : QString());
}

template <typename T> qsizetype pageSize(const T& page)
{
    return qsizetype(page.data.size());
}

std::vector<Kind> kinds()
{
    const QString attributes
        = QStringLiteral("/api/plugins/telemetry/ASSET/") + kProject + QStringLiteral("/values/attributes");
    const QString series
        = QStringLiteral("/api/plugins/telemetry/ASSET/") + kProject + QStringLiteral("/values/timeseries");
    const auto entries = [](const std::vector<AttributeKvEntry>& v) { return qsizetype(v.size()); };
    const auto values = [](const std::vector<TsKvEntry>& v) { return qsizetype(v.size()); };
    const QByteArray pageEnd = R"(],"totalPages":1,"totalElements":1,"hasNext":false})";
    return {
        {"attributes", QStringLiteral("GET"), attributes, [] { return emptyObjects("[", "]"); },
            [entries](ThingsboardClient& c) {
                return outcomeOf<std::vector<AttributeKvEntry>>(
                    c.getAttributeService().getAttributeKvEntries(AssetId(kProject), {}), entries);
            },
            false},
        {"time series", QStringLiteral("GET"), series, [] { return emptyObjects(R"({"dx":[)", "]}"); },
            [values](ThingsboardClient& c) {
                return outcomeOf<std::vector<TsKvEntry>>(c.getAttributeService().getTimeseries(AssetId(kProject),
                                                             {QStringLiteral("dx")}, Aggregation::NONE, 0, 0, 1),
                    values);
            },
            false},
        {"asset", QStringLiteral("GET"), QStringLiteral("/api/asset/") + kProject,
            [] { return emptyObjects(R"({"additionalInfo":[)", "]}"); },
            [](ThingsboardClient& c) {
                return outcomeOf<std::optional<Asset>>(c.getAssetService().getAsset(kProject),
                    [](const std::optional<Asset>& a) { return qsizetype(a ? 1 : 0); });
            },
            false},
        {"relations", QStringLiteral("GET"), QStringLiteral("/api/relations"), [] { return emptyObjects("[", "]"); },
            [](ThingsboardClient& c) {
                return outcomeOf<std::vector<EntityRelation>>(
                    c.getEntityRelationService().findByFrom(AssetId(kProject), QStringLiteral("Contains")),
                    [](const std::vector<EntityRelation>& v) { return qsizetype(v.size()); });
            },
            false},
        {"projects page", QStringLiteral("POST"), QStringLiteral("/api/entitiesQuery/find"),
            [pageEnd] { return emptyObjects(R"({"data":[)", pageEnd); },
            [](ThingsboardClient& c) { return readProjects(&c); }, false},
        {"alarm page", QStringLiteral("POST"), QStringLiteral("/api/alarmsQuery/find"),
            [pageEnd] { return emptyObjects(R"({"data":[)", pageEnd); },
            [](ThingsboardClient& c) {
                AlarmDataQuery query;
                query.entityFilter
                    = std::make_shared<RelationsQueryFilter>(AssetId(kProject), EntitySearchDirection::FROM, 1, false);
                query.pageLink.pageSize = 20;
                return outcomeOf<PageData<AlarmData>>(
                    c.getEntityQueryService().findAlarmDataByQuery(query), &pageSize<PageData<AlarmData>>);
            },
            false},
        {"firmware page", QStringLiteral("GET"), QStringLiteral("/api/otaPackages/") + kProfile + "/FIRMWARE",
            [pageEnd] { return emptyObjects(R"({"data":[)", pageEnd); },
            [](ThingsboardClient& c) {
                return outcomeOf<PageData<OtaPackageInfo>>(
                    c.getOtaPackageService().getOtaPackagesByDeviceProfileId(kProfile, PageLink {20, 0, std::nullopt}),
                    &pageSize<PageData<OtaPackageInfo>>);
            },
            false},
        {"work orders", QStringLiteral("POST"), QStringLiteral("/r/QorWorkorder__findPageWithUsers"),
            [] { return emptyObjects(R"({"status":0,"data":{"items":[)", R"(],"total":1}})"); },
            [](ThingsboardClient& c) {
                return outcomeOf<NopPageData<WorkorderView>>(c.getWorkorderService().findWorkorders(std::nullopt, 0),
                    [](const NopPageData<WorkorderView>& p) { return qsizetype(p.items.size()); });
            },
            false},
        {"inbox", QStringLiteral("POST"), QStringLiteral("/r/QorUmsInbox__getMyInbox"),
            [] { return emptyObjects(R"({"status":0,"data":{"items":[)", R"(],"hasMore":false}})"); },
            [](ThingsboardClient& c) {
                auto inbox = std::make_shared<UmsMessageService>(c.getNopService());
                return outcomeOf<UmsInboxPage>(
                    inbox->getMyInbox(0, false), [](const UmsInboxPage& p) { return qsizetype(p.items.size()); });
            },
            false},
        {"attributes at the cap", QStringLiteral("GET"), attributes, objectsAtTheCap,
            [entries](ThingsboardClient& c) {
                return outcomeOf<std::vector<AttributeKvEntry>>(
                    c.getAttributeService().getAttributeKvEntries(AssetId(kProject), {}), entries);
            },
            false},
        {"one large text", QStringLiteral("GET"), attributes, oneLargeText,
            [entries](ThingsboardClient& c) {
                return outcomeOf<std::vector<AttributeKvEntry>>(
                    c.getAttributeService().getAttributeKvEntries(AssetId(kProject), {}), entries);
            },
            false},
        {"texts at the cap", QStringLiteral("GET"), attributes, textsAtTheCap,
            [entries](ThingsboardClient& c) {
                return outcomeOf<std::vector<AttributeKvEntry>>(
                    c.getAttributeService().getAttributeKvEntries(AssetId(kProject), {}), entries);
            },
            true},
        {"large attributes", QStringLiteral("GET"), attributes, largeAttributes,
            [entries](ThingsboardClient& c) {
                return outcomeOf<std::vector<AttributeKvEntry>>(
                    c.getAttributeService().getAttributeKvEntries(AssetId(kProject), {}), entries);
            },
            true},
        {"large projects page", QStringLiteral("POST"), QStringLiteral("/api/entitiesQuery/find"), largeProjects,
            [](ThingsboardClient& c) { return readProjects(&c); }, true},
    };
}

// ---- one read (a process of its own) --------------------------------------------------

// Sets the peak resident memory (VmHWM) to the present resident memory.
bool resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

QCoro::Task<> readOnce(ThingsboardClient* client, const Kind* kind, QString* outcome)
{
    *outcome = co_await kind->read(*client);
}

int runRound(int argc, char** argv)
{
    if (argc < 6) {
        std::fprintf(stderr, "usage: --round URL TOKEN REFRESH KIND\n");
        return 2;
    }
    QCoreApplication app(argc, argv);
    const QString url = QString::fromLocal8Bit(argv[2]);
    const QString token = QString::fromLocal8Bit(argv[3]);
    const QString refresh = QString::fromLocal8Bit(argv[4]);
    const QString name = QString::fromLocal8Bit(argv[5]);
    const std::vector<Kind> all = kinds();
    const Kind* kind = nullptr;
    for (const Kind& k : all) {
        if (name == QLatin1String(k.name)) {
            kind = &k;
        }
    }
    if (!kind) {
        std::fprintf(stderr, "no reader %s\n", qPrintable(name));
        return 2;
    }

    auto storage = std::make_shared<TokenStorage>(std::make_shared<MemorySecretStore>());
    HttpTimeouts timeouts;
    timeouts.total = std::chrono::minutes(5);
    ThingsboardClient client([] {}, storage, {url, timeouts});
    runToEnd(client.setUserFromJwtToken(token, refresh));

    const long before = procStatusKiB("VmRSS");
    if (!resetPeak()) {
        std::fprintf(stderr, "cannot reset the peak resident memory\n");
        return 1;
    }
    QString outcome;
    runToEnd(readOnce(&client, kind, &outcome));
    const long peak = procStatusKiB("VmHWM");
    std::printf("growth-kib %ld before-kib %ld outcome %s\n", peak - before, before, qPrintable(outcome.left(200)));
    std::fflush(stdout);
    return 0;
}

// ---- the driver ----------------------------------------------------------------------

struct RoundResult {
    double growthMiB = 0;
    QString outcome;
};

std::optional<RoundResult> measure(
    const QString& url, const platformsim::PlatformSim::TokenPair& tokens, const Kind& kind)
{
    QProcess round;
    round.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QEventLoop loop;
    QObject::connect(&round, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&round, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    round.start(QCoreApplication::applicationFilePath(),
        {QStringLiteral("--round"), url, tokens.token, tokens.refreshToken, QString::fromLatin1(kind.name)});
    limit.start(5 * 60 * 1000);
    loop.exec(); // the simulated platform answers meanwhile
    if (round.state() != QProcess::NotRunning) {
        round.kill();
        round.waitForFinished(10000);
        std::fprintf(stderr, "platform_reply: %s did not end\n", kind.name);
        return std::nullopt;
    }
    const QString out = QString::fromUtf8(round.readAllStandardOutput()).trimmed();
    if (round.exitStatus() != QProcess::NormalExit || round.exitCode() != 0) {
        std::fprintf(stderr, "platform_reply: %s failed: %s\n", kind.name, qPrintable(out));
        return std::nullopt;
    }
    const QStringList words = out.split(QLatin1Char(' '));
    const qsizetype at = words.indexOf(QStringLiteral("growth-kib"));
    const qsizetype said = out.indexOf(QStringLiteral(" outcome "));
    if (at < 0 || at + 1 >= words.size() || said < 0) {
        std::fprintf(stderr, "platform_reply: no measure in %s\n", qPrintable(out));
        return std::nullopt;
    }
    RoundResult result;
    result.growthMiB = words[at + 1].toDouble() / 1024.0;
    result.outcome = out.mid(said + 9);
    return result;
}

// Whether the read ended as a correct read of this reply does.
bool endedRight(const Kind& kind, const QString& outcome)
{
    if (kind.accepted) {
        return outcome.startsWith(QLatin1String("read ")) && outcome != QLatin1String("read 0");
    }
    // The project stream logs its failure and ends without projects.
    if (QLatin1String(kind.name) == QLatin1String("projects page")) {
        return outcome == QLatin1String("read 0");
    }
    if (QLatin1String(kind.name) == QLatin1String("one large text")) {
        return outcome.contains(QLatin1String("holding a text longer than"));
    }
    // Parsed, then refused by the reader for its length.
    if (QLatin1String(kind.name) == QLatin1String("attributes at the cap")) {
        return outcome.contains(QLatin1String("more than the 1000 an attribute read may hold"));
    }
    return outcome.contains(QLatin1String("holding more than"));
}

int runDriver()
{
    platformsim::PlatformSim sim;
    QFile fixture(QStringLiteral(WY_PLATFORM_SIM_FIXTURE));
    if (!fixture.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "platform_reply: no fixture\n");
        return 1;
    }
    sim.loadFixture(parseJson(fixture.readAll()));
    if (!sim.listen()) {
        std::fprintf(stderr, "platform_reply: the simulated platform did not start\n");
        return 1;
    }
    const auto tokens = sim.signIn();
    // Round by round, the largest growth among the readers.
    std::vector<double> worst(kMinRounds, 0.0);
    for (const Kind& kind : kinds()) {
        platformsim::SimResponse reply = platformsim::SimResponse::raw(200, "OK", kind.reply());
        reply.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
        const double replyMiB = double(reply.body.size()) / (1024.0 * 1024.0);
        sim.failNext(kind.method, kind.path, reply, -1);
        std::vector<double> growths;
        QString outcome;
        for (int round = 0; round < kMinRounds; ++round) {
            const std::optional<RoundResult> result = measure(sim.baseUrl(), tokens, kind);
            if (!result) {
                return 1;
            }
            if (!endedRight(kind, result->outcome)) {
                std::fprintf(
                    stderr, "platform_reply: %s read its reply wrongly: %s\n", kind.name, qPrintable(result->outcome));
                return 1;
            }
            growths.push_back(result->growthMiB);
            worst[std::size_t(round)] = std::max(worst[std::size_t(round)], result->growthMiB);
            outcome = result->outcome;
        }
        // The next reader's reply replaces this one.
        sim.http().clearFailures();
        std::printf("platform_reply: %-20s reply %.1f MiB, growth median %.1f MiB (%.2f of 4x), %s\n", kind.name,
            replyMiB, median(growths), median(growths) / (4.0 * replyMiB), qPrintable(outcome.left(120)));
        std::fflush(stdout);
    }
    printBudgetLine("platform_reply_peak_memory", worst, "MiB", 4.0 * double(kReplyBytes) / (1024.0 * 1024.0), "<1.0");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--round") == 0) {
        return runRound(argc, argv);
    }
    QCoreApplication app(argc, argv);
    return runBenchmarkMain("platform_reply_peak_memory", [] { return runDriver(); });
}
