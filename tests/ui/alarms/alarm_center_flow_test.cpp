// The alarm center's query over the simulated platform: pages of 20 newest first, the
// status and severity filters, and an acknowledgement that succeeds or fails.
#include "platform/alarm_service.h"
#include "platform/entity_query_service.h"
#include "platform/sim_client_fixture.h"
#include "platform/thingsboard_error.h"
#include "support/coro_test.h"
#include "ui/alarms/logic/alarm_rules.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using namespace brenmor_client;
using platformsim::SimResponse;
using testsupport::runTask;

namespace {

// The queries start from kHarbour while the alarms are seeded on kPierPoint, so results also
// depend on the query reaching from the one asset to the other.
const QString kHarbour = QStringLiteral("a1000000-0000-4000-8000-000000000001");
const QString kPierPoint = QStringLiteral("a2000000-0000-4000-8000-000000000001");

class AlarmCenterFlowTest : public SimClientTest {
protected:
    void SetUp() override
    {
        SimClientTest::SetUp();
        // 45 alarms fill more than two pages of 20, so paging has to go on to at least a third.
        sim.seedAlarms(QStringLiteral("ASSET"), kPierPoint, 45, 1'760'000'000'000);
        signIn();
    }

    // Collects the pages in order from key 0 until one reports no next page, and leaves the number
    // of requests in pages. 45 matches take keys 0, 1 and 2, so pages ends at 3.
    std::vector<AlarmData> all(std::optional<AlarmStatus> status, std::optional<AlarmSeverity> severity, int* pages)
    {
        std::vector<AlarmData> out;
        for (int key = 0;; ++key) {
            const auto page = runTask(client->getEntityQueryService().findAlarmDataByQuery(
                alarmCenterQuery(AssetId(kHarbour), key, status, severity, QString())));
            EXPECT_LE(page.data.size(), std::size_t(kAlarmPageSize));
            out.insert(out.end(), page.data.begin(), page.data.end());
            *pages = key + 1;
            if (!page.hasNext) {
                break;
            }
        }
        return out;
    }
};

} // namespace

TEST_F(AlarmCenterFlowTest, pagesNewestFirstThroughEachFilter)
{
    int pages = 0;
    const auto everything = all(std::nullopt, std::nullopt, &pages);
    ASSERT_GE(everything.size(), 45u);
    // Rounds up to whole pages: 45 gives 64 / 20 = 3, and 60 gives 79 / 20 = 3.
    EXPECT_EQ(pages, int((everything.size() + 19) / 20));
    for (std::size_t i = 1; i < everything.size(); ++i) {
        // Neighbours are compared across page borders too. Equal times pass, and a missing time
        // counts as the oldest.
        EXPECT_GE(everything[i - 1].createdTime.value_or(0), everything[i].createdTime.value_or(0));
    }
    for (AlarmStatus status :
        {AlarmStatus::ACTIVE_UNACK, AlarmStatus::ACTIVE_ACK, AlarmStatus::CLEARED_UNACK, AlarmStatus::CLEARED_ACK}) {
        const auto some = all(status, std::nullopt, &pages);
        // Without this an empty result would pass the loop below unchecked.
        EXPECT_FALSE(some.empty());
        for (const auto& a : some) {
            EXPECT_EQ(a.status, status);
        }
    }
    const auto critical = all(std::nullopt, AlarmSeverity::CRITICAL, &pages);
    EXPECT_EQ(critical.size(), 9u);
}

TEST_F(AlarmCenterFlowTest, acknowledgingMovesAnAlarmOutOfTheDefaultFilterAndAFailureRaises)
{
    int pages = 0;
    const auto before = all(AlarmStatus::ACTIVE_UNACK, std::nullopt, &pages);
    ASSERT_FALSE(before.empty());
    ASSERT_TRUE(canAcknowledgeAlarm(before[0]));
    const QString id = before[0].id->id();

    // The failure is used up by one request, so the second acknowledgement below reaches the
    // platform normally.
    sim.failNext(QStringLiteral("POST"), QStringLiteral("/api/alarm/") + id + QStringLiteral("/ack"),
        SimResponse::platformError(500, QStringLiteral("down"), 2));
    EXPECT_THROW(runTask(client->getAlarmService().ackAlarm(id)), ThingsboardError);
    // The failed call must leave the alarm unacknowledged, so the filter still finds the same
    // number.
    EXPECT_EQ(all(AlarmStatus::ACTIVE_UNACK, std::nullopt, &pages).size(), before.size());

    runTask(client->getAlarmService().ackAlarm(id));
    const auto after = all(AlarmStatus::ACTIVE_UNACK, std::nullopt, &pages);
    // Exactly one fewer: the acknowledged alarm no longer matches ACTIVE_UNACK, and the others
    // stay.
    EXPECT_EQ(after.size(), before.size() - 1);
}
