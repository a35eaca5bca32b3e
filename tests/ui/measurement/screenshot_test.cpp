// Draws the measurement views as the operator sees them: the start panel of a fixed and
// of a motorised device, the stop dialog, the export and sync pages (settings, running,
// done), and the timed-measurement panel with its editor open, in English, simplified and
// traditional Chinese and Russian. Skipped unless WY_SCREENSHOT_DIR names a folder for the pictures.
#include "measurement_fixture.h"

#include "engine/engine_bridge.h"
#include "kit/kit_dialog.h"
#include "kit/popup_wrap.h"
#include "state/device_session.h"
#include "state/target_bloc.h"
#include "state/wy_device_bloc.h"
#include "ui/measurement/measurement_export.h"
#include "ui/measurement/measurement_start_panel.h"
#include "ui/measurement/measurement_sync.h"
#include "ui/measurement/schedule_panel.h"

#include <QApplication>
#include <QDir>
#include <QStyleFactory>

using namespace std::chrono_literals;
using testsupport::runTask;
using testsupport::waitUntil;

namespace {

// An ASSERT returns from this helper alone, and only works in a void function. After a null image
// the caller therefore goes on to the next view.
void save(QWidget* widget, const QString& name)
{
    // Runs the event loop before the grab so that posted layout, paint and signal work can finish
    // and the picture shows the current state.
    testsupport::spinEventLoop(200ms);
    const QImage image = widget->grab().toImage();
    ASSERT_FALSE(image.isNull());
    const QString dir = qEnvironmentVariable("WY_SCREENSHOT_DIR");
    // Creates missing parent folders and succeeds when the folder is already there, so it can run
    // before each picture.
    QDir().mkpath(dir);
    EXPECT_TRUE(image.save(dir + QStringLiteral("/measurement_") + name + QStringLiteral(".png")));
}

} // namespace

class MeasurementScreenshotTest : public MeasurementTest {
protected:
    // Returns the scope after waiting for the attributes and at least one target, so that the
    // views opened on it have data to draw.
    DeviceScope openDevice()
    {
        // The login is set on the config before the session is created from the same config. It is
        // a raw pointer to the fixture's service, which must therefore outlive its use.
        auto cfg = std::const_pointer_cast<DeviceHomeConfig>(config());
        contextOf(cfg).login = service.get();
        session = std::make_unique<DeviceSession>(
            deviceId(), cfg->apiClient(), DatabaseWorker::instance(), sessionOptionsOf(cfg));
        runTask(session->initializeDevice());
        EXPECT_TRUE(waitUntil([&] { return session->attributes()->state().deviceAttribute.has_value(); }));
        EXPECT_TRUE(waitUntil([&] { return !session->targets()->state().targets.isEmpty(); }));
        return DeviceScope::of(*session, cfg);
    }

    // The session is destroyed first because it was built on the config and client that the base
    // fixture set up. The other order could leave it using things that are already gone.
    void TearDown() override
    {
        session.reset();
        MeasurementTest::TearDown();
    }

    std::unique_ptr<DeviceSession> session;
};

