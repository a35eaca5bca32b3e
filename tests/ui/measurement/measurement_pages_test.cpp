// The measurement pages offscreen on an open device page's stack, against the simulated
// device (and the platform where the schedule needs it): the start panel, the stop in
// turn and its confirmation, the sync and export pages driven by this build's engine,
// and the timed-measurement panel.
#include "measurement_fixture.h"

#include "app/device_page/device_views.h"
#include "app/l10n/app_l10n.h"
#include "core/folders.h"
#include "engine/engine_bridge.h"
#include "kit/kit_button.h"
#include "kit/kit_dialog.h"
#include "kit/kit_switch.h"
#include "kit/kit_toast.h"
#include "platform/thingsboard_client.h"
#include "state/device_session.h"
#include "state/measurement_chart_bloc.h"
#include "state/target_bloc.h"
#include "state/wy_device_bloc.h"
#include "support/log_lines.h"
#include "support/page_close.h"
#include "support/page_registry_scope.h"
#include "ui/measurement/measurement_export.h"
#include "ui/measurement/measurement_start_panel.h"
#include "ui/measurement/measurement_sync.h"
#include "ui/measurement/measurement_views.h"
#include "ui/measurement/measurement_widgets.h"
#include "ui/measurement/record_selectors.h"
#include "ui/measurement/schedule_cards.h"
#include "ui/measurement/schedule_panel.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <QWindow>

using namespace std::chrono_literals;
using testsupport::runTask;
using testsupport::spinEventLoop;
using testsupport::waitUntil;

namespace {

// Limit for waits on jobs that the real engine runs, which fetch and write thousands of records.
// Toasts get 5 s in toastShown, and the other waits use the helper's own default.
constexpr std::chrono::seconds kJobDeadline {60};

// Starts the engine the first time a test needs it. The flag is static, so a second test in the
// same process finds the engine running and leaves it alone. Only tests that run real jobs call
// this; the others hand the page a function that collects or drops its commands.
void startEngineOnce()
{
    static bool started = false;
    if (!started) {
        // The path has to be set before start(). The macro must expand to a string literal,
        // because QStringLiteral accepts nothing else.
        EngineBridge::setLibraryPath(QStringLiteral(WY_HUB_LIBRARY));
        EngineBridge::instance().start();
        started = true;
    }
}

// Collects the text of every toast below the window at any depth, hidden ones included, for as
// long as the toast object exists. Older toasts therefore stay in the list beside newer ones.
QStringList toastTexts(const QWidget& window)
{
    QStringList out;
    for (const KitToast* t : window.findChildren<KitToast*>()) {
        out << t->text();
    }
    return out;
}

} // namespace

// Adds a real top-level window and an open device session to the simulated device and platform. A
// test calls openDevice() for the scope, builds a page from it and hands the page to show(), which
// places it in the window; toasts are then looked up in that same window.
class MeasurementPagesTest : public MeasurementTest {
protected:
    void SetUp() override
    {
        MeasurementTest::SetUp();
        // The window is really shown, because isVisible() on a page is true only when its
        // ancestors are visible too, and because windowHandle() gives a usable QWindow only once
        // the native window exists.
        window = std::make_unique<QWidget>();
        window->resize(900, 700);
        window->show();
    }

    // Goes from the outside in: the window takes the pages with it, then the session those pages
    // were built on goes, and the base fixture is torn down last. Resetting the session first
    // would leave living pages with a scope of a destroyed session.
    void TearDown() override
    {
        window.reset();
        session.reset();
        MeasurementTest::TearDown();
    }

    // Opens the device page's stack with the attributes read.
    DeviceScope openDevice()
    {
        // config() hands out a pointer to const, while the test has to set the login service and
        // shorten a delay. Both must be done before the session is built below, since its options
        // are taken from this configuration.
        auto cfg = std::const_pointer_cast<DeviceHomeConfig>(config());
        contextOf(cfg).login = service.get();
        // A short delay keeps the picture tests quick. Tests that expect no picture spin for 300
        // or 400 ms, well past this value, so raising it means raising those waits as well.
        cfg->timings.pictureAfterStop = 100ms;
        session = std::make_unique<DeviceSession>(
            deviceId(), cfg->apiClient(), DatabaseWorker::instance(), sessionOptionsOf(cfg));
        runTask(session->initializeDevice());
        // The pages read attributes and targets from the session's state, so the scope is given
        // out only after both have arrived. These are EXPECT checks because a fatal ASSERT cannot
        // be used in a function that returns a value.
        EXPECT_TRUE(waitUntil([&] { return session->attributes()->state().deviceAttribute.has_value(); }));
        EXPECT_TRUE(waitUntil([&] { return session->targets()->state().targets.size() > 0; }));
        return DeviceScope::of(*session, cfg);
    }

    // Puts the page into the window, which owns it from then on, so a test deletes a page itself
    // only when the closing matters. setParent() hides a widget, so show() must come after it. The
    // template keeps the page's own type for the caller.
    template <typename Page> Page* show(Page* page)
    {
        page->setParent(window.get());
        page->resize(450, 650);
        page->show();
        return page;
    }

    // Waits up to 5 s for a toast whose whole text equals the given one; a part of the text does
    // not count. An equal toast left from an earlier step satisfies it at once, so tests count the
    // requests as well.
    bool toastShown(const QString& text) const
    {
        return waitUntil([&] { return toastTexts(*window).contains(text); }, 5s);
    }

    // Default destruction would run in reverse order and drop the session before the window;
    // TearDown resets both by hand to get the opposite order.
    std::unique_ptr<QWidget> window;
    std::unique_ptr<DeviceSession> session;
};

// ---- start panel and stops ------------------------------------------------------------

