// Draws the device views as a user sees them on a real display: the data view with live
// series (chart, hover, table), the chart query row and the video page. With
// WY_SCREENSHOT_DIR set the pictures are written there, in English and Chinese, and the
// data view and query row in the light and dark themes.
#include "app/l10n/app_localizer.h"
#include "app/settings/app_config_bloc.h"
#include "app/theme/theme_applier.h"
#include "support/coro_test.h"
#include "support/fake_connectivity_watcher.h"
#include "ui/device_home/chart_query_row.h"
#include "ui/device_home/data_chart_view.h"
#include "ui/device_home/data_view.h"
#include "ui/device_home/logic/data_series.h"
#include "ui/device_home/media_engine.h"
#include "ui/device_home/mpv_video_view.h"
#include "ui/device_home/video_player.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QScreen>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>

using namespace std::chrono_literals;

namespace {

// Shows real widgets with made-up data and grabs them from the screen, so these tests need a
// display and skip themselves when no output folder is set. Each picture follows the same path:
// build and show the widget, wait until it is exposed, give it its input, flush, then save. The
// live and history inputs derive from one `now` taken at the start of a test, which lets a hover
// position be worked out from the same timestamps as the rows. Language and theme belong to the
// whole application, so they are set before the widgets of a pass are built.
void save(QWidget& widget, const QString& name)
{
    // Lets pending layout and paint events run, or the grab could show the state before the last
    // change.
    testsupport::spinEventLoop(100ms);
    // Reads the pixels from the screen by window id instead of rendering the widget again, so the
    // widget has to be a shown window at this point.
    const QImage image = widget.screen()->grabWindow(widget.winId()).toImage();
    EXPECT_FALSE(image.isNull()) << name.toStdString();
    const QString dir = qEnvironmentVariable("WY_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        // mkpath also succeeds when the folder exists, so it can run for each picture.
        QDir().mkpath(dir);
        EXPECT_TRUE(image.save(dir + QStringLiteral("/") + name + QStringLiteral(".png")));
    }
}

// Rows run from `now` backwards, 200 ms apart: 3000 points cover 600 s. Values are computed from
// the timestamp and not from the index, so a given moment has the same value whatever the number
// of points.
DataViewInput liveDisplacement(int points, qint64 now)
{
    const SeriesSet set = displacementSeries();
    // The last field is a callable that does nothing, where environmentHistory leaves it empty;
    // the second field differs between the two as well.
    DataViewInput in {{}, true, set.title, set.series, [] {}};
    for (int i = 0; i < points; ++i) {
        // The cast comes before the multiplication so that the product is formed in 64 bits.
        const qint64 ts = now - static_cast<qint64>(i) * 200;
        const int row = in.rows.addRow(ts);
        // One unit of t is 20 s, so the main sigmaX wave takes about 126 s and the small ripple on
        // it about 10 s.
        const double t = static_cast<double>(ts) / 20000.0;
        in.rows.setValue(row, QStringLiteral("sigmaX"), DataValue::real(0.8 * std::sin(t) + 0.05 * std::sin(t * 13)));
        in.rows.setValue(row, QStringLiteral("sigmaY"), DataValue::real(0.4 * std::cos(t * 0.7) - 0.2));
    }
    return in;
}

// 48 rows, half an hour apart, reach back 23.5 hours. wyBottomTemp stays within 18.5 to 24.5 and
// cpuTemp within 39 to 49, so the two curves do not cross.
DataViewInput environmentHistory(qint64 now)
{
    const SeriesSet set = metricGroupSeries(MeasurementMetricGroup::deviceTemperature);
    DataViewInput in {{}, false, set.title, set.series, {}};
    for (int i = 0; i < 48; ++i) {
        const int row = in.rows.addRow(now - static_cast<qint64>(i) * 1800000);
        // The divisors are written as doubles; with integers the curves would turn into steps.
        in.rows.setValue(row, QStringLiteral("wyBottomTemp"), DataValue::real(21.5 + 3 * std::sin(i / 7.0)));
        in.rows.setValue(row, QStringLiteral("cpuTemp"), DataValue::real(44 + 5 * std::cos(i / 5.0)));
    }
    return in;
}

} // namespace

