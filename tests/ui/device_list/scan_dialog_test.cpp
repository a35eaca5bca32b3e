// The scan dialog's Confirm rule, the dialog itself and the Wi-Fi permission notice.
#include "device_list_fixture.h"

#include "discovery/fake_wifi_scanner.h"
#include "kit/kit_button.h"
#include "kit/kit_toast.h"
#include "ui/device_list/scan_dialog.h"
#include "ui/device_list/wifi_permission_notice.h"

#include <QCheckBox>
#include <QElapsedTimer>

using namespace std::chrono_literals;
using Outcome = ScanDialogModel::ConfirmOutcome;

namespace {

// A QCoro task starts running when it is created, so the count goes up with the call, before
// anyone awaits the answer.
QCoro::Task<bool> answer(bool value, int* asked)
{
    ++*asked;
    co_return value;
}

QCoro::Task<bool> failing(int* asked)
{
    ++*asked;
    throw std::runtime_error("scanner gone");
    // Never reached, but it makes this function a coroutine. Without it the exception would leave
    // the call itself instead of arriving when the task is awaited.
    co_return true;
}

// The starting values are the opposite of what the closing tests expect, a filled result and a
// permission, so an outcome that was never written does not pass for the right one.
struct Waited {
    bool done = false;
    std::optional<ScanDialogResult> result {ScanDialogResult {}};
    bool allowed = true;
};

// Writes done last, so a test that waits for it finds the result in place. out is a plain pointer
// into the test and must live until then.
QCoro::Task<> askDialog(QPointer<QWidget> parent, ScanDialogRequest request, bool signedIn,
    std::shared_ptr<WifiScanner> scanner, Waited* out)
{
    QCoro::Task<std::optional<ScanDialogResult>> asking = ScanDialog::ask(parent, request, signedIn, scanner);
    out->result = co_await std::move(asking);
    out->done = true;
}

QCoro::Task<> askNotice(QPointer<QWidget> anchor, std::shared_ptr<WifiScanner> scanner, int minimumMs, Waited* out)
{
    QCoro::Task<bool> asking = WifiPermissionNotice::request(anchor, scanner, minimumMs);
    out->allowed = co_await std::move(asking);
    out->done = true;
}

} // namespace

class ScanDialogTest : public DeviceListTest { };

TEST_F(ScanDialogTest, confirmNeedsASourceAndHotspotsNeedTheScannersConsent)
{
    struct Case {
        const char* name;
        bool local, cloud, wifi;
        std::optional<bool> withoutAsking; // none: throws
        std::optional<bool> withNotice;
        Outcome outcome;
        int noticeAsks;
    };
    // Local network is chosen too in the refused and failed rows: a hotspot choice without consent
    // blocks Confirm even when another source is there. With nothing chosen, the missing source is
    // reported and the notice is not asked.
    const Case cases[] = {
        {"nothing chosen", false, false, false, true, true, Outcome::noSourceSelected, 0},
        {"local only", true, false, false, false, false, Outcome::close, 0},
        {"cloud only", false, true, false, false, false, Outcome::close, 0},
        {"hotspot allowed", false, false, true, true, false, Outcome::close, 0},
        {"hotspot after the notice", false, false, true, false, true, Outcome::close, 1},
        {"hotspot refused", true, false, true, false, false, Outcome::cannotScanHotspots, 1},
        {"asking failed", true, false, true, std::nullopt, std::nullopt, Outcome::cannotScanHotspots, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int silentAsks = 0;
        int noticeAsks = 0;
        ScanDialogModel::Deps deps;
        // The row is captured by copy and the counters by reference. A row without a value selects
        // the task that throws.
        deps.canScanWithoutAsking
            = [&, c] { return c.withoutAsking ? answer(*c.withoutAsking, &silentAsks) : failing(&silentAsks); };
        deps.requestWithNotice
            = [&, c] { return c.withNotice ? answer(*c.withNotice, &noticeAsks) : failing(&noticeAsks); };
        // The request lists cloud, the last checkbox's label and value, local network and hotspot.
        ScanDialogModel model(
            ScanDialogRequest {c.cloud, QStringLiteral("Auto Start"), true, c.local, c.wifi}, true, deps);
        EXPECT_EQ(testsupport::runTask(model.confirm()), c.outcome);
        // The notice comes second: it is asked once when the silent question said no or failed,
        // and not at all when that already allowed the scan.
        EXPECT_EQ(noticeAsks, c.noticeAsks);
        // The choices can be read from the model even when Confirm was refused.
        const ScanDialogResult r = model.result(true);
        EXPECT_EQ(r, (ScanDialogResult {c.cloud, true, true, c.local, c.wifi}));
    }
}

TEST_F(ScanDialogTest, theCloudRowShowsOnlyWhileSignedInAndTheResultCarriesTheRows)
{
    QWidget page;
    page.resize(800, 600);
    page.show();
    auto scanner = std::make_shared<FakeWifiScanner>();
    const ScanDialogRequest request {true, QStringLiteral("Auto Start"), false, true, false};
    {
        // The block destroys this dialog before the page is searched for the next one, which
        // findChild() could otherwise mix up with it.
        ScanDialog signedOut(request, false, scanner, &page);
        EXPECT_EQ(signedOut.cloudRow(), nullptr);
        EXPECT_EQ(signedOut.localRow()->text(), QStringLiteral("Local Discovery"));
    }
    // Opened, a row toggled, then confirmed.
    Waited out;
    // The task runs up to the open dialog and suspends there, so the test can work the rows while
    // it waits.
    QCoro::Task<> asking = askDialog(&page, request, true, scanner, &out);
    ScanDialog* dialog = nullptr;
    ASSERT_TRUE(testsupport::waitUntil([&] { return (dialog = page.findChild<ScanDialog*>()) != nullptr; }));
    ASSERT_NE(dialog->cloudRow(), nullptr);
    EXPECT_EQ(dialog->cloudRow()->text(), QStringLiteral("Cloud Discovery"));
    EXPECT_EQ(dialog->lastRow()->text(), QStringLiteral("Auto Start"));
    // The request had cloud and local network on; with both off no source is left.
    dialog->cloudRow()->setChecked(false);
    dialog->localRow()->setChecked(false);
    dialog->confirmButton()->click();
    testsupport::spinEventLoop(20ms);
    // Nothing chosen: the dialog stays and says so.
    EXPECT_FALSE(out.done);
    ASSERT_NE(page.findChild<KitToast*>(), nullptr);
    EXPECT_EQ(page.findChild<KitToast*>()->text(), QStringLiteral("Please select at least one scanning method"));
    dialog->localRow()->setChecked(true);
    dialog->lastRow()->setChecked(true);
    dialog->confirmButton()->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return out.done; }));
    ASSERT_TRUE(out.result.has_value());
    // In order: cloud off, confirmed, last checkbox on, local network on, hotspot off.
    EXPECT_EQ(*out.result, (ScanDialogResult {false, true, true, true, false}));
    // No hotspot was chosen, so the scanner has no consent to give.
    EXPECT_EQ(scanner->asks, 0);
}