TEST_F(MeasurementPagesTest, StartSendsBothNumbersAndTheButtonFollowsTheRunState)
{
    // Set before openDevice(), which reads the attributes once. The panel then starts from the
    // idle state and offers the start.
    device->device().setStatus(QStringLiteral("2")); // idle
    auto* panel = show(new MeasurementStartPanel(openDevice()));
    EXPECT_EQ(panel->actionButton()->text(), QStringLiteral("Start measurement"));
    EXPECT_FALSE(panel->stepperRows()->isVisible()) << "a fixed model has no motor settings";

    // 5000 is capped; 0 is refused with its message and nothing is sent.
    panel->durationInput()->clear();
    QTest::keyClicks(panel->durationInput(), QStringLiteral("5000"));
    EXPECT_EQ(panel->durationInput()->text(), QStringLiteral("3600"));
    panel->durationInput()->selectAll();
    QTest::keyClicks(panel->durationInput(), QStringLiteral("0"));
    EXPECT_EQ(panel->inputError()->text(), QStringLiteral("The value should be between 1 and 3600"));
    panel->actionButton()->click();
    // Nothing signals that a request was not sent, so the loop runs for a while to give a wrong
    // one time to reach the simulator before the check.
    spinEventLoop(200ms);
    EXPECT_TRUE(device->rpcRequests(QStringLiteral("startMeasurement")).isEmpty());
    panel->durationInput()->selectAll();
    // Backspace on the selected text empties the field. Empty input has its own message, apart
    // from the range message that 0 gets.
    QTest::keyClick(panel->durationInput(), Qt::Key_Backspace);
    EXPECT_EQ(panel->inputError()->text(), QStringLiteral("Enter a valid value"));

    QTest::keyClicks(panel->durationInput(), QStringLiteral("600"));
    EXPECT_TRUE(panel->inputError()->isHidden());
    panel->actionButton()->click();
    ASSERT_TRUE(toastShown(QStringLiteral("Send")));
    const auto starts = device->rpcRequests(QStringLiteral("startMeasurement"));
    ASSERT_EQ(starts.size(), 1);
    // Both numbers go out in either mode: the typed 600 for the sync duration, and the untouched
    // polling interval of 10 although this start is not a polling one.
    EXPECT_EQ(
        starts[0].params, Json::parse(R"({"measureMode":"Sync","syncMeasureDuration":600,"roundRobinInterval":10})"));
    // The device reports that it measures: the button turns to Stop.
    ASSERT_TRUE(waitUntil([&] { return panel->actionButton()->text() == QStringLiteral("Stop"); }));
    EXPECT_FALSE(panel->syncChoice()->isEnabled()) << "the mode changes only while idle";
    EXPECT_FALSE(panel->busy());
}

TEST_F(MeasurementPagesTest, ADoubleClickOnStartDoesNotStopWhenTheButtonTurnsToStopUnderIt)
{
    device->device().setStatus(QStringLiteral("2")); // idle
    auto* panel = show(new MeasurementStartPanel(openDevice()));
    WyDeviceBloc* holder = session->attributes();
    // The worst case: the device reports that it measures before the second click.
    QObject::connect(panel->actionButton(), &QPushButton::clicked, panel, [holder] {
        // Copies the current attributes, changes only the status and pushes the copy back through
        // the bloc, the object the panel follows. It runs inside the first click's signal, so the
        // state has already changed when the second click arrives.
        WyDeviceAttribute measuring = *holder->state().deviceAttribute;
        measuring.wyDeviceStatus = WyDeviceStatus::measuring;
        holder->updateDeviceAttributes(measuring);
    });
    // Drops what opening the page sent, so the counts below cover only the clicks.
    device->clearRequests();
    // The clicks go to the native window, not to the button, so Qt itself finds the widget under
    // the point, as with real input. That way the second click meets whatever the button has
    // become.
    QWindow* handle = window->windowHandle();
    ASSERT_NE(handle, nullptr);
    // The button's centre in window coordinates. The same point is used again for the later click
    // on "Stop".
    const QPoint at = panel->actionButton()->mapTo(window.get(), panel->actionButton()->rect().center());
    QTest::mouseDClick(handle, Qt::LeftButton, {}, at);
    ASSERT_TRUE(toastShown(QStringLiteral("Send")));
    EXPECT_EQ(device->rpcRequests(QStringLiteral("startMeasurement")).size(), 1);

    // Once the device reports that it measures, a click of its own on "Stop" stops both
    // cameras, and only that click did.
    ASSERT_TRUE(waitUntil([&] { return panel->actionButton()->text() == QStringLiteral("Stop"); }));
    QTest::mouseClick(handle, Qt::LeftButton, {}, at);
    ASSERT_TRUE(toastShown(QStringLiteral("Measurement has been stopped.")));
    // Two requests mean one stop for each of the M4R's two cameras. Nothing was cleared since
    // before the double click, so this total also proves that its second click sent no stop.
    EXPECT_EQ(device->rpcRequests(QStringLiteral("wyStopMeasure")).size(), 2);
}

TEST_F(MeasurementPagesTest, ARefusedStartShowsTheDevicesMessage)
{
    device->device().setStatus(QStringLiteral("2"));
    auto* panel = show(new MeasurementStartPanel(openDevice()));
    panel->pollingChoice()->click();
    EXPECT_EQ(panel->mode(), QStringLiteral("RoundRobin"));
    // The fault is limited to the start call, so the device's other requests still get their
    // normal answers while this one is refused with code 503 and a text.
    device->faults().refusalCode = QStringLiteral("503");
    device->faults().errorText = QStringLiteral("camera busy");
    device->faults().onlyMethods = {QStringLiteral("startMeasurement")};
    panel->actionButton()->click();
    ASSERT_TRUE(toastShown(QStringLiteral("camera busy")));
    EXPECT_EQ(device->rpcRequests(QStringLiteral("startMeasurement"))[0].params["measureMode"], "RoundRobin");
    // After a refusal the panel must be free again with its label unchanged, so that the operator
    // can try once more.
    EXPECT_FALSE(panel->busy());
    EXPECT_EQ(panel->actionButton()->text(), QStringLiteral("Start measurement"));
}