TEST(DeviceHomeScreenshotTest, dataViewQueryRowAndVideoPage)
{
    if (qEnvironmentVariableIsEmpty("WY_SCREENSHOT_DIR")) {
        GTEST_SKIP() << "set WY_SCREENSHOT_DIR to draw the screenshots";
    }
    initMediaEngine();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (Language language : {Language::en_US, Language::zh_CN}) {
        AppLocalizer::instance().setLanguage(language);
        const QString suffix = language == Language::en_US ? QStringLiteral("_en") : QStringLiteral("_zh");

        DataView view;
        view.resize(900, 520);
        view.setWindowTitle(QStringLiteral("data view"));
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        view.setInput(liveDisplacement(3000, now));
        view.flush();
        save(view, QStringLiteral("data_view_live") + suffix);

        view.setInput(environmentHistory(now));
        view.flush();
        // positionOf maps data to pixels of the chart as laid out now, so the new input needs a
        // moment to settle before the position is asked for.
        testsupport::spinEventLoop(50ms);
        DataChartView* chart = view.chartView();
        // Aims at the time of row 20, ten hours back. 44 is the middle of the cpuTemp wave, while
        // the sample there is about 40.7, so the pointer rests near the curve and not on it.
        const QPointF at = chart->positionOf(static_cast<double>(now - 20 * 1800000), 44);
        QTest::mouseMove(chart->viewport(), at.toPoint());
        save(view, QStringLiteral("data_view_history_hover") + suffix);

        view.modeButton()->click();
        save(view, QStringLiteral("data_view_table") + suffix);

        ChartQueryRow row(QStringLiteral("dev-1"));
        ChartQueryData1 q = ChartQueryData1::initial(QDateTime::currentDateTime());
        // Turns the initial query into one that is not live, has no range and averages; the theme
        // test below keeps the initial settings instead.
        q.isRealtime = false;
        q.rangeDuration.reset();
        q.filterMethod = FilterMethod::average;
        q.targetId = QStringLiteral("T-01");
        row.setQuery(q);
        QScrollArea area;
        area.setWidget(&row);
        area.setWidgetResizable(true);
        area.resize(720, 760);
        area.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
        save(area, QStringLiteral("chart_query_row") + suffix);
        // A scroll area owns the widget it is given and deletes it with itself. `row` lives on the
        // stack, so it has to be taken back before `area` goes out of scope.
        area.takeWidget();
    }

    QTemporaryDir dir;
    const QString clip = dir.path() + QStringLiteral("/clip.y4m");
    {
        // The inner scope closes the file, and so writes out its buffer, before the player opens
        // it.
        QFile file(clip);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The header announces 320 x 180 at 10 frames per second with 4:2:0 colour. Each frame
        // must then hold exactly 57600 luma bytes and two planes of 14400, or the reader loses its
        // place. 20 frames make a clip of two seconds.
        file.write("YUV4MPEG2 W320 H180 F10:1 Ip A1:1 C420jpeg\n");
        for (int f = 0; f < 20; ++f) {
            file.write("FRAME\n");
            QByteArray luma(320 * 180, 0);
            for (int y = 0; y < 180; ++y) {
                for (int x = 0; x < 320; ++x) {
                    // A ramp from left to right: column 0 gives 16 and column 319 gives 16 + 218 =
                    // 234, which stays inside the studio range. Values above 127 keep their bits
                    // through the cast to char.
                    luma[y * 320 + x] = static_cast<char>(16 + (x * 219 / 320));
                }
            }
            file.write(luma);
            file.write(QByteArray(160 * 90, static_cast<char>(110)));
            file.write(QByteArray(160 * 90, static_cast<char>(150)));
        }
    }
    // The loop above ends in Chinese, and the video pictures are taken once, in English.
    AppLocalizer::instance().setLanguage(Language::en_US);
    VideoPlayer page(clip);
    page.resize(800, 600);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    // An exposed window may still be without a picture, so wait for the first drawn frame before
    // saving.
    ASSERT_TRUE(testsupport::waitUntil([&page] { return page.videoView()->framesRendered() > 0; }, 20s));
    save(page, QStringLiteral("video_player"));

    // This name is never written to the temporary folder, so opening it has to end in the error
    // text.
    VideoPlayer failed(dir.path() + QStringLiteral("/missing.mp4"));
    failed.resize(800, 600);
    failed.show();
    ASSERT_TRUE(testsupport::waitUntil([&failed] { return !failed.errorText().isEmpty(); }, 20s));
    save(failed, QStringLiteral("video_player_error"));
    AppLocalizer::instance().setLanguage(Language::zh_CN);
}

// Last: the themes it applies stay with the application.
TEST(DeviceHomeScreenshotTest, dataViewAndQueryRowInBothThemes)
{
    if (qEnvironmentVariableIsEmpty("WY_SCREENSHOT_DIR")) {
        GTEST_SKIP() << "set WY_SCREENSHOT_DIR to draw the screenshots";
    }
    AppLocalizer::instance().setLanguage(Language::en_US);
    ManualConnectivityWatcher watcher;
    // The callback accepts each configuration without storing it, so the theme changes here write
    // no settings.
    AppConfigBloc bloc {[](const AppConfigPo&) { return true; }, &watcher};
    bloc.replaceState(AppConfig::fromPo(AppConfigPo {}));
    // Declared after the bloc it refers to, and therefore destroyed before it.
    ThemeApplier themes(bloc);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (AppThemeMode mode : {AppThemeMode::light, AppThemeMode::dark}) {
        bloc.changeThemeMode(mode);
        const QString suffix = mode == AppThemeMode::dark ? QStringLiteral("_dark") : QStringLiteral("_light");
        DataView view;
        view.resize(900, 520);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        view.setInput(liveDisplacement(3000, now));
        view.flush();
        save(view, QStringLiteral("themed_data_view_live") + suffix);
        view.setInput(environmentHistory(now));
        view.flush();
        testsupport::spinEventLoop(50ms);
        DataChartView* chart = view.chartView();
        // Both passes hover over the same spot, so the pointer may already be there. Going to the
        // corner first makes the next call a real move.
        QTest::mouseMove(chart->viewport(), QPoint(1, 1));
        QTest::mouseMove(chart->viewport(), chart->positionOf(static_cast<double>(now - 20 * 1800000), 44).toPoint());
        save(view, QStringLiteral("themed_data_view_hover") + suffix);
        view.modeButton()->click();
        save(view, QStringLiteral("themed_data_view_table") + suffix);

        ChartQueryRow row(QStringLiteral("dev-1"));
        ChartQueryData1 q = ChartQueryData1::initial(QDateTime::currentDateTime());
        q.targetId = QStringLiteral("T-01");
        row.setQuery(q);
        row.resize(720, 420);
        row.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&row));
        save(row, QStringLiteral("themed_chart_query_row") + suffix);
    }
    bloc.changeThemeMode(AppThemeMode::light);
}
