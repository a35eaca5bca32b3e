// What the platform's readers make of replies that do not read: an HTTP 200 whose body
// is not JSON of the expected shape fails the read (only an empty body reads as
// "nothing there"), and a reply that holds more than its reader may carry fails with a
// text that says so.
#include "sim_client_fixture.h"

#include "core/input_limits.h"
#include "platform/asset_service.h"
#include "platform/attribute_service.h"
#include "platform/device_service.h"
#include "platform/entity_query_service.h"
#include "platform/entity_relation_service.h"
#include "platform/measure_schedule_platform.h"
#include "platform/nop_service.h"
#include "platform/ota_package_service.h"
#include "platform/project_info.h"
#include "platform/ums_message_service.h"
#include "platform/workorder_service.h"

#include <nlohmann/json.hpp>

#include <functional>

using namespace brenmor_client;
using platformsim::SimResponse;
using testsupport::runTask;

namespace {

const QString kProject = QStringLiteral("a1000000-0000-4000-8000-000000000001");
const QString kDevice = QStringLiteral("d1000000-0000-4000-8000-000000000001");
const QString kProfile = QStringLiteral("7b000000-0000-4000-8000-000000000001");

// Namespace-scope strings in one source file are initialised in the order they are written, so
// this and the next path must stay below the ids they are built from. Moved above them, they would
// be joined from strings not yet constructed.
const QString kProjectAttributes
    = QStringLiteral("/api/plugins/telemetry/ASSET/") + kProject + QStringLiteral("/values/attributes");
const QString kDeviceTelemetry = QStringLiteral("/api/plugins/telemetry/DEVICE/") + kDevice;

// Builds a 200 reply by hand, so that the status alone never marks it as a failure and the reader
// has to judge the header and the body. An empty contentType leaves the header out altogether
// instead of sending it blank; the "no content type" case relies on that.
SimResponse reply(const QByteArray& contentType, const QByteArray& body)
{
    SimResponse r = SimResponse::raw(200, "OK", body);
    if (!contentType.isEmpty()) {
        r.headers.append(qMakePair(QByteArray("Content-Type"), contentType));
    }
    return r;
}

SimResponse jsonReply(const QByteArray& body)
{
    return reply("application/json", body);
}

// The text a call fails with; nothing when it succeeds.
template <typename T> std::optional<QString> failureOf(QCoro::Task<T> task)
{
    // Runs the task to its end and throws its result away, since only success or the failure's
    // text matters here. The task is taken by value and moved on, so a call can be written
    // straight into the argument. Only exceptions derived from std::exception become text; another
    // type would pass through and end the test.
    try {
        runTask(std::move(task), std::chrono::seconds(30));
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return std::nullopt;
}

// One platform read: the request to answer, and the call that makes it.
struct Reader {
    const char* name;
    QString method;
    // Method and path together pick the request that gets the prepared reply. They must match what
    // the call really sends: otherwise the reply stays unused, the read gets the simulator's
    // ordinary answer and the test sees no failure.
    QString path;
    // Takes the client as an argument because the table is built by a free function, outside the
    // fixture that owns the client.
    std::function<std::optional<QString>(ThingsboardClient&)> read;
};

// Two rows may share a call or a path. ProjectInfo::queryById appears twice because it makes two
// requests, one for attributes and one for the asset; spoiling one at a time shows that neither
// failure is swallowed when the other half reads well. A new reader added here is run against all
// the bodies of the first test.
std::vector<Reader> readers()
{
    // The lambda that uses this list captures it by value, because it runs after this function has
    // returned. The ids need no capture, being at namespace scope.
    const QStringList contactKeys {QStringLiteral("externalAlarmContacts")};
    return {
        {"attributes", QStringLiteral("GET"), kProjectAttributes,
            [contactKeys](ThingsboardClient& c) {
                return failureOf(c.getAttributeService().getAttributeKvEntries(AssetId(kProject), contactKeys));
            }},
        {"alarm contacts", QStringLiteral("GET"), kProjectAttributes,
            [](ThingsboardClient& c) { return failureOf(AlarmContact::queryByAssetId(c, AssetId(kProject))); }},
        {"project record, its attributes", QStringLiteral("GET"), kProjectAttributes,
            [](ThingsboardClient& c) { return failureOf(ProjectInfo::queryById(c, AssetId(kProject))); }},
        {"project record, its asset", QStringLiteral("GET"), QStringLiteral("/api/asset/") + kProject,
            [](ThingsboardClient& c) { return failureOf(ProjectInfo::queryById(c, AssetId(kProject))); }},
        {"schedule copy", QStringLiteral("GET"), kDeviceTelemetry + QStringLiteral("/values/attributes/SHARED_SCOPE"),
            [](ThingsboardClient& c) {
                return failureOf(MeasureSchedulePlatform::queryByPlatform(c, DeviceId(kDevice)));
            }},
        {"latest time series", QStringLiteral("GET"), kDeviceTelemetry + QStringLiteral("/values/timeseries"),
            [](ThingsboardClient& c) {
                return failureOf(c.getAttributeService().getLatestTimeseries(
                    DeviceId(kDevice), QStringList {QStringLiteral("nextMeasureTs")}));
            }},
        {"time series", QStringLiteral("GET"), kDeviceTelemetry + QStringLiteral("/values/timeseries"),
            [](ThingsboardClient& c) {
                return failureOf(c.getAttributeService().getTimeseries(
                    DeviceId(kDevice), QStringList {QStringLiteral("dx")}, Aggregation::NONE, 0, 0, 1000));
            }},
        {"asset", QStringLiteral("GET"), QStringLiteral("/api/asset/") + kProject,
            [](ThingsboardClient& c) { return failureOf(c.getAssetService().getAsset(kProject)); }},
        {"device", QStringLiteral("GET"), QStringLiteral("/api/device/") + kDevice,
            [](ThingsboardClient& c) { return failureOf(c.getDeviceService().getDevice(kDevice)); }},
        {"owner department", QStringLiteral("GET"), QStringLiteral("/api/asset/info/") + kProject,
            [](ThingsboardClient& c) {
                return failureOf(c.getNopService().getEntityOwnerDepartment(AssetId(kProject)));
            }},
        {"relations", QStringLiteral("GET"), QStringLiteral("/api/relations"),
            [](ThingsboardClient& c) {
                return failureOf(
                    c.getEntityRelationService().findByFrom(AssetId(kProject), QStringLiteral("Contains")));
            }},
    };
}

// A list of `count` copies of `item`, as JSON text.
QByteArray listOf(int count, const QByteArray& item)
{
    // Joins with commas between items and none at the end, so the text stays valid JSON and only
    // its length can be at fault. Three copies of "{}" give "[{},{},{}]", 10 bytes, where 3 * (2 +
    // 1) + 2 = 11 are reserved; a count of 0 gives "[]".
    QByteArray out = "[";
    out.reserve(count * (item.size() + 1) + 2);
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            out += ',';
        }
        out += item;
    }
    return out + ']';
}

