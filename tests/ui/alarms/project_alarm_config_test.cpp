// A project's alarm configuration against the simulated platform: thresholds and
// contacts go out in one attribute write, only what changed, and a failed read of the
// contacts keeps the project record's.
#include "app/l10n/app_l10n.h"
#include "platform/sim_client_fixture.h"
#include "support/coro_test.h"
#include "ui/alarms/logic/alarm_rules.h"
#include "ui/alarms/logic/project_alarm_config.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using namespace brenmor_client;
using platformsim::SimResponse;
using testsupport::runTask;

namespace {

// Tests ProjectAlarmConfig without its page. A config is made from the client, the project record
// and a list of metrics; load reads thresholds and contacts and reports a failure of each
// separately, edits change only the config, and save sends the differences in one POST. The tests
// check the outcome of save together with the recorded requests, since an outcome alone would not
// show what was written.
const QString kHarbour = QStringLiteral("a1000000-0000-4000-8000-000000000001");

class ProjectAlarmConfigTest : public SimClientTest {
protected:
    // The project record is read before the requests are cleared. It carries the contacts that a
    // config keeps when its own read of them fails.
    void SetUp() override
    {
        SimClientTest::SetUp();
        signIn();
        project = runTask(ProjectInfo::queryById(*client, AssetId(kHarbour)));
        sim.clearRequests();
    }

    // A new config starts from the same project record, read in SetUp, so it learns of earlier
    // writes only through load.
    std::shared_ptr<ProjectAlarmConfig> configWith(std::vector<ThresholdMetric> metrics)
    {
        return std::make_shared<ProjectAlarmConfig>(*client, project, std::move(metrics));
    }

    std::vector<Json> attributeWrites() const
    {
        std::vector<Json> out;
        for (const auto& r : sim.requests()) {
            if (r.method == QLatin1String("POST") && r.path.endsWith(QLatin1String("/attributes/SERVER_SCOPE"))) {
                out.push_back(parseJson(r.body));
            }
        }
        return out;
    }

    // Thresholds and contacts are read from the same path, so this counts both kinds together.
    int attributeReads() const
    {
        int n = 0;
        for (const auto& r : sim.requests()) {
            n += r.method == QLatin1String("GET") && r.path.endsWith(QLatin1String("/values/attributes")) ? 1 : 0;
        }
        return n;
    }

    static ThresholdMetric metric(const char* code) { return {QString::fromLatin1(code), QString::fromLatin1(code)}; }

    // save takes the texts for its message, which the test of an invalid threshold expects to be
    // filled.
    const AppL10n* en = &AppL10n::of(Language::en_US);
    ProjectInfo project;
};

} // namespace

TEST_F(ProjectAlarmConfigTest, thresholdsAndContactsGoOutInOneWrite)
{
    auto config = configWith({metric("dx"), metric("dy")});
    const auto loaded = runTask(ProjectAlarmConfig::load(config));
    EXPECT_FALSE(loaded.thresholdsFailed);
    EXPECT_FALSE(loaded.contactsFailed);
    ASSERT_EQ(config->contacts().size(), 1u);

    // A save straight after a load finds no difference, so loading alone must not mark anything as
    // changed.
    EXPECT_EQ(runTask(ProjectAlarmConfig::save(config, en)).outcome, ProjectAlarmConfig::Saved::Outcome::noChanges);

    // The typed text is trimmed and sent as a number: " 6 " becomes 6.
    config->thresholds().setText(QStringLiteral("dx"), ThresholdLevel::alert, QStringLiteral(" 6 "));
    EXPECT_EQ(runTask(ProjectAlarmConfig::save(config, en)).outcome, ProjectAlarmConfig::Saved::Outcome::saved);
    ASSERT_EQ(attributeWrites().size(), 1u);
    EXPECT_EQ(attributeWrites()[0], Json::parse(R"({"dxAlertThreshold":6})")) << "unchanged contacts stay out";

    // A second config loads what the first one wrote, which shows that the value reached the
    // platform.
    auto next = configWith({metric("dx"), metric("dy")});
    runTask(ProjectAlarmConfig::load(next));
    EXPECT_EQ(next->thresholds().text(QStringLiteral("dx"), ThresholdLevel::alert), QStringLiteral("6"));
    next->thresholds().setText(QStringLiteral("dy"), ThresholdLevel::alarm, QStringLiteral("6.5"));
    next->addContact(std::get<AlarmContact>(
        buildAlarmContact(std::nullopt, QStringLiteral("Night"), QStringLiteral("1"), QString(), {}, 1'000'000)));
    EXPECT_EQ(runTask(ProjectAlarmConfig::save(next, en)).outcome, ProjectAlarmConfig::Saved::Outcome::saved);
    ASSERT_EQ(attributeWrites().size(), 2u);
    const Json written = attributeWrites()[1];
    EXPECT_EQ(written["dyAlarmThreshold"], 6.5);
    ASSERT_EQ(written["externalAlarmContacts"].size(), 2u);
    EXPECT_EQ(written["externalAlarmContacts"][0]["name"], "Night") << "a new contact goes first";
    // Two keys only, the "dy" threshold and the contacts. The "dx" value from the earlier save is
    // unchanged and is not sent again.
    EXPECT_EQ(written.size(), 2u);
}