TEST_F(ScanDialogTest, closingThePageWhileTheDialogIsOpenGivesNoResult)
{
    auto page = std::make_unique<QWidget>();
    page->show();
    Waited out;
    QCoro::Task<> asking = askDialog(page.get(), ScanDialogRequest {}, false, nullptr, &out);
    ASSERT_TRUE(testsupport::waitUntil([&] { return page->findChild<ScanDialog*>() != nullptr; }));
    // Deletes the dialog along with its parent while the question is pending. The wait must end
    // with no result, not hang and not report a cancelled dialog.
    page.reset();
    ASSERT_TRUE(testsupport::waitUntil([&] { return out.done; }));
    EXPECT_FALSE(out.result.has_value());
}

TEST_F(ScanDialogTest, theNoticeAsksWithPermissionsAndStaysAtLeastItsMinimumTime)
{
    QWidget window;
    window.resize(800, 600);
    window.show();
    auto scanner = std::make_shared<FakeWifiScanner>();
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(testsupport::runTask(WifiPermissionNotice::request(&window, scanner, 400)));
    EXPECT_GE(clock.elapsed(), 400);
    EXPECT_EQ(scanner->asks, 1);
    EXPECT_TRUE(scanner->lastAskPermissions);
    // The answer can arrive before the widget is gone, so its removal is waited for.
    EXPECT_TRUE(testsupport::waitUntil([&] { return window.findChild<WifiPermissionNotice*>() == nullptr; }));

    // Refused, or the asking fails: a refusal.
    scanner->answer = CanStartScan::noPermission;
    EXPECT_FALSE(testsupport::runTask(WifiPermissionNotice::request(&window, scanner, 0)));
    // An exception from the scanner comes back as false and does not leave request().
    scanner->failAsking = true;
    EXPECT_FALSE(testsupport::runTask(WifiPermissionNotice::request(&window, scanner, 0)));
}

TEST_F(ScanDialogTest, closingTheNoticeBeforeTheAnswerIsARefusal)
{
    QWidget window;
    window.resize(800, 600);
    window.show();
    auto scanner = std::make_shared<FakeWifiScanner>();
    // Leaves enough time to close the notice while the question is pending.
    scanner->askDelay = 300ms;
    Waited out;
    QCoro::Task<> asking = askNotice(&window, scanner, 1200, &out);
    // Closed while the scanner is still asking.
    ASSERT_TRUE(testsupport::waitUntil([&] { return scanner->asks == 1; }));
    window.findChild<WifiPermissionNotice*>()->close();
    // The limit of 1 s is shorter than the notice's minimum of 1200 ms, so this passes only if
    // closing ends the wait early.
    ASSERT_TRUE(testsupport::waitUntil([&] { return out.done; }, 1s));
    EXPECT_FALSE(out.allowed);
    // The 400 ms outlast the scanner's 300 ms delay.
    testsupport::spinEventLoop(400ms); // the scanner's late answer changes nothing

    // Closed while it slides in: the scanner is not asked at all.
    Waited early;
    QCoro::Task<> second = askNotice(&window, scanner, 1200, &early);
    // (The first notice is deleted only once the test returns to the main loop.)
    for (WifiPermissionNotice* notice : window.findChildren<WifiPermissionNotice*>()) {
        // The first notice is hidden by now, so the visible one belongs to the second request.
        if (notice->isVisible()) {
            notice->close();
        }
    }
    EXPECT_TRUE(testsupport::waitUntil([&] { return early.done; }, 1s));
    EXPECT_FALSE(early.allowed);
    // Time for a question to turn up in the count if the closed notice still sent one.
    testsupport::spinEventLoop(300ms);
    // The one question is the first request's.
    EXPECT_EQ(scanner->asks, 1);
}
