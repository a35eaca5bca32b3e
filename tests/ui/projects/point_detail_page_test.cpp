// The point data page as a user drives it, over the simulated platform: the selection,
// live values and their windows, history ranges with aggregation, the download, and
// what the page says when a load or a subscription fails.
#include "projects_pages_fixture.h"

#include "kit/chart_canvas.h"
#include "kit/kit_cell.h"
#include "kit/kit_dialog.h"
#include "ui/projects/point_chart_view.h"
#include "ui/projects/point_detail_page.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>

using namespace brenmor_client;
using namespace projectstest;
using platformsim::SimResponse;
using testsupport::waitUntil;

namespace {

constexpr qint64 kSeedTs = 1735689600000; // the fixture's values: 2025-01-01
const QString kEastHistory
    = QStringLiteral("/api/plugins/telemetry/ASSET/") + kPortalEast + QStringLiteral("/values/timeseries");

} // namespace

// Adds what the page tests share to the projects fixture: opening the page with its points loaded,
// finding the dialog now on screen, and counting history reads. A test then calls the page's
// methods, clicks in its dialogs, and compares the page's texts with the requests and
// subscriptions the simulated platform saw.
class PointDetailPageTest : public ProjectsPageTest {
protected:
    // Returns once the page has reported its points, whether that load succeeded or failed. The
    // check is an EXPECT because an ASSERT cannot be used in a function that returns a value.
    PointDetailPage* openPage(QStringList pointIds)
    {
        ProjectInfo project;
        project.id = AssetId(kTunnel);
        project.name = QStringLiteral("Riverside Tunnel");
        auto* page = new PointDetailPage(env, project, std::move(pointIds));
        // Listening starts before the page is pushed, as the load may finish during push. For the
        // same reason the count is looked at before wait, which reacts just to signals that arrive
        // while it waits.
        QSignalSpy loaded(page, &PointDetailPage::pointsLoaded);
        push(page);
        EXPECT_TRUE(loaded.count() > 0 || loaded.wait(5000));
        return page;
    }

    // The open dialog of that name (closed ones wait for their deletion meanwhile).
    KitDialog* dialogNamed(const QString& name)
    {
        // Stays null when no such dialog becomes visible in time, so callers assert on the result
        // before they use it.
        KitDialog* found = nullptr;
        waitUntil([&] {
            for (KitDialog* dialog : window->findChildren<KitDialog*>(name)) {
                if (dialog->isVisible()) {
                    found = dialog;
                }
            }
            return found != nullptr;
        });
        return found;
    }

    // Counts the history reads for Portal East alone; tests compare it with an earlier count to
    // see whether an action caused a read.
    std::size_t historyRequests() const { return sim.requestsTo(QStringLiteral("GET"), kEastHistory).size(); }
};