TEST_F(MeasurementPagesTest, StopGoesCameraByCameraAndEndsAtTheFirstRefusal)
{
    const DeviceScope scope = openDevice(); // M4R: two cameras
    device->clearRequests();
    // The function reports true only when every camera accepted the stop. The requests are checked
    // in order: camera 0 first, then camera 1.
    EXPECT_TRUE(runTask(stopMeasurementInTurn(scope, QStringLiteral("M4R"))));
    const auto stops = device->rpcRequests(QStringLiteral("wyStopMeasure"));
    ASSERT_EQ(stops.size(), 2);
    EXPECT_EQ(stops[0].params["cameraId"], 0);
    EXPECT_EQ(stops[1].params["cameraId"], 1);
    // Each stopped camera's picture is asked for a moment later.
    ASSERT_TRUE(waitUntil([&] { return device->rpcRequests(QStringLiteral("wyGetLatestPicture")).size() == 2; }));

    // Clearing starts the counts afresh, so the two stops and two pictures of the successful round
    // do not blur the refused one.
    device->clearRequests();
    device->faults().refusalCode = QStringLiteral("500");
    device->faults().onlyMethods = {QStringLiteral("wyStopMeasure")};
    EXPECT_FALSE(runTask(stopMeasurementInTurn(scope, QStringLiteral("M4R"))));
    EXPECT_EQ(device->rpcRequests(QStringLiteral("wyStopMeasure")).size(), 1) << "camera 1 is not asked";
    // Three times the 100 ms picture delay: a picture wrongly planned for the refused camera would
    // have been asked for by now.
    spinEventLoop(300ms);
    EXPECT_TRUE(device->rpcRequests(QStringLiteral("wyGetLatestPicture")).isEmpty());
}

TEST_F(MeasurementPagesTest, PicturesAfterAStopBelongToTheDevicePage)
{
    const DeviceScope scope = openDevice();
    device->clearRequests();
    EXPECT_TRUE(runTask(stopMeasurementInTurn(scope, QStringLiteral("M3"))));
    // The stop has been answered, but its picture request is still waiting out the 100 ms delay.
    // Closing the session has to drop that pending request; the 400 ms below would be long enough
    // for it to show up.
    session->close(); // the device page closes before the picture is due
    spinEventLoop(400ms);
    EXPECT_TRUE(device->rpcRequests(QStringLiteral("wyGetLatestPicture")).isEmpty());
}