TEST_F(ProjectAlarmConfigTest, invalidThresholdsAndRefusalsWriteNothingLasting)
{
    auto config = configWith({metric("dx")});
    runTask(ProjectAlarmConfig::load(config));
    config->thresholds().setText(QStringLiteral("dx"), ThresholdLevel::alert, QStringLiteral("nan"));
    const auto invalid = runTask(ProjectAlarmConfig::save(config, en));
    EXPECT_EQ(invalid.outcome, ProjectAlarmConfig::Saved::Outcome::invalid);
    EXPECT_FALSE(invalid.message.isEmpty());
    // The check comes before the request, so an invalid entry sends nothing.
    EXPECT_TRUE(attributeWrites().empty());

    // A valid threshold replaces the bad one; otherwise save would stop at invalid and never reach
    // the refusal.
    config->thresholds().setText(QStringLiteral("dx"), ThresholdLevel::alert, QStringLiteral("3"));
    ASSERT_TRUE(config->removeContact(0));
    sim.setRefuseAttributeWrites(true);
    EXPECT_EQ(runTask(ProjectAlarmConfig::save(config, en)).outcome, ProjectAlarmConfig::Saved::Outcome::refused);
    EXPECT_FALSE(config->saving());
    // A refusal must not take the edited list as the new starting point, or the next save would
    // find no changes.
    EXPECT_TRUE(config->contactsChanged()) << "the edits stay for another try";
}

TEST_F(ProjectAlarmConfigTest, aFailedContactReadKeepsTheRecordsContactsAndNoMetricsReadNoThresholds)
{
    auto config = configWith({});
    // Only one read is made to fail. Without metrics no thresholds are read, so it is the one for
    // the contacts.
    sim.failNext(QStringLiteral("GET"),
        QStringLiteral("/api/plugins/telemetry/ASSET/") + kHarbour + QStringLiteral("/values/attributes"),
        SimResponse::platformError(500, QStringLiteral("down"), 2));
    const auto loaded = runTask(ProjectAlarmConfig::load(config));
    EXPECT_TRUE(loaded.contactsFailed);
    EXPECT_FALSE(loaded.thresholdsFailed);
    EXPECT_EQ(attributeReads(), 1) << "only the contacts were read";
    ASSERT_EQ(config->contacts().size(), 1u);
    EXPECT_EQ(config->contacts()[0].name, QStringLiteral("Harbour office"));

    AlarmContact edited = config->contacts()[0];
    edited.phone = QStringLiteral("+1-555-0200");
    // Index 5 is outside the list of one contact. The edit succeeds because the id is looked up.
    ASSERT_TRUE(config->editContact(5, edited)) << "the id finds it";
    EXPECT_EQ(runTask(ProjectAlarmConfig::save(config, en)).outcome, ProjectAlarmConfig::Saved::Outcome::saved);
    ASSERT_EQ(attributeWrites().size(), 1u);
    // An edit of the contacts taken from the record is written like an edit of loaded ones, even
    // though the read had failed.
    EXPECT_EQ(attributeWrites()[0]["externalAlarmContacts"][0]["phone"], "+1-555-0200");
}

TEST_F(ProjectAlarmConfigTest, anUnreadableReplyFailsBothReadsAndASaveWritesOnlyWhatWasTyped)
{
    auto config = configWith({metric("dx")});
    // The status is 200, so only the body shows that the read failed: it is HTML where JSON is
    // expected.
    SimResponse page = SimResponse::raw(200, "OK", "<html><body>Bad gateway</body></html>");
    page.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/html")));
    // The last argument, 2, covers both reads of the load, which go to the same path.
    sim.failNext(QStringLiteral("GET"),
        QStringLiteral("/api/plugins/telemetry/ASSET/") + kHarbour + QStringLiteral("/values/attributes"), page, 2);
    const auto loaded = runTask(ProjectAlarmConfig::load(config));
    EXPECT_TRUE(loaded.thresholdsFailed);
    EXPECT_TRUE(loaded.contactsFailed);
    EXPECT_EQ(config->contacts().size(), 1u) << "the record's contacts stay";
    // Nothing was typed, so the unread thresholds and the contacts from the record do not count as
    // changes. Writing them could replace stored values that this config never saw.
    EXPECT_EQ(runTask(ProjectAlarmConfig::save(config, en)).outcome, ProjectAlarmConfig::Saved::Outcome::noChanges);
    EXPECT_TRUE(attributeWrites().empty());

    config->thresholds().setText(QStringLiteral("dx"), ThresholdLevel::alarm, QStringLiteral("8"));
    EXPECT_EQ(runTask(ProjectAlarmConfig::save(config, en)).outcome, ProjectAlarmConfig::Saved::Outcome::saved);
    ASSERT_EQ(attributeWrites().size(), 1u);
    // Only the typed key goes out. The alert threshold, which could not be read, is left out
    // instead of being written as empty.
    EXPECT_EQ(attributeWrites()[0], Json::parse(R"({"dxAlarmThreshold":8})"));
}