// Follows one page from no selection through four live points and back to none, checking at each
// stage both what the page says and how many subscriptions the platform holds.
TEST_F(PointDetailPageTest, OpenedWithoutPointsItGuidesThenShowsLiveValuesOfThePickedPoints)
{
    PointDetailPage* page = openPage({});
    EXPECT_EQ(page->points().size(), 4u);
    EXPECT_EQ(page->pointRowValue(), QStringLiteral("Not selected"));
    EXPECT_EQ(page->metricRowValue(), QStringLiteral("Please select"));
    EXPECT_EQ(page->chartMessage(), QStringLiteral("Select monitoring points"));
    EXPECT_TRUE(page->realtimeChecked(RealtimeMode::latest));
    EXPECT_FALSE(page->presetChecked(QStringLiteral("3d")));

    // The guards answer with toasts and change nothing.
    takeToasts();
    // Each action asks for what is missing first: the metric picker wants a point, the download a
    // metric, and aggregation a history range, because the page opens in realtime mode.
    page->openMetricPicker();
    EXPECT_EQ(takeToasts(), QStringList {"Select a monitoring point first"});
    page->download();
    EXPECT_EQ(takeToasts(), QStringList {"Select a monitoring metric"});
    page->openAggregation();
    EXPECT_EQ(takeToasts(), QStringList {"Realtime data mode does not support aggregation"});

    // Tick "All": four points, and a live subscription for each.
    page->openPointPicker();
    KitDialog* picker = dialogNamed(QStringLiteral("pointPicker"));
    ASSERT_TRUE(picker);
    picker->findChild<QCheckBox*>(QStringLiteral("pointPickerAll"))->click();
    QCheckBox* shaft = picker->findChild<QCheckBox*>(QStringLiteral("pointPicker_") + kShaft);
    ASSERT_TRUE(shaft);
    // Unticking one point must clear the "All" box as well; ticking it again brings the selection
    // back to four before it is confirmed.
    shaft->click();
    EXPECT_FALSE(picker->findChild<QCheckBox*>(QStringLiteral("pointPickerAll"))->isChecked());
    shaft->click();
    picker->confirmButton()->click();
    EXPECT_EQ(page->pointRowValue(), QStringLiteral("4 monitoring points selected"));
    EXPECT_EQ(page->metricRowValue(), QStringLiteral("X displacement")) << "the first point's first metric";
    ASSERT_TRUE(waitUntil([&] { return sim.wsSubscriptions().size() == 4; }));
    EXPECT_TRUE(page->chartLoading());

    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // West is sent first and with the older time, so neither arrival nor time order can produce
    // the legend order expected below. The two minutes are what the one-minute window later cuts
    // off.
    sim.pushTelemetry(QStringLiteral("ASSET"), kPortalWest, Json {{"displacementX", 0.5}}, now - 120'000);
    sim.pushTelemetry(QStringLiteral("ASSET"), kPortalEast, Json {{"displacementX", 1.5}}, now);
    // Four points are subscribed but two have values, and the legend lists just those.
    ASSERT_TRUE(waitUntil([&] { return page->legendKeys().size() == 2; }));
    EXPECT_EQ(page->legendKeys(), (QStringList {"Portal East", "Portal West"})) << "the selection's order";
    EXPECT_EQ(page->chart()->lineColor(0), QColor(0xFF9800));
    EXPECT_EQ(page->chart()->timeFormat(), QStringLiteral("HH:mm"));
    EXPECT_EQ(page->currentMetricText(), QStringLiteral("Current monitoring metric: X displacement"));

    // A narrower window filters what was received; the subscriptions stay.
    const std::size_t frames = sim.wsFrames().size();
    page->chooseRealtime(RealtimeMode::last1Min);
    EXPECT_TRUE(page->realtimeChecked(RealtimeMode::last1Min));
    EXPECT_EQ(page->legendKeys(), QStringList {"Portal East"}) << "West's value is two minutes old";
    // There is no event to wait for when nothing should happen, so the loop runs briefly to give
    // an unwanted message time to arrive.
    testsupport::spinEventLoop(std::chrono::milliseconds(100));
    EXPECT_EQ(sim.wsFrames().size(), frames) << "no new subscription";
    EXPECT_EQ(sim.wsSubscriptions().size(), 4u);

    // Confirming the picker with nothing ticked ends them.
    page->openPointPicker();
    // Looked up again because confirming closed the earlier dialog; the old pointer may not be
    // used any more.
    picker = dialogNamed(QStringLiteral("pointPicker"));
    ASSERT_TRUE(picker);
    // All four points are still selected, so "All" opens ticked and one click clears every box.
    picker->findChild<QCheckBox*>(QStringLiteral("pointPickerAll"))->click();
    picker->confirmButton()->click();
    EXPECT_EQ(page->chartMessage(), QStringLiteral("Select monitoring points"));
    ASSERT_TRUE(waitUntil([&] { return sim.wsSubscriptions().empty(); }));
}

// Walks the history side in order: custom day, aggregation, metric, download, preset. Later steps
// build on earlier ones; the download, for instance, expects the raw values that choosing "None"
// brought.
TEST_F(PointDetailPageTest, HistoryRangesAggregationAndTheDownloadOfWhatIsShown)
{
    PointDetailPage* page = openPage({kPortalEast, QString(), QStringLiteral("not-in-project")});
    EXPECT_EQ(page->pointRowValue(), QStringLiteral("Portal East")) << "unknown and empty ids are dropped";
    ASSERT_TRUE(waitUntil([&] { return sim.wsSubscriptions().size() == 1; }));

    // A custom range: the end before the start pulls the start to the end's day.
    const QDate day = QDateTime::fromMSecsSinceEpoch(kSeedTs).date();
    // The first argument selects the field: false is the end date, true the start. Just the end is
    // set here, and the start has to follow because it would otherwise lie after it.
    page->applyDate(false, day);
    EXPECT_TRUE(page->customChecked());
    EXPECT_FALSE(page->realtimeChecked(RealtimeMode::latest));
    EXPECT_EQ(page->startDateText(), day.toString(QStringLiteral("yyyy-MM-dd")));
    EXPECT_EQ(page->endDateText(), day.toString(QStringLiteral("yyyy-MM-dd")));
    ASSERT_TRUE(waitUntil([&] { return page->legendKeys() == QStringList {"Portal East"}; }));
    EXPECT_TRUE(sim.wsSubscriptions().empty()) << "history ends the live subscription";
    EXPECT_EQ(page->chart()->timeFormat(), QStringLiteral("HH:mm")) << "one day";
    // Nothing has been chosen in the aggregation dialog yet, so this is the default, Average.
    EXPECT_EQ(sim.requestsTo(QStringLiteral("GET"), kEastHistory).back().queryValue(QStringLiteral("agg")),
        QStringLiteral("AVG"));

    // The aggregation dialog: "None" and 24 hours ("1 days"); Cancel changes nothing.
    page->openAggregation();
    KitDialog* dialog = dialogNamed(QStringLiteral("aggregationDialog"));
    ASSERT_TRUE(dialog);
    auto* daily = dialog->findChild<QPushButton*>(QStringLiteral("aggregationInterval4"));
    ASSERT_TRUE(daily);
    EXPECT_EQ(daily->text(), QStringLiteral("1 days"));
    EXPECT_TRUE(dialog->findChild<QPushButton*>(QStringLiteral("aggregationType1"))->isChecked()) << "Average";
    // Counted before Cancel, so that a read started by Cancel would show up as a difference.
    const std::size_t before = historyRequests();
    dialog->cancelButton()->click();
    testsupport::spinEventLoop(std::chrono::milliseconds(50));
    EXPECT_EQ(historyRequests(), before);
    page->openAggregation();
    dialog = dialogNamed(QStringLiteral("aggregationDialog"));
    ASSERT_TRUE(dialog);
    dialog->findChild<QPushButton*>(QStringLiteral("aggregationType0"))->click();
    dialog->findChild<QPushButton*>(QStringLiteral("aggregationInterval4"))->click();
    dialog->confirmButton()->click();
    // Waiting for the count as well as for the end of loading matters: loading alone could still
    // be false from the previous range. The exact count also means that confirming two changes
    // causes one read.
    ASSERT_TRUE(waitUntil([&] { return historyRequests() == before + 1 && !page->telemetry().loading(); }));
    const auto request = sim.requestsTo(QStringLiteral("GET"), kEastHistory).back();
    EXPECT_EQ(request.queryValue(QStringLiteral("agg")), QStringLiteral("NONE"));
    // Without aggregation the request carries 0 as its interval, while the settings keep the
    // chosen 24 hours, 24 * 3600 * 1000 = 86,400,000 ms, for when aggregation is turned on again.
    EXPECT_EQ(request.queryValue(QStringLiteral("interval")), QStringLiteral("0"));
    EXPECT_EQ(page->telemetry().settings().intervalMs, 86'400'000);

    // The metric picker offers both metrics of the point, by their labels.
    page->openMetricPicker();
    const auto pickers = window->findChildren<KitOptionPicker*>();
    ASSERT_FALSE(pickers.isEmpty());
    QStringList offered;
    // The cells' titles are the labels a user sees, in the order offered; the index given to pick
    // below refers to this order.
    for (KitCell* cell : pickers.last()->findChildren<KitCell*>()) {
        offered << cell->title();
    }
    EXPECT_EQ(offered, (QStringList {"X displacement", "Y displacement"}));
    ASSERT_TRUE(pick(1));
    EXPECT_EQ(page->metricRowValue(), QStringLiteral("Y displacement"));
    // The open page has to follow the language without being reopened. The localizer is shared by
    // the whole process, so it is set back before the English texts that follow.
    AppLocalizer::instance().setLanguage(Language::ru_RU);
    EXPECT_EQ(page->metricRowValue(), QStringLiteral("Смещение по Y"));
    AppLocalizer::instance().setLanguage(Language::en_US);
    ASSERT_TRUE(waitUntil([&] { return !page->telemetry().loading(); }));
    // Portal East has no values for this metric on the chosen day, which ends the load with an
    // empty chart and not with an error.
    EXPECT_EQ(page->chartMessage(), QStringLiteral("No data available"));
    // Back to the first metric, since the download needs something shown to write.
    page->openMetricPicker();
    ASSERT_TRUE(pick(0));
    ASSERT_TRUE(waitUntil([&] { return !page->telemetry().loading() && !page->legendKeys().isEmpty(); }));

    // The download writes what is shown into the project's folder.
    takeToasts();
    // Created before the download starts, so that its end cannot be missed.
    QSignalSpy downloaded(page, &PointDetailPage::downloadFinished);
    page->download();
    // Read right after the call: the first toast appears at once, the second just when the file is
    // written.
    EXPECT_EQ(takeToasts(), QStringList {"Exporting..."});
    ASSERT_TRUE(downloaded.wait(5000));
    EXPECT_EQ(takeToasts(), QStringList {"Exported successfully"});
    // The file name joins the project's name, the metric's key and today's date, while the folder
    // is named by the project's id.
    const QString name = QStringLiteral("Riverside Tunnel_displacementX_")
        + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".csv");
    QFile csv(QDir(documents.path()).filePath(kTunnel + QLatin1Char('/') + name));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly)) << csv.fileName().toStdString();
    const QString text = QString::fromUtf8(csv.readAll());
    // The rows hold the metric's key, not its translated label. With aggregation off, the two
    // matches are the two single values of that day.
    EXPECT_EQ(text.count(QStringLiteral("Portal East,displacementX,")), 2) << text.toStdString();

    // A preset of the history.
    page->choosePreset(QStringLiteral("7d"));
    EXPECT_TRUE(page->presetChecked(QStringLiteral("7d")));
    EXPECT_FALSE(page->customChecked());
    ASSERT_TRUE(waitUntil([&] { return !page->telemetry().loading(); }));
    EXPECT_EQ(page->chartMessage(), QStringLiteral("No data available")) << "the fixture's values are older";
}