TEST_F(MeasurementPagesTest, TheStopDialogAsksThenStopsAndCloses)
{
    const testsupport::PageRegistryScope registry;
    // openDeviceView() finds the dialog by its view key, so the measurement views have to be
    // registered before the first call.
    registerMeasurementViews(PageRegistry::instance());
    const DeviceScope scope = openDevice();
    device->clearRequests();
    openDeviceView(deviceviews::stopMeasuring, StopMeasuringArg {window.get(), scope});
    auto* dialog = window->findChild<KitDialog*>(QStringLiteral("stopMeasuringDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->message(), QStringLiteral("Are you sure to stop?"));
    // The dialog may delete itself on closing. The QPointer turns null in that case, so the wait
    // further down accepts a deleted dialog as well as a hidden one without touching freed memory.
    QPointer<KitDialog> guard(dialog);
    const auto buttons = dialog->findChildren<KitButton*>();
    // Fatal on purpose, since the next step indexes the second button. The order of the found
    // buttons decides which one confirms, so a new or moved button in the dialog breaks this test.
    ASSERT_EQ(buttons.size(), 2);
    buttons[1]->click(); // Confirm
    ASSERT_TRUE(toastShown(QStringLiteral("successful")));
    EXPECT_EQ(device->rpcRequests(QStringLiteral("wyStopMeasure")).size(), 2);
    ASSERT_TRUE(waitUntil([&] { return guard.isNull() || !guard->isVisible(); }));

    // In testing mode the Chinese dialog speaks of closing the debugging.
    AppLocalizer::instance().setLanguage(Language::zh_CN);
    // The third value of the argument chooses the testing mode; left out, as in the first call,
    // the dialog asks the ordinary question.
    openDeviceView(deviceviews::stopMeasuring, StopMeasuringArg {window.get(), scope, true});
    // The first dialog may still exist as a child of the window, so all dialogs with this name are
    // fetched and the last one is taken as the newest.
    const auto dialogs = window->findChildren<KitDialog*>(QStringLiteral("stopMeasuringDialog"));
    ASSERT_FALSE(dialogs.isEmpty());
    EXPECT_EQ(dialogs.last()->message(), QStringLiteral("确定要关闭调试吗？"));
    dialogs.last()->reject();
}

// The same fixture on a motorised model. Overriding model() is enough, as the base fixture sets up
// its device from it, and the start panel then shows steppers in place of the duration field.
class MotorisedPagesTest : public MeasurementPagesTest {
protected:
    QString model() const override { return QStringLiteral("J4R"); }
};

TEST_F(MotorisedPagesTest, MotorSettingsAreWrittenAtOnceAndTheStartIsACruise)
{
    device->device().setStatus(QStringLiteral("2"));
    const DeviceScope scope = openDevice();
    auto* panel = show(new MeasurementStartPanel(scope));
    ASSERT_TRUE(panel->stepperRows()->isVisible());
    EXPECT_FALSE(panel->durationInput()->isVisible());
    QSpinBox* velocity = panel->stepper(2);
    // The new value is read back after the step instead of being written into the test, so the
    // check does not depend on the simulator's starting speed or on the step size.
    velocity->stepUp();
    const int value = velocity->value();
    ASSERT_TRUE(waitUntil([&] { return !device->rpcRequests(QStringLiteral("wySetAttributes")).isEmpty(); }));
    // The parameters are compared as a whole, so a write that also carried other motor settings
    // would fail here. The step alone sends it; there is no save button to press.
    EXPECT_EQ(device->rpcRequests(QStringLiteral("wySetAttributes"))[0].params, Json({{"motorVelocity", value}}));
    // Beyond the write itself, the session's shared attributes must take over the new value,
    // because other pages read it from there.
    ASSERT_TRUE(waitUntil([&] { return scope.attributes->state().deviceAttribute->motorVelocity == value; }));
    EXPECT_TRUE(testsupport::logged(LogLevel::debug, QStringLiteral("motorVelocity-result:true")));

    panel->actionButton()->click();
    ASSERT_TRUE(toastShown(QStringLiteral("Send")));
    // The mode follows from the model, not from a choice on the panel. The duration field is
    // hidden here, yet both numbers are still sent, each as 10.
    EXPECT_EQ(device->rpcRequests(QStringLiteral("startMeasurement"))[0].params,
        Json::parse(R"({"measureMode":"Cruise","syncMeasureDuration":10,"roundRobinInterval":10})"));
}

// ---- sync and export --------------------------------------------------------------------

TEST_F(MeasurementPagesTest, SyncThenExportTheSameRecordsToNewFilesEachTime)
{
    startEngineOnce();
    const DeviceScope scope = openDevice();
    const QString documents = dirs.documents();

    // Before any sync there is nothing to export: it says so and writes no file.
    {
        // progress() is null until the first update arrives, hence the null check in the wait. The
        // wait ends on every state but running, so an unexpected failure shows in the checks below
        // and not as a timeout.
        auto* early = show(new MeasurementExport(scope));
        early->exportButton()->click();
        ASSERT_TRUE(waitUntil(
            [&] { return early->progress() && early->progress()->state != ExportState::running; }, kJobDeadline));
        EXPECT_EQ(early->doneTag()->text(),
            QStringLiteral("No records to export: synchronize the data first, or choose another time range"));
        EXPECT_TRUE(early->doneTag()->isVisibleTo(early));
        EXPECT_FALSE(early->errorTag()->isVisibleTo(early));
        // The filter includes hidden files, so a temporary file left behind under a dot name would
        // be noticed too.
        EXPECT_TRUE(QDir(documents).entryList(QDir::Files | QDir::Hidden).isEmpty());
        // Deleted before the real export, so that this page does not go on following the progress
        // stream, which all export pages share.
        delete early;
    }

    auto* sync = show(new MeasurementSync(scope));
    EXPECT_EQ(runTask(sync->baseUrl()), device->baseUrl()) << "the device's own port";
    EXPECT_EQ(sync->syncButton()->text(), QStringLiteral("Synchronize data"));
    sync->syncButton()->click();
    ASSERT_TRUE(
        waitUntil([&] { return sync->progress() && sync->progress()->state == SyncState::finished; }, kJobDeadline));
    EXPECT_EQ(sync->doneTag()->text(), QStringLiteral("Completed"));
    EXPECT_EQ(sync->syncButton()->text(), QStringLiteral("Resynchronize"));
    EXPECT_FALSE(sync->showsProgress());
    EXPECT_FALSE(device->rpcRequests(QStringLiteral("getDisplacementRecords")).isEmpty());
    // The overview's history chart now finds the records.
    ChartQueryData1 history = ChartQueryData1::initial(QDateTime::currentDateTime());
    // The query starts out as a realtime one. It must be switched to history, with a target and a
    // time range of two hours (7200 s) around the simulator's records, before the chart reads from
    // the synchronized database.
    history.isRealtime = false;
    history.targetId = QStringLiteral("T01");
    history.startTime = QDateTime::fromMSecsSinceEpoch(1704067200000);
    history.endTime = history.startTime.addSecs(7200);
    runTask(session->chart()->updateChartQuery(history, deviceId()));
    EXPECT_EQ(session->chart()->state().historyData.size(), 3000) << "the newest 3,000 of T01's 3,600 records";

    auto* page = show(new MeasurementExport(scope));
    for (const char* expected : {"WY-M4R-0001.csv", "WY-M4R-0001_2.csv"}) {
        // After the first export the state stays finished, so waiting for the state alone would
        // pass at once in the second round. The update count taken before the click makes the wait
        // ask for news from this job.
        const int before = page->progressUpdates();
        page->exportButton()->click();
        ASSERT_TRUE(waitUntil(
            [&] { return page->progressUpdates() > before && page->progress()->state == ExportState::finished; },
            kJobDeadline));
        EXPECT_TRUE(QFileInfo::exists(QDir(documents).filePath(QString::fromLatin1(expected)))) << expected;
    }
    EXPECT_EQ(page->doneTag()->text(), QStringLiteral("Export complete. Please go to Data Center to view."));
    const QStringList lines = [&] {
        QFile f(QDir(documents).filePath(QStringLiteral("WY-M4R-0001.csv")));
        // A non-fatal check, because the lambda returns a value. If the file cannot be opened, the
        // line count below fails as well.
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }();
    // 1 + 4 * 3600 gives 14,401 lines. Empty parts are skipped in the split, so a line break at
    // the end of the file does not add one.
    EXPECT_EQ(lines.size(), 1 + 4 * 3600) << "a header and every record of the four targets";

    page->xlsxChoice()->click();
    const int before = page->progressUpdates();
    page->exportButton()->click();
    ASSERT_TRUE(
        waitUntil([&] { return page->progressUpdates() > before && page->progress()->state == ExportState::finished; },
            kJobDeadline));
    // The name carries no number although two CSV files exist: the suffix is added only when the
    // full name, extension included, is already taken.
    EXPECT_TRUE(QFileInfo::exists(QDir(documents).filePath(QStringLiteral("WY-M4R-0001.xlsx"))));
}

TEST_F(MeasurementPagesTest, ASyncCutMidwaySaysWhyAndOffersTheSettingsAgain)
{
    startEngineOnce();
    const DeviceScope scope = openDevice();
    auto* sync = show(new MeasurementSync(scope));
    // The device stops answering record requests once the first page went out.
    QObject::connect(device.get(), &devicesim::DeviceSimulator::requestReceived, sync,
        [this](const QString&, const QString&, const QString& method) {
            // Runs for every request the simulator receives, but arms the fault only at the first
            // record request. Naming just this method in the fault leaves the device's other calls
            // working, so the sync fails halfway and not at the connection.
            if (method == QLatin1String("getDisplacementRecords")) {
                device->faults().httpStatus = 500;
                device->faults().errorText = QStringLiteral("storage offline");
                device->faults().onlyMethods = {method};
            }
        });
    sync->syncButton()->click();
    ASSERT_TRUE(
        waitUntil([&] { return sync->progress() && sync->progress()->state != SyncState::running; }, kJobDeadline));
    EXPECT_EQ(sync->progress()->state, SyncState::failed);
    ASSERT_TRUE(sync->errorTag()->isVisibleTo(sync));
    // Only the prefix is compared, as the reason behind it comes from the engine. The whole text
    // is printed if the check fails.
    EXPECT_TRUE(sync->errorTag()->text().startsWith(QStringLiteral("Failed: ")))
        << sync->errorTag()->text().toStdString();
    EXPECT_FALSE(sync->showsProgress());
    // "Resynchronize" belongs to a finished sync. After a failure the button goes back to its
    // first label, and the settings take the place of the progress panel.
    EXPECT_EQ(sync->syncButton()->text(), QStringLiteral("Synchronize data"));
}

TEST_F(MeasurementPagesTest, ExportChecksItsChoicesAndShowsTheEnginesProgress)
{
    const DeviceScope scope = openDevice();
    // The page gets a function that records its commands in place of the engine, so the test sees
    // exactly what would be sent and plays the engine's answers itself through the progress
    // stream.
    std::vector<ExportCommand> sent;
    auto* page = show(new MeasurementExport(scope, [&](const ExportCommand& c) { sent.push_back(c); }));
    // No field: refused.
    page->fieldTag(0)->click();
    // Fields 0 and 1 are the ones chosen at the start, so clicking both leaves none. Field 4,
    // clicked later, is the fifth flag in the expected ExportFields.
    page->fieldTag(1)->click();
    page->exportButton()->click();
    ASSERT_TRUE(toastShown(QStringLiteral("Please select at least one export field")));
    page->fieldTag(4)->click(); // R
    // No target: refused.
    page->targetSelector()->allToggle()->click();
    // All targets start out chosen, so one click on the toggle for all has cleared them.
    page->exportButton()->click();
    ASSERT_TRUE(toastShown(QStringLiteral("Select at least one target")));
    EXPECT_TRUE(sent.empty());
    // T02 then T01: the request names them in that order.
    page->targetSelector()->toggle(QStringLiteral("T02"));
    page->targetSelector()->toggle(QStringLiteral("T01"));
    page->dateRange()->takePicked({QDate(2024, 3, 1), QDate(2024, 3, 5)});
    page->exportButton()->click();
    // Exactly one command, so neither of the two refused clicks has sent anything.
    ASSERT_EQ(sent.size(), 1u);
    const auto& request = std::get<ExportCommandStart>(sent[0].value).request;
    EXPECT_EQ(request.targetIds, (std::vector<std::string> {"T02", "T01"}));
    EXPECT_EQ(request.fields, (ExportFields {false, false, false, false, true}));
    // The picked first day becomes its midnight in local time, so the expected number depends on
    // the machine's time zone and is computed here, not written out.
    EXPECT_EQ(request.startTime, QDateTime(QDate(2024, 3, 1), QTime(0, 0)).toMSecsSinceEpoch());
    EXPECT_EQ(request.outputPath, QDir(dirs.documents()).filePath(QStringLiteral("WY-M4R-0001.csv")).toStdString());
    EXPECT_EQ(request.databasePath, getDatabasePath(deviceId()).toStdString());

    // A running job shows its progress; a total of 0 divides nothing.
    ExportProgress::zoltSignalStream().publish(ExportProgress {ExportState::running, 0, 0, std::nullopt}, {});
    // Checked without running the event loop: publish() reaches the page before it returns.
    ASSERT_TRUE(page->showsProgress());
    ProgressPanel* progress = page->progressPanel();
    EXPECT_EQ(progress->line()->text(), QStringLiteral("Exporting... 0/0"));
    EXPECT_EQ(progress->percent()->text(), QStringLiteral("0.00%"));
    ExportProgress::zoltSignalStream().publish(ExportProgress {ExportState::running, 500, 120, std::nullopt}, {});
    EXPECT_EQ(progress->line()->text(), QStringLiteral("Exporting... 120/500"));
    EXPECT_EQ(progress->percent()->text(), QStringLiteral("24.00%"));
    // The bar counts in thousandths: 120 of 500 is 0.24, shown as 24.00% and as the value 240.
    EXPECT_EQ(progress->bar()->value(), 240);
    progress->stopButton()->click();
    ASSERT_EQ(sent.size(), 2u);
    // The stop button only sends the command. The panel goes away when the engine reports the
    // stopped state, which the test publishes next.
    EXPECT_TRUE(std::holds_alternative<ExportCommandStop>(sent[1].value));
    ExportProgress::zoltSignalStream().publish(ExportProgress {ExportState::stopped, 500, 130, "cancelled"}, {});
    EXPECT_FALSE(page->showsProgress());
    // A stopped job that carries a message shows both tags: that it was terminated, and the
    // reason.
    EXPECT_EQ(page->doneTag()->text(), QStringLiteral("Export Terminated"));
    EXPECT_EQ(page->errorTag()->text(), QStringLiteral("Export Failed: cancelled"));
}

TEST_F(MeasurementPagesTest, WithoutAConnectionManagerTheSyncUsesTheSavedPort)
{
    // Saved with its port; the gateway is elsewhere.
    saveDevice();
    // Copies the current addresses and changes only the gateway port, so a page that took the
    // gateway's port and not the saved one would build a different address and fail the check.
    OutsideAddresses elsewhere = OutsideAddresses::current();
    elsewhere.deviceGatewayPort = 9;
    OutsideAddresses::setCurrent(elsewhere);
    DeviceScope scope = openDevice();
    scope.connection = nullptr; // as a sub-page finds it while the device page closes
    std::vector<SyncCommand> sent;
    auto* sync = show(new MeasurementSync(scope, [&sent](const SyncCommand& command) { sent.push_back(command); }));
    EXPECT_EQ(runTask(sync->baseUrl()), device->baseUrl()) << "the saved port, not the product's 9999";
    sync->syncButton()->click();
    // The page works out the address in a task before it sends the command, so the command does
    // not come within the click and has to be waited for.
    ASSERT_TRUE(waitUntil([&] { return !sent.empty(); }));
    ASSERT_TRUE(std::holds_alternative<SyncCommandStart>(sent[0].value));
    EXPECT_EQ(std::get<SyncCommandStart>(sent[0].value).request.baseUrl, device->baseUrl().toStdString());
}

TEST_F(MeasurementPagesTest, ADateRangeOfOneDayIsRefusedAndKeepsTheRangeBefore)
{
    const DeviceScope scope = openDevice();
    auto* page = show(new MeasurementSync(scope, [](const SyncCommand&) {}));
    page->dateRange()->takePicked({QDate(2024, 3, 1), QDate(2024, 3, 5)});
    // A list with a single day is no range. It is refused with a toast, and the box must still
    // show the earlier valid one.
    page->dateRange()->takePicked({QDate(2024, 3, 9)});
    ASSERT_TRUE(toastShown(QStringLiteral("Please select the correct time range")));
    EXPECT_EQ(page->dateRange()->box()->text(), QStringLiteral("2024-03-01 to 2024-03-05"));

    DateRangePicker* picker = page->dateRange()->openPicker();
    picker->pick(QDate::currentDate());
    EXPECT_EQ(picker->picked(), QList<QDate> {QDate::currentDate()});
    picker->pick(QDate::currentDate().addDays(-2));
    // The later day was picked first, but the picker keeps the two in ascending order, so the
    // start of the range is the earlier day whichever way the operator clicks.
    EXPECT_EQ(picker->picked(), (QList<QDate> {QDate::currentDate().addDays(-2), QDate::currentDate()}));
    picker->accept();
    // accept() hands the picked days to the page, and the range then starts at the first day's
    // midnight in local time.
    EXPECT_EQ(page->dateRange()->range()->start,
        QDateTime(QDate::currentDate().addDays(-2), QTime(0, 0)).toMSecsSinceEpoch());
}

// The sync and export pages sit in a sheet at most 450 wide: in every language the
// running job's two buttons show their whole texts inside it, side by side where they fit.
TEST_F(MeasurementPagesTest, TheRunningJobsButtonsFitTheSheetInEveryLanguage)
{
    const DeviceScope scope = openDevice();
    auto* sync = show(new MeasurementSync(scope, [](const SyncCommand&) {}));
    auto* exporter = show(new MeasurementExport(scope, [](const ExportCommand&) {}));
    // Publishing a running state on the two shared streams is enough to bring up both progress
    // panels; no job runs, because the pages were given functions that ignore their commands.
    SyncProgress::zoltSignalStream().publish(
        SyncProgress {SyncState::running, 10, 4, 42.5, std::string("T01"), std::nullopt}, {});
    ExportProgress::zoltSignalStream().publish(ExportProgress {ExportState::running, 500, 120, std::nullopt}, {});
    // The application's own font size (the default one is smaller).
    const QFont before = QApplication::font();
    QFont font = before;
    font.setPixelSize(14);
    QApplication::setFont(font);
    for (Language language : kAllLanguages) {
        AppLocalizer::instance().setLanguage(language);
        for (RecordJobPage* page : std::initializer_list<RecordJobPage*> {sync, exporter}) {
            const std::string where
                = AppL10n::current().localeName().toStdString() + " " + page->metaObject()->className();
            // A new language changes the texts and with them the size hints. The layouts settle
            // only with the next events, so measuring before that would use the old widths.
            testsupport::spinEventLoop(50ms);
            EXPECT_LE(page->minimumSizeHint().width(), 450) << where;
            ProgressPanel* panel = page->progressPanel();
            ASSERT_TRUE(panel->isVisible()) << where;
            for (KitButton* button : {panel->stopButton(), panel->backgroundButton()}) {
                // A button narrower than its size hint would cut its text. The second check keeps
                // its right edge within the panel; both values are in the panel's coordinates.
                EXPECT_GE(button->width(), button->sizeHint().width()) << where << " " << button->text().toStdString();
                EXPECT_LE(button->geometry().right(), panel->width()) << where;
            }
            // Only English has to fit both buttons in one row. Longer texts in other languages may
            // stack them, as long as each button is whole.
            if (language == Language::en_US) {
                EXPECT_TRUE(panel->buttonsSideBySide()) << where;
            }
        }
    }
    // Font and language hold for the whole application, so they are put back for the tests that
    // run later in the same process.
    QApplication::setFont(before);
    AppLocalizer::instance().setLanguage(Language::en_US);
}

// ---- timed measurement ------------------------------------------------------------------

TEST_F(MeasurementPagesTest, TheSchedulePanelLoadsValidatesAndWarnsWhenOnlyTheCloudKeptIt)
{
    // The schedule goes to the device and to the platform. Without a login the platform half,
    // which this test relies on at the end, could not be written.
    signIn();
    const DeviceScope scope = openDevice();
    auto* panel = show(new MeasurementSchedulePanel(scope, QStringLiteral("M4R")));
    EXPECT_TRUE(panel->showsLoading());
    ASSERT_TRUE(waitUntil([&] { return !panel->showsLoading(); }));
    ASSERT_TRUE(waitUntil([&] { return panel->controller()->editor().status.has_value(); }));
    EXPECT_EQ(panel->statusText()->text(), QStringLiteral("Measurement status: automatic measurement"));
    EXPECT_TRUE(panel->stopButton()->isVisibleTo(panel));
    EXPECT_FALSE(panel->saveButton()->isVisibleTo(panel));

    // Stopping reloads; the device's schedule is still on.
    panel->stopButton()->click();
    // Stopping reloads the schedule, so the test waits until the save button shows and the
    // controller is free again; editing sooner could collide with the reload.
    ASSERT_TRUE(waitUntil([&] { return panel->saveButton()->isVisibleTo(panel) && !panel->controller()->busy(); }));
    EXPECT_EQ(panel->statusText()->text(), QStringLiteral("Timed measurement plan is running"));
    EXPECT_TRUE(panel->nextStart()->text().startsWith(QStringLiteral("Next start: ")));

    // An interval of 0 keeps the save from going out.
    ScheduleCards* cards = panel->cards();
    panel->controller()->edit([](ScheduleEditor& e) { e.triggerType = MeasureScheduleTriggerType::interval; });
    ScheduleNumberField* interval = cards->numberField(ScheduleField::intervalMinutes);
    ASSERT_TRUE(interval->isVisibleTo(panel));
    interval->input()->selectAll();
    QTest::keyClicks(interval->input(), QStringLiteral("0"));
    EXPECT_EQ(interval->message()->text(), QStringLiteral("Enter 1~1440"));
    device->clearRequests();
    panel->saveButton()->click();
    spinEventLoop(200ms);
    EXPECT_TRUE(device->rpcRequests(QStringLiteral("setMeasureSchedule")).isEmpty());

    // The device refuses; the platform keeps it; the operator is told.
    interval->input()->selectAll();
    QTest::keyClicks(interval->input(), QStringLiteral("30"));
    // The refusal carries the device's own present schedule and status beside the error code, so
    // the panel receives a complete answer that still says no.
    Json refusal = Json {{"code", "500"}, {"msg", "error"}};
    refusal["data"]["schedule"] = device->device().schedule();
    refusal["data"]["status"] = device->device().scheduleStatus();
    device->setReply(QStringLiteral("setMeasureSchedule"), refusal);
    panel->saveButton()->click();
    ASSERT_TRUE(toastShown(QStringLiteral("The device did not accept the schedule; it was kept on the cloud")));
    // When only the platform kept the schedule, the warning must stand alone: a success toast
    // beside it would tell the operator that the device follows the new plan.
    EXPECT_FALSE(toastTexts(*window).contains(QStringLiteral("successful")));
    const auto writes = platformRequests("POST", QStringLiteral("/attributes/SHARED_SCOPE"));
    ASSERT_EQ(writes.size(), 1u);
    // The field is in minutes and the platform's trigger in seconds: 30 * 60 = 1800.
    EXPECT_EQ(writes[0].json()["measureSchedule"]["trigger"]["everySeconds"], 1800);
}

TEST_F(MeasurementPagesTest, TheScheduleEditorsControlsFollowTheirRules)
{
    const DeviceScope scope = openDevice();
    auto* panel = show(new MeasurementSchedulePanel(scope, QStringLiteral("M4R")));
    ASSERT_TRUE(waitUntil([&] { return !panel->showsLoading() && panel->controller()->editor().status; }));
    ScheduleCards* cards = panel->cards();
    ScheduleController* c = panel->controller();

    // Custom windows: the only one cannot go; "Next day" for a window across midnight.
    c->edit([](ScheduleEditor& e) {
        // A draft without days means every weekday, which is why all seven chips show as chosen
        // further down although none is stored.
        e.windowDrafts = {WindowDraft {QStringLiteral("08:00"), QStringLiteral("18:00"), std::nullopt}};
        e.choosePreset(WindowPreset::custom);
    });
    ASSERT_EQ(cards->windowCards().size(), 1);
    spinEventLoop(); // new cards show with the next events
    EXPECT_FALSE(cards->windowDelete(0)->isEnabled());
    EXPECT_FALSE(cards->windowNextDay(0)->isVisibleTo(cards));
    ScheduleTimeInput* start = cards->windowTime(0, true);
    start->edit()->selectAll();
    QTest::keyClicks(start->edit(), QStringLiteral("22:00"));
    EXPECT_EQ(c->editor().windowDrafts[0].start, QStringLiteral("22:00"));
    // The window now runs from 22:00 to 18:00. An end earlier than the start can only lie on the
    // following day, so the hint appears.
    EXPECT_TRUE(cards->windowNextDay(0)->isVisibleTo(cards));
    start->edit()->selectAll();
    QTest::keyClicks(start->edit(), QStringLiteral("25:00"));
    EXPECT_EQ(start->message()->text(), QStringLiteral("Enter time in HH:mm or HH:mm:ss format"));
    // 25:00 is not a time, so it cannot be compared with the end; the hint goes away and the
    // format message takes its place.
    EXPECT_FALSE(cards->windowNextDay(0)->isVisibleTo(cards));

    // Weekdays: all seven shown chosen without days; the last one stays.
    EXPECT_TRUE(cards->weekdayChip(0, QStringLiteral("sun"))->isChecked());
    cards->weekdayChip(0, QStringLiteral("sun"))->click();
    // The first click turns "no days stored" into an explicit list. Sunday is last in dayKeys(),
    // so removing it leaves the first six.
    EXPECT_EQ(c->editor().windowDrafts[0].days, dayKeys().mid(0, 6));
    EXPECT_FALSE(cards->weekdayChip(0, QStringLiteral("sun"))->isChecked());

    cards->addWindowButton()->click();
    ASSERT_EQ(cards->windowCards().size(), 2);
    // The rule that the last window cannot be deleted depends on the count, so adding a second one
    // frees the first one's button as well.
    EXPECT_TRUE(cards->windowDelete(0)->isEnabled());

    // Fixed times through the picker: twice the same time is kept once.
    c->edit([](ScheduleEditor& e) { e.triggerType = MeasureScheduleTriggerType::times; });
    EXPECT_TRUE(cards->fixedTimeBlock()->isVisibleTo(cards));
    for (int i = 0; i < 2; ++i) {
        FixedTimePicker* picker = cards->openTimePicker();
        // Row numbers equal the hours and minutes they show, so rows 12 and 0 give 12:00. The loop
        // confirms the same time twice.
        picker->hours()->setCurrentRow(12);
        picker->minutes()->setCurrentRow(0);
        picker->confirm();
    }
    EXPECT_EQ(c->editor().fixedTimes, QStringList {QStringLiteral("12:00")});

    // Sleep on turns catch-up on; the wake pill says whether the device woke.
    c->edit([](ScheduleEditor& e) {
        // Both are switched off first, so that the one click on the sleep switch must be what
        // turns catch-up on.
        e.setSleepEnabled(false);
        e.catchUp = false;
    });
    cards->sleepSwitch()->click();
    EXPECT_TRUE(c->editor().sleepEnabled);
    EXPECT_TRUE(cards->catchUpSwitch()->isChecked());
    device->device().setWakeRefused(true);
    cards->wakeButton()->click();
    ASSERT_TRUE(toastShown(QStringLiteral("failed")));
}

TEST_F(MeasurementPagesTest, ARotatableModelMeasuresInCruiseModeOnly)
{
    const DeviceScope scope = openDevice();
    // The simulated device keeps the fixture's model; the panel goes by the model name it is
    // given, so a rotatable one can be tested here.
    auto* panel = show(new MeasurementSchedulePanel(scope, QStringLiteral("J4R")));
    ASSERT_TRUE(waitUntil([&] { return !panel->showsLoading() && panel->controller()->editor().status; }));
    EXPECT_EQ(panel->cards()->modeValue()->text(), QStringLiteral("Cruise"));
    // Opening the mode choice must have no effect for such a model. The short spin gives a menu or
    // a late change time to appear before the mode is checked.
    panel->cards()->openChoice(2);
    spinEventLoop(50ms);
    EXPECT_EQ(panel->controller()->editor().measureMode, MeasureScheduleMode::cruise);
    EXPECT_FALSE(panel->cards()->numberField(ScheduleField::pollingInterval)->isVisibleTo(panel));
}

// ---- closing with calls in flight -----------------------------------------------------

TEST_F(MeasurementPagesTest, TheSchedulePanelThatClosesEndsItsDeviceAndPlatformCalls)
{
    signIn();
    const DeviceScope scope = openDevice();
    // Both clients must be idle before the panel opens. Otherwise replies still running from the
    // opening of the page would be mistaken for the panel's own.
    ASSERT_TRUE(testsupport::repliesEnd(&api));
    ASSERT_TRUE(testsupport::repliesEnd(&service->client()));
    devicesim::DeviceSimFaults silent;
    silent.noAnswer = true;
    silent.onlyMethods = {QStringLiteral("getMeasureSchedule")};
    device->faults() = silent;
    platform.http().clearRequests();
    // An hour, in milliseconds: within the test the platform does not answer, just as the device
    // stays silent on the schedule call. Replies that end after the panel is deleted can thus only
    // have been ended by its closing.
    platform.http().setRequestDelay(3'600'000);
    QPointer<QWidget> panel = show(new MeasurementSchedulePanel(scope, QStringLiteral("M4R")));
    // Both calls have to be on their way before the panel is deleted, or the test would pass
    // without having anything to end.
    ASSERT_TRUE(waitUntil([&] { return device->rpcRequests(QStringLiteral("getMeasureSchedule")).size() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return !platform.http().requests().empty(); }));
    delete panel.data();
    EXPECT_TRUE(testsupport::repliesEnd(&api)) << testsupport::repliesOf(&api) << " device replies left";
    EXPECT_TRUE(testsupport::repliesEnd(&service->client()))
        << testsupport::repliesOf(&service->client()) << " platform replies left";
    // Back to immediate answers, so that nothing after this point waits for the hour.
    platform.http().setRequestDelay(0);
}

TEST_F(MeasurementPagesTest, AStartThatRunsOnAfterItsPanelEndsWithTheDevicePage)
{
    const DeviceScope scope = openDevice();
    ASSERT_TRUE(testsupport::repliesEnd(&api));
    devicesim::DeviceSimFaults silent;
    silent.noAnswer = true;
    silent.onlyMethods = {QStringLiteral("startMeasurement")};
    device->faults() = silent;
    auto* panel = show(new MeasurementStartPanel(scope));
    panel->start();
    ASSERT_TRUE(waitUntil([&] { return device->rpcRequests(QStringLiteral("startMeasurement")).size() == 1; }));
    delete panel;
    spinEventLoop(50ms);
    // Unlike the schedule panel's calls, a start belongs to the device page's session: the
    // operator has asked for it, so deleting the panel leaves its one reply open.
    EXPECT_EQ(testsupport::repliesOf(&api), 1) << "the start goes on when its panel closes";
    // Closing the session is what ends the call. The device never answers it, so the reply could
    // not have finished by itself.
    session->close();
    EXPECT_TRUE(testsupport::repliesEnd(&api)) << testsupport::repliesOf(&api) << " replies left";
}