// The totals stay at 1 whatever the count, so a reader has to count the items it was given to find
// the page too long. The items are empty objects: the expected failure is about their number, not
// about fields they lack.
QByteArray pageOf(int count)
{
    return R"({"data":)" + listOf(count, "{}") + R"(,"totalPages":1,"totalElements":1,"hasNext":false})";
}

QByteArray nopPageOf(int count)
{
    return R"({"status":0,"data":{"items":)" + listOf(count, "{}") + R"(,"total":1}})";
}

} // namespace

class PlatformRepliesTest : public SimClientTest {
protected:
    void SetUp() override
    {
        // The base set-up has to run before signIn; an override that left it out would skip it
        // silently. Signing in here means that the replies prepared by the tests go to the reads
        // and not to the sign-in.
        SimClientTest::SetUp();
        signIn();
    }
};

TEST_F(PlatformRepliesTest, aBodyThatIsNotJsonOfTheExpectedShapeFailsTheRead)
{
    // The bodies fail at different stages. HTML is refused by its declared type, or by the parser
    // when it is declared as JSON. The body without a content type is valid JSON, so there the
    // missing header alone must cause the refusal. NaN is not in JSON's grammar, while 1e999 is
    // well formed but too large for a double. null and "fine" parse, and fail only on what they
    // are.
    const struct {
        const char* name;
        SimResponse response;
        QString reason; // a part of the failure's text
    } bodies[] = {
        {"a proxy's HTML page", reply("text/html", "<html><body><h1>Service unavailable</h1></body></html>"),
            QStringLiteral("not JSON (Content-Type: text/html)")},
        {"a page declared as JSON", jsonReply("<html>maintenance</html>"), QStringLiteral("not JSON: ")},
        {"no content type", reply({}, R"([{"key":"k","value":1,"lastUpdateTs":1}])"), QStringLiteral("not JSON")},
        {"null", jsonReply("null"), QStringLiteral("the reply is null")},
        {"NaN", jsonReply(R"([{"key":"externalAlarmContacts","value":NaN,"lastUpdateTs":1}])"),
            QStringLiteral("not JSON: ")},
        {"a number out of range", jsonReply(R"([{"key":"externalAlarmContacts","value":1e999,"lastUpdateTs":1}])"),
            QStringLiteral("number overflow")},
        {"cut short", jsonReply(R"([{"key":"password","value":"hunter2)"), QStringLiteral("not JSON: ")},
        {"a text where a list or object belongs", jsonReply(R"("fine")"), QStringLiteral("got string")},
    };
    // Crosses 11 readers with 8 bodies, 88 reads in all. The bodies suit readers of lists and of
    // objects alike, since none of them depends on the fields a reader wants.
    for (const Reader& reader : readers()) {
        for (const auto& body : bodies) {
            SCOPED_TRACE(std::string(reader.name) + ", " + body.name);
            sim.failNext(reader.method, reader.path, body.response);
            const std::optional<QString> failure = reader.read(*client);
            // An assertion, not an expectation, because the next lines dereference the optional.
            // It ends the whole test at the first reader that accepts a bad body, and the trace
            // names the pair.
            ASSERT_TRUE(failure.has_value()) << "the unreadable reply read as a reply";
            EXPECT_TRUE(failure->contains(body.reason)) << failure->toStdString();
            // Only the cut-short body holds this text, so the check has force there and passes
            // trivially for the others. It keeps a parse error from quoting the reply it choked
            // on.
            EXPECT_FALSE(failure->contains(QStringLiteral("hunter2"))) << "the body's text stays out";
        }
    }
}

TEST_F(PlatformRepliesTest, onlyAnEmptyBodyReadsAsNothingThere)
{
    sim.failNext(QStringLiteral("GET"), kProjectAttributes, SimResponse::empty(200));
    EXPECT_TRUE(runTask(client->getAttributeService().getAttributeKvEntries(AssetId(kProject), {})).empty());
    sim.failNext(QStringLiteral("GET"), kProjectAttributes, SimResponse::empty(200));
    EXPECT_TRUE(runTask(AlarmContact::queryByAssetId(*client, AssetId(kProject))).empty());
    sim.failNext(QStringLiteral("GET"), QStringLiteral("/api/asset/") + kProject, SimResponse::empty(200));
    // A single record has no empty form, so "nothing there" is an empty optional here, where the
    // list readers above return an empty list.
    EXPECT_FALSE(runTask(client->getAssetService().getAsset(kProject)).has_value());
    sim.failNext(QStringLiteral("GET"), kProjectAttributes, jsonReply("[]"));
    EXPECT_TRUE(runTask(AlarmContact::queryByAssetId(*client, AssetId(kProject))).empty())
        << "a list without the key: no contacts stored";

    // And a readable project reads whole.
    const ProjectInfo project = runTask(ProjectInfo::queryById(*client, AssetId(kProject)));
    EXPECT_FALSE(project.name.isEmpty());
    // Must stop the test when the contacts are missing, as the next line dereferences them.
    ASSERT_TRUE(project.externalAlarmContacts.has_value());
    EXPECT_FALSE(project.externalAlarmContacts->empty());
}

TEST_F(PlatformRepliesTest, aListLongerThanItsReaderMayHoldFailsAndSaysSo)
{
    EntityDataQuery entities;
    entities.entityFilter = std::make_shared<EntityTypeFilter>(EntityType::DEVICE);
    AlarmDataQuery alarms;
    alarms.entityFilter
        = std::make_shared<RelationsQueryFilter>(AssetId(kProject), EntitySearchDirection::FROM, 1, false);
    // One item over the limit: with 1000 allowed this is 1001, the number the expected texts spell
    // out. Changing a limit therefore means changing those texts too.
    const int page = inputlimits::kPlatformPageItems + 1;
    const struct {
        const char* name;
        QString method;
        QString path;
        QByteArray body;
        // These lambdas capture the fixture and the two queries by reference, so they may only run
        // inside this test, while those locals live.
        std::function<std::optional<QString>()> read;
        // The last two rows meet limits that hold for a reply as a whole. The long text is a
        // single entry whose value is one byte over 16777216. The other is a list of 1000000
        // zeros, which goes over only because the list itself counts as a value: 1000001 in all.
        QString reason;
    } cases[] = {
        {"projects page", QStringLiteral("POST"), QStringLiteral("/api/entitiesQuery/find"), pageOf(page),
            [&] { return failureOf(client->getEntityQueryService().findEntityDataByQuery(entities)); },
            QStringLiteral("holds 1001 items, more than the 1000 a page may hold")},
        {"alarm page", QStringLiteral("POST"), QStringLiteral("/api/alarmsQuery/find"), pageOf(page),
            [&] { return failureOf(client->getEntityQueryService().findAlarmDataByQuery(alarms)); },
            QStringLiteral("holds 1001 items")},
        {"firmware page", QStringLiteral("GET"), QStringLiteral("/api/otaPackages/") + kProfile + "/FIRMWARE",
            pageOf(page),
            [&] {
                return failureOf(client->getOtaPackageService().getOtaPackagesByDeviceProfileId(kProfile, PageLink {}));
            },
            QStringLiteral("holds 1001 items")},
        {"work orders", QStringLiteral("POST"), QStringLiteral("/r/QorWorkorder__findPageWithUsers"), nopPageOf(page),
            [&] { return failureOf(client->getWorkorderService().findWorkorders(std::nullopt, 0)); },
            QStringLiteral("holds 1001 items")},
        {"inbox", QStringLiteral("POST"), QStringLiteral("/r/QorUmsInbox__getMyInbox"), nopPageOf(page),
            [&] {
                // A local is enough, because failureOf runs the task to its end before returning,
                // so the service outlives the call made on it.
                UmsMessageService inbox(client->getNopService());
                return failureOf(inbox.getMyInbox(0, false));
            },
            QStringLiteral("holds 1001 items")},
        {"attributes", QStringLiteral("GET"), kProjectAttributes,
            listOf(inputlimits::kPlatformAttributeEntries + 1, R"({"key":"k","value":1,"lastUpdateTs":1})"),
            [&] { return failureOf(client->getAttributeService().getAttributeKvEntries(AssetId(kProject), {})); },
            QStringLiteral("holds 1001 entries, more than the 1000 an attribute read may hold")},
        {"time series", QStringLiteral("GET"), kDeviceTelemetry + QStringLiteral("/values/timeseries"),
            R"({"dx":)" + listOf(inputlimits::kPlatformSeriesValuesPerKey + 1, R"({"ts":1,"value":1})") + "}",
            [&] { return failureOf(client->getAttributeService().getLatestTimeseries(DeviceId(kDevice), {})); },
            QStringLiteral("holds 10001 values, more than the 10000")},
        {"relations", QStringLiteral("GET"), QStringLiteral("/api/relations"),
            listOf(inputlimits::kPlatformRelations + 1, "{}"),
            [&] {
                return failureOf(
                    client->getEntityRelationService().findByFrom(AssetId(kProject), QStringLiteral("Contains")));
            },
            QStringLiteral("holds 10001 relations")},
        {"a text of any reply", QStringLiteral("GET"), kProjectAttributes,
            R"([{"key":"k","value":")" + QByteArray(int(inputlimits::kPlatformReplyTextBytes) + 1, 'x')
                + R"(","lastUpdateTs":1}])",
            [&] { return failureOf(client->getAttributeService().getAttributeKvEntries(AssetId(kProject), {})); },
            QStringLiteral("The reply from the platform is JSON holding a text longer than 16777216 bytes")},
        {"any reply", QStringLiteral("GET"), kProjectAttributes, listOf(int(inputlimits::kPlatformReplyValues), "0"),
            [&] { return failureOf(client->getAttributeService().getAttributeKvEntries(AssetId(kProject), {})); },
            QStringLiteral("The reply from the platform is JSON holding more than 1000000 values")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Sent with a JSON content type and well-formed text, so that size is the only ground for
        // refusal.
        sim.failNext(c.method, c.path, jsonReply(c.body));
        const std::optional<QString> failure = c.read();
        ASSERT_TRUE(failure.has_value());
        EXPECT_TRUE(failure->contains(c.reason)) << failure->toStdString();
    }

    // At the limit the reply reads.
    sim.failNext(QStringLiteral("GET"), kProjectAttributes,
        jsonReply(listOf(inputlimits::kPlatformAttributeEntries, R"({"key":"k","value":1,"lastUpdateTs":1})")));
    // Guards against a limit that is off by one: 1000 entries pass where 1001 failed above. All
    // the entries share the key "k", so the count also shows that repeated keys are returned one
    // by one and not merged.
    EXPECT_EQ(runTask(client->getAttributeService().getAttributeKvEntries(AssetId(kProject), {})).size(),
        std::size_t(inputlimits::kPlatformAttributeEntries));
}