// The platform refuses an aggregated read of more than 700 intervals (the simulated one
// too, as a default server): a range too long for the chosen interval is asked with a
// coarser one, and the page says which.
TEST_F(PointDetailPageTest, EveryPresetAndATwoYearRangeLoadWithinThePlatformsIntervalLimit)
{
    // The intervals expected below are worked out for this limit, so a simulator with another one
    // should fail here first.
    ASSERT_EQ(sim.maxTsIntervals(), 700);
    sim.generateSeries(QStringLiteral("ASSET"), kPortalEast, QStringLiteral("displacementX"), 731, 6 * 3600 * 1000);
    PointDetailPage* page = openPage({kPortalEast});
    takeToasts();
    // Reads the newest history request. It needs at least one to exist, so it is called after a
    // history range has been chosen.
    const auto sentInterval = [&] {
        return sim.requestsTo(QStringLiteral("GET"), kEastHistory)
            .back()
            .queryValue(QStringLiteral("interval"))
            .value_or(QString());
    };
    // The chosen interval is 2 hours, or 7,200,000 ms. Thirty days hold 360 of them, but ninety
    // days hold 1080, more than 700; at 5 hours they hold 432. The closing 3d shows that the
    // coarser interval belongs to one range and does not stick.
    const struct {
        const char* preset;
        const char* interval;
        QString note;
    } presets[] = {
        {"3d", "7200000", QString()}, {"7d", "7200000", QString()}, {"30d", "7200000", QString()},
        {"90d", "18000000", QStringLiteral("Aggregation interval used for this range: 5 hours (chosen: 2 hours)")},
        {"3d", "7200000", QString()}, // the choice holds again for a shorter range
    };
    for (const auto& p : presets) {
        SCOPED_TRACE(p.preset);
        page->choosePreset(QString::fromLatin1(p.preset));
        // This relies on choosePreset turning loading on before it returns; otherwise the wait
        // would end on the state of the previous range.
        ASSERT_TRUE(waitUntil([&] { return !page->telemetry().loading(); }));
        EXPECT_EQ(page->legendKeys(), QStringList {"Portal East"});
        EXPECT_EQ(sentInterval(), QString::fromLatin1(p.interval));
        EXPECT_EQ(page->intervalNoteText(), p.note);
        // The coarser interval goes into the request alone. Were it stored in the settings, the
        // next shorter range would be read too coarsely.
        EXPECT_EQ(page->telemetry().settings().intervalMs, 7'200'000) << "the user's choice stays";
    }

    // Two years from a custom start: past the largest offered interval, the range by 700
    // rounded up to a whole minute.
    page->applyDate(true, QDate::currentDate().addYears(-2));
    ASSERT_TRUE(waitUntil([&] { return !page->telemetry().loading(); }));
    EXPECT_EQ(page->legendKeys(), QStringList {"Portal East"});
    const std::int64_t interval = sentInterval().toLongLong();
    // The range is taken from the query the page really made, because its end is the page's choice
    // and the bounds below must fit it.
    const TelemetryQueryParams range = *page->telemetry().lastQuery();
    EXPECT_GT(interval, 86'400'000);
    EXPECT_EQ(interval % 60'000, 0);
    EXPECT_LE((range.endTs - range.startTs) / interval, 700);
    // One minute less would break the limit: in the 730-day example 63,072,000,000 / 90,060,000 is
    // about 700.3. The division is done in double so that this fraction is not cut off.
    EXPECT_GT(double(range.endTs - range.startTs) / double(interval - 60'000), 700.0) << "no coarser than it must be";
    // The note leaves out the minutes when the interval is a whole number of hours; 90,120,000 ms
    // gives 25 hours and a rest of 120,000 ms, or 2 minutes.
    const QString used = interval % 3'600'000 == 0
        ? QStringLiteral("%1 hours").arg(interval / 3'600'000)
        : QStringLiteral("%1 hours %2 minutes").arg(interval / 3'600'000).arg(interval % 3'600'000 / 60'000);
    EXPECT_EQ(page->intervalNoteText(),
        QStringLiteral("Aggregation interval used for this range: %1 (chosen: 2 hours)").arg(used));
    // The toasts were last cleared before the first preset, so this one check covers each load
    // since then.
    EXPECT_EQ(takeToasts(), QStringList()) << "no read was refused";

    // Without aggregation nothing is counted and there is no note.
    page->openAggregation();
    KitDialog* dialog = dialogNamed(QStringLiteral("aggregationDialog"));
    ASSERT_TRUE(dialog);
    dialog->findChild<QPushButton*>(QStringLiteral("aggregationType0"))->click();
    dialog->confirmButton()->click();
    // An interval of "0" marks the new request as the one without aggregation, so the wait cannot
    // end on the previous answer.
    ASSERT_TRUE(waitUntil([&] { return sentInterval() == QLatin1String("0") && !page->telemetry().loading(); }));
    EXPECT_EQ(page->intervalNoteText(), QString());
}

// Goes through the failures one after another: the points, the live subscription, the history, the
// file. After each one the page must still be usable, with its loading state ended and a message
// for the user.
TEST_F(PointDetailPageTest, FailedLoadsAndLiveErrorsAreTold)
{
    // The project's points cannot be read.
    sim.failNext(QStringLiteral("GET"), QStringLiteral("/api/relations"),
        SimResponse::platformError(500, QStringLiteral("Internal error"), 2));
    // Opening still returns, because the page signals the end of the load on failure as well; the
    // point list is then simply empty.
    PointDetailPage* page = openPage({kPortalEast});
    EXPECT_TRUE(waitForToast(QStringLiteral("Failed to load monitoring points")));
    EXPECT_TRUE(page->points().empty());
    EXPECT_FALSE(page->pointsLoading());
    takeToasts();
    // With no points to offer, the picker answers with a toast instead of opening an empty dialog.
    page->openPointPicker();
    EXPECT_EQ(takeToasts(), QStringList {"No monitoring points"});
    back();

    // A second page loads normally, since the prepared failure was used up by the first.
    page = openPage({kPortalEast});
    ASSERT_TRUE(waitUntil([&] { return sim.wsSubscriptions().size() == 1; }));
    // The error is tied to the subscription by its command id; the count asserted above makes
    // index 0 valid.
    sim.pushErrorUpdate(sim.wsSubscriptions()[0].cmdId, 7, QStringLiteral("No permission"));
    EXPECT_TRUE(waitForToast(QStringLiteral("Realtime subscription failed: No permission")));

    // A failed history request empties the chart and points to a coarser range.
    sim.failNext(QStringLiteral("GET"), kEastHistory, SimResponse::platformError(500, QStringLiteral("Too much"), 2));
    page->choosePreset(QStringLiteral("90d"));
    EXPECT_TRUE(waitForToast(QStringLiteral("Failed to load telemetry data. Try increasing the aggregation "
                                            "interval or shortening the history time range.")));
    // Loading has to end on failure too, otherwise the page would go on showing a load that is
    // over.
    EXPECT_FALSE(page->telemetry().loading());
    EXPECT_EQ(page->chartMessage(), QStringLiteral("No data available"));

    // A download that cannot write says why.
    page->applyDate(true, QDateTime::fromMSecsSinceEpoch(kSeedTs).date());
    // The download needs a metric with values on screen; the wait keeps it from starting while the
    // chart is still empty.
    ASSERT_TRUE(waitUntil([&] { return !page->legendKeys().isEmpty(); }));
    // The project's folder would have this very path, so a plain file there makes creating it fail
    // on any system, without touching permissions.
    QFile blocker(QDir(documents.path()).filePath(kTunnel));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    takeToasts();
    QSignalSpy downloaded(page, &PointDetailPage::downloadFinished);
    page->download();
    // The failure may be reported during the call itself, hence the look at the count before
    // waiting. The signal comes for a failed download as well as for a good one.
    ASSERT_TRUE(downloaded.count() > 0 || downloaded.wait(5000));
    const QStringList toasts = takeToasts();
    ASSERT_FALSE(toasts.isEmpty());
    EXPECT_TRUE(toasts.last().startsWith(QStringLiteral("保存失败: "))) << toasts.last().toStdString();

    // Closing the page ends its subscriptions.
    page->chooseRealtime(RealtimeMode::latest);
    // History mode holds no live subscription, so the page goes back to realtime first; without
    // this the final check would pass without showing anything.
    ASSERT_TRUE(waitUntil([&] { return sim.wsSubscriptions().size() == 1; }));
    back();
    EXPECT_TRUE(waitUntil([&] { return sim.wsSubscriptions().empty(); }));
}

// In the smallest window, in the longest languages, the chart and the panel of three
// points fit the page's width (the rest scrolls down), and the aggregation dialog's
// chosen tags, drawn bold, keep their whole text.
TEST_F(PointDetailPageTest, ThePageAndItsAggregationFitTheSmallestWindow)
{
    // Each of the three points needs values of its own within the preset's range, or the legend
    // would not reach three lines and the width would be tested with less than the full content.
    for (const QString& id : {kPortalEast, kPortalWest, kShaft}) {
        sim.generateSeries(QStringLiteral("ASSET"), id, QStringLiteral("displacementX"), 3, 10 * 60 * 1000);
    }
    for (Language language : {Language::ru_RU, Language::zh_HK}) {
        AppLocalizer::instance().setLanguage(language);
        const std::string where = languageLocaleTag(language).toStdString();
        PointDetailPage* page = openPage({kPortalEast, kPortalWest, kShaft});
        page->choosePreset(QStringLiteral("3d"));
        ASSERT_TRUE(waitUntil([&] { return !page->telemetry().loading() && page->legendKeys().size() == 3; }));
        // Resized after the data has arrived, so the layout is squeezed with its final content;
        // the pause lets it settle before it is measured.
        window->resize(kSmallestPageArea);
        testsupport::spinEventLoop(std::chrono::milliseconds(300));
        // The helper returns the widgets that do not fit, so an empty list is the pass and a
        // failure names them.
        EXPECT_EQ(overflow(window.get(), kSmallestPageArea), QStringList()) << where;

        for (const char* chosen : {"aggregationType1", "aggregationType3", "aggregationInterval0"}) {
            page->openAggregation();
            KitDialog* dialog = dialogNamed(QStringLiteral("aggregationDialog"));
            ASSERT_TRUE(dialog);
            auto* tag = dialog->findChild<QPushButton*>(QString::fromLatin1(chosen));
            ASSERT_TRUE(tag);
            tag->click();
            testsupport::spinEventLoop(std::chrono::milliseconds(50));
            // The width is measured with a bold copy of the tag's font, so the check does not
            // depend on whether the widget's own font already reports the bold style.
            QFont bold = tag->font();
            bold.setBold(true);
            EXPECT_GE(tag->width(), QFontMetrics(bold).horizontalAdvance(tag->text()) + 24)
                << chosen << " " << tag->text().toStdString() << " in " << where;
            // Cancel throws the click away, so each round starts from the same settings; the short
            // pause after it lets this dialog go before the next one is looked up.
            dialog->cancelButton()->click();
            testsupport::spinEventLoop(std::chrono::milliseconds(20));
        }
        back();
    }
    // The language is shared by the whole process; tests that run later compare English texts.
    AppLocalizer::instance().setLanguage(Language::en_US);
}

// Draws the page as the user sees it, in English, both Chinese scripts and Russian, small and large:
// the chart of three points over three days, the selection panel (scrolled to), the
// point picker and the aggregation dialog. Skipped unless WY_SCREENSHOT_DIR names a
// folder for the pictures.
TEST_F(PointDetailPageTest, ScreenshotsOfThePage)
{
    // Skipping keeps ordinary runs from writing files or spending time on pictures that nobody
    // asked for.
    if (qEnvironmentVariableIsEmpty("WY_SCREENSHOT_DIR")) {
        GTEST_SKIP() << "WY_SCREENSHOT_DIR is not set";
    }
    const QString dir = qEnvironmentVariable("WY_SCREENSHOT_DIR");
    QDir().mkpath(dir);
    for (const QString& id : {kPortalEast, kPortalWest, kShaft}) {
        sim.generateSeries(QStringLiteral("ASSET"), id, QStringLiteral("displacementX"), 3, 10 * 60 * 1000);
    }
    // The window at both sizes, or the open dialog over it.
    const auto save = [&](const QString& name, Language language, const std::function<QWidget*()>& shown) {
        for (const QSize size : {kSmallestPageArea, QSize(1280, 900)}) {
            window->resize(size);
            testsupport::spinEventLoop(std::chrono::milliseconds(300));
            QWidget* target = shown();
            testsupport::spinEventLoop(std::chrono::milliseconds(100));
            EXPECT_TRUE(target->grab().save(QStringLiteral("%1/point_data_%2_%3_%4.png")
                                                .arg(dir, name, languageLocaleTag(language))
                                                .arg(size.width())));
        }
    };
    for (Language language : {Language::en_US, Language::zh_CN, Language::zh_HK, Language::ru_RU}) {
        AppLocalizer::instance().setLanguage(language);
        PointDetailPage* page = openPage({kPortalEast, kPortalWest, kShaft});
        page->choosePreset(QStringLiteral("3d"));
        ASSERT_TRUE(waitUntil([&] { return !page->telemetry().loading() && page->legendKeys().size() == 3; }));
        save(QStringLiteral("chart"), language, [&] { return window.get(); });
        // 90 days hold too many 2-hour intervals: the note of the interval used.
        page->choosePreset(QStringLiteral("90d"));
        // Waiting for the note as well makes sure the picture shows the coarser interval and not
        // the chart before it.
        ASSERT_TRUE(waitUntil([&] { return !page->telemetry().loading() && !page->intervalNoteText().isEmpty(); }));
        save(QStringLiteral("chart_90d"), language, [&] { return window.get(); });
        page->choosePreset(QStringLiteral("3d"));
        ASSERT_TRUE(waitUntil([&] { return !page->telemetry().loading() && page->legendKeys().size() == 3; }));
        save(QStringLiteral("panel"), language, [&]() -> QWidget* {
            auto* scroll = page->findChild<QScrollArea*>();
            // The maximum changes with the window's height, so it is read and applied again for
            // each size.
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            return window.get();
        });
        page->openPointPicker();
        save(QStringLiteral("picker"), language, [&] { return dialogNamed(QStringLiteral("pointPicker")); });
        // Closed before the next step, as an open dialog would cover the page in the following
        // pictures.
        dialogNamed(QStringLiteral("pointPicker"))->reject();
        page->choosePreset(QStringLiteral("7d"));
        page->openAggregation();
        save(QStringLiteral("aggregation"), language, [&] { return dialogNamed(QStringLiteral("aggregationDialog")); });
        dialogNamed(QStringLiteral("aggregationDialog"))->reject();
        back();
    }
    AppLocalizer::instance().setLanguage(Language::en_US);
}

// The chart of the page draws what it is given; without the chart module its place says
// why, in the user's language, and the chart takes its lines and the pointer as before.
TEST(PointChartViewTest, DrawsItsLinesAndWithoutTheChartModuleSaysWhy)
{
    // This is a plain test without the page fixture, so it sets the language its English texts
    // need by itself.
    AppLocalizer::instance().setLanguage(Language::en_US);
    const std::vector<TelemetryPoint> few {
        {kSeedTs, 1.0, {}}, {kSeedTs + 60'000, 2.0, {}}, {kSeedTs + 120'000, 1.5, {}}};
    std::vector<TelemetryPoint> many;
    // One value a second for 5000 seconds, in about eight waves: 5000 / 100 = 50 radians, divided
    // by 2π. This is far more than a chart 600 wide can show, which forces the reduction checked
    // below.
    for (int i = 0; i < 5000; ++i) {
        many.push_back(TelemetryPoint {kSeedTs + i * 1000LL, std::sin(i / 100.0), {}});
    }
    // A line holds a pointer to its points and does not own them, so both vectors have to outlive
    // the charts' render calls.
    const std::vector<PointChartView::Line> lines {
        {QStringLiteral("East"), QColor(0xFF9800), &few}, {QStringLiteral("West"), QColor(0x2196F3), &many}};

    PointChartView chart;
    // The size is set before rendering because the number of points drawn depends on the width of
    // the plot.
    chart.resize(600, 300);
    chart.show();
    chart.render(lines, QStringLiteral("X displacement"), QStringLiteral("MM-dd HH:mm"));
    EXPECT_EQ(chart.unavailableText(), QString());
    EXPECT_EQ(chart.lineCount(), 2);
    EXPECT_TRUE(chart.smooth(0));
    EXPECT_FALSE(chart.smooth(1)) << "a long line is drawn straight";
    EXPECT_LT(chart.drawnPointCount(1), 5000) << "and reduced to the plot's width";
    EXPECT_EQ(chart.lineColor(1), QColor(0x2196F3));
    EXPECT_EQ(chart.timeFormat(), QStringLiteral("MM-dd HH:mm"));
    // The pointer is moved again on each try, since the chart may need a few turns of the event
    // loop before a position can be matched to a point.
    ASSERT_TRUE(waitUntil([&] {
        chart.pointAt(QPointF(chart.viewport()->width() / 2.0, 100));
        return !chart.tooltipText().isEmpty();
    }));

    // The module path is shared by the process, so it is remembered and put back as soon as the
    // second chart has made its attempt, ahead of the checks.
    const QString shipped = chartModulePath();
    setChartModulePath(QStringLiteral("/nonexistent/libwy_charts.so"));
    PointChartView missing;
    missing.resize(600, 300);
    missing.show();
    // Same calls as for the working chart: without the module they must do no harm and leave no
    // lines and no tooltip.
    missing.render(lines, QStringLiteral("X displacement"), QStringLiteral("HH:mm"));
    missing.pointAt(QPointF(300, 100));
    setChartModulePath(shipped);
    // The path has already been restored here, so the chart must have kept the reason of its own
    // failed attempt.
    EXPECT_EQ(missing.unavailableText(),
        QStringLiteral("The chart cannot be shown: the module is missing: /nonexistent/libwy_charts.so"));
    EXPECT_EQ(missing.lineCount(), 0);
    EXPECT_EQ(missing.tooltipText(), QString());
    AppLocalizer::instance().setLanguage(Language::zh_CN);
    // The text is built when asked for: the sentence around it follows the new language, while the
    // module's own reason stays as it was.
    EXPECT_EQ(
        missing.unavailableText(), QStringLiteral("无法显示图表：the module is missing: /nonexistent/libwy_charts.so"));
}