TEST_F(MeasurementScreenshotTest, viewsInThreeLanguages)
{
    // The check comes before the session and the windows are created, so an ordinary run skips
    // that work.
    if (qEnvironmentVariableIsEmpty("WY_SCREENSHOT_DIR")) {
        GTEST_SKIP() << "WY_SCREENSHOT_DIR is not set";
    }
    // One style that Qt draws itself keeps the pictures from depending on the desktop's native
    // look.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // Set before the session opens, so that the attributes it first reads already carry this
    // status.
    device->device().setStatus(QStringLiteral("2"));
    signIn();
    const DeviceScope scope = openDevice();
    QWidget window;
    window.resize(1000, 820);
    window.show();
    const std::pair<Language, const char*> languages[]
        = {{Language::en_US, "en"}, {Language::zh_CN, "zh"}, {Language::zh_HK, "hk"}, {Language::ru_RU, "ru"}};
    for (const auto& [language, tag] : languages) {
        AppLocalizer::instance().setLanguage(language);
        // The language tag goes into each file name, so a later pass does not overwrite the
        // pictures of an earlier one.
        const QString suffix = QLatin1Char('_') + QString::fromLatin1(tag);

        openMeasurementStartPanel(&window, scope);
        auto* popup = window.findChild<PopupWrap*>(QStringLiteral("measurementStartPopup"));
        ASSERT_NE(popup, nullptr);
        save(popup, QStringLiteral("start") + suffix);
        popup->close();
        // Lets the closed popup go before the next pass. The popup is found by its object name, so
        // one left behind could be found again in place of the new one.
        testsupport::spinEventLoop(50ms);

        QWidget* dialog = openStopMeasuringDialog(&window, scope, false);
        save(dialog, QStringLiteral("stop_dialog") + suffix);
        static_cast<KitDialog*>(dialog)->reject();

        // The command handler does nothing, so no export starts from this page. The states are
        // published by hand below.
        auto exportPage = std::make_unique<MeasurementExport>(scope, [](const ExportCommand&) {});
        exportPage->resize(450, 720);
        exportPage->show();
        save(exportPage.get(), QStringLiteral("export") + suffix);
        // The page gets its progress from a shared signal stream, so publishing there shows the
        // running and failed states without a real export.
        ExportProgress::zoltSignalStream().publish(ExportProgress {ExportState::running, 500, 120, std::nullopt}, {});
        save(exportPage.get(), QStringLiteral("export_running") + suffix);
        ExportProgress::zoltSignalStream().publish(ExportProgress {ExportState::failed, 500, 120, "disk full"}, {});
        save(exportPage.get(), QStringLiteral("export_failed") + suffix);

        auto syncPage = std::make_unique<MeasurementSync>(scope, [](const SyncCommand&) {});
        syncPage->resize(450, 600);
        syncPage->show();
        // Running progress carries a name in its optional field, while the finished one below
        // leaves both optional fields empty.
        SyncProgress running {SyncState::running, 10, 4, 42.5, std::string("T01"), std::nullopt};
        SyncProgress::zoltSignalStream().publish(running, {});
        save(syncPage.get(), QStringLiteral("sync_running") + suffix);
        SyncProgress::zoltSignalStream().publish(
            SyncProgress {SyncState::finished, 10, 10, 100, std::nullopt, std::nullopt}, {});
        save(syncPage.get(), QStringLiteral("sync_done") + suffix);

        // Draws the same panel wide and narrow. The width is part of the file name, which keeps
        // the two pictures apart.
        for (const int width : {460, 340}) {
            auto panel = std::make_unique<MeasurementSchedulePanel>(scope, QStringLiteral("M4R"));
            panel->resize(width, 1500);
            panel->show();
            // The edit below writes through status, so it is not enough for the loading state to
            // end: status must be set too.
            ASSERT_TRUE(waitUntil([&] { return !panel->showsLoading() && panel->controller()->editor().status; }));
            // Opens the parts a plain schedule hides: the custom windows, the fixed times, and the
            // polling interval that comes with RoundRobin.
            panel->controller()->edit([](ScheduleEditor& e) {
                e.choosePreset(WindowPreset::custom);
                e.triggerType = MeasureScheduleTriggerType::times;
                e.addFixedTime(QStringLiteral("06:30"));
                e.addFixedTime(QStringLiteral("18:00"));
                e.measureMode = MeasureScheduleMode::roundRobin;
                e.status->timeTrusted = false;
            });
            save(panel.get(), QStringLiteral("schedule_%1").arg(width) + suffix);
        }
    }
    // The localizer is shared by the whole process. Without this line the last language of the
    // loop, Russian, would stay on for tests that run afterwards.
    AppLocalizer::instance().setLanguage(Language::zh_CN);
}
