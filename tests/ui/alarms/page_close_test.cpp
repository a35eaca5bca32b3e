// The alarm pages that close while the platform has not answered their calls: the calls
// end with them (the replies aborted, the coroutines resumed and freed).
#include "app/l10n/app_localizer.h"
#include "app/settings/language.h"
#include "platform/sim_client_fixture.h"
#include "support/page_close.h"
#include "support/test_page_context.h"
#include "ui/alarms/alarm_center_page.h"
#include "ui/alarms/alarm_configure_page.h"
#include "ui/alarms/project_alarm_config_page.h"

#include <gtest/gtest.h>

#include <QPointer>

#include <functional>

using namespace brenmor_client;
using testsupport::repliesEnd;
using testsupport::repliesOf;
using testsupport::waitUntil;

namespace {

// Opens three alarm pages one after another while the simulated platform holds its answers back,
// deletes each page, and waits until the client has no network reply left. The replies are counted
// on the client, which outlives the pages, so a call that survives its page shows up in the count.
const QString kHarbour = QStringLiteral("a1000000-0000-4000-8000-000000000001");

class AlarmPagesCloseTest : public SimClientTest { };

TEST_F(AlarmPagesCloseTest, APageThatClosesEndsThePlatformCallsItWaitsFor)
{
    AppLocalizer::instance().setLanguage(Language::en_US);
    signIn();
    const ProjectInfo project = testsupport::runTask(ProjectInfo::queryById(*client, AssetId(kHarbour)));
    testsupport::TestPageContext context;
    context.context->client = client.get();
    const PageContextPtr env = context.context;
    QWidget window;
    window.resize(800, 700);
    window.show();
    struct Page {
        const char* name;
        // A function and not a finished widget, so that a page is created only after the delay is
        // set.
        std::function<QWidget*()> open;
    };
    const QList<Page> pages = {
        {"alarm center", [&] { return new AlarmCenterPage(env, project, &window); }},
        {"alarm contacts", [&] { return new AlarmConfigurePage(env, project, &window); }},
        {"project alarm settings",
            [&] {
                return new ProjectAlarmConfigPage(
                    *client, project, {ThresholdMetric {QStringLiteral("disp"), QStringLiteral("Displacement")}}, [] {},
                    &window);
            }},
    };
    // The count must start at zero, or replies from the setup would be taken for those of the
    // first page.
    ASSERT_TRUE(repliesEnd(client.get()));
    for (const Page& page : pages) {
        SCOPED_TRACE(page.name);
        // The delay is far longer than the test waits, so a reply that ends was ended by the
        // closing page and not by an answer.
        sim.http().setRequestDelay(3'600'000);
        sim.clearRequests();
        QPointer<QWidget> open = page.open();
        // Deleting the page before its first request went out would prove nothing.
        ASSERT_TRUE(waitUntil([&] { return !sim.requests().empty(); }));
        EXPECT_GT(repliesOf(client.get()), 0);
        delete open.data();
        EXPECT_TRUE(repliesEnd(client.get())) << repliesOf(client.get()) << " replies left";
        sim.http().setRequestDelay(0);
    }
}

} // namespace
