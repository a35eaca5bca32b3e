// The chart query row: the query each action sends, its toasts, and what the row shows.
#include "app/l10n/app_localizer.h"
#include "kit/kit_toast.h"
#include "ui/device_home/chart_query_row.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// Every clock read by the model returns this instant. Its 15 seconds make kept seconds visible: a
// history tag ends at 14:30:15, while a time picked by hand ends in :00.
const QDateTime kNow(QDate(2024, 5, 10), QTime(14, 30, 15));

// Gives each test a model with a frozen clock and a starting query. The model's pick and edit
// methods don't change the query passed in; they return an edit holding an optional new query and
// a toast text, so tests chain calls by feeding one result into the next.
class ChartQueryRowTest : public ::testing::Test {
protected:
    // Toasts and box texts are compared as English literals. The localizer is a process-wide
    // singleton, so TearDown puts zh_CN back for whatever test runs next.
    void SetUp() override { AppLocalizer::instance().setLanguage(Language::en_US); }
    void TearDown() override { AppLocalizer::instance().setLanguage(Language::zh_CN); }

    ChartQueryRowModel model {[] { return kNow; }};
    // Built from a time one hour before the model's clock, so an end time equal to kNow shows that
    // the model read its own clock.
    ChartQueryData1 initial = ChartQueryData1::initial(kNow.addSecs(-3600));
};

TimeOption history(const char* label)
{
    for (const TimeOption& o : getHistoryTimeOptions()) {
        if (o.label == QLatin1String(label)) {
            return o;
        }
    }
    // An unknown label fails the test at once instead of letting it go on with an empty option.
    throw std::runtime_error("no such history option");
}

} // namespace

TEST_F(ChartQueryRowTest, switchingTheChartTypeAlwaysYieldsAGroupOfTheNewType)
{
    ChartQueryData1 env = *model.pickChartType(initial, MeasurementType::environment).query;
    EXPECT_EQ(env.chartMetricGroup, MeasurementMetricGroup::environmentTemperature);
    // Moves off the type's first group, so the switches below start from a group that neither of
    // the other types has.
    env = *model.pickMetricGroup(env, MeasurementMetricGroup::environmentHumidity).query;
    EXPECT_EQ(env.chartMetricGroup, MeasurementMetricGroup::environmentHumidity);

    const ChartQueryData1 status = *model.pickChartType(env, MeasurementType::deviceStatus).query;
    EXPECT_EQ(status.chartMetricGroup, MeasurementMetricGroup::deviceTemperature);
    EXPECT_TRUE(ChartQueryRowModel::showsMetricGroup(status));
    // Displacement has no metric groups, so the humidity group carried in by env must be cleared,
    // not replaced. The target box takes the place of the group box.
    const ChartQueryData1 displacement = *model.pickChartType(env, MeasurementType::displacement).query;
    EXPECT_FALSE(displacement.chartMetricGroup);
    EXPECT_FALSE(ChartQueryRowModel::showsMetricGroup(displacement));
    EXPECT_TRUE(ChartQueryRowModel::showsTargetBox(displacement));

    // A group of another type shows as the type's first group.
    ChartQueryData1 odd = status;
    odd.chartMetricGroup = MeasurementMetricGroup::ambientRawChannel;
    EXPECT_EQ(ChartQueryRowModel::shownMetricGroup(odd), MeasurementMetricGroup::deviceTemperature);
}

TEST_F(ChartQueryRowTest, tagsSetTheModeAndWindowAndCustomizeKeepsTheBounds)
{
    EXPECT_TRUE(ChartQueryRowModel::isRealtimeTagSelected(initial, getRealTimeOptions().at(2))); // 10 minutes

    // A history tag on displacement without a target warns and still switches.
    const ChartQueryEdit day = model.pickHistory(initial, history("1 day"));
    EXPECT_EQ(day.toast, QStringLiteral("No target selected"));
    // A toast doesn't mean refusal: here the warning and the new query arrive together. The assert
    // guards the dereferences that follow.
    ASSERT_TRUE(day.query);
    EXPECT_FALSE(day.query->isRealtime);
    // 86400 seconds back from the clock gives 2024-05-09 14:30:15 to 2024-05-10 14:30:15.
    EXPECT_EQ(day.query->rangeDuration, 86400s);
    EXPECT_EQ(day.query->endTime, kNow);
    EXPECT_EQ(day.query->startTime, kNow.addDays(-1));
    EXPECT_TRUE(ChartQueryRowModel::isHistoryTagSelected(*day.query, history("1 day")));
    EXPECT_FALSE(ChartQueryRowModel::isRealtimeTagSelected(*day.query, getRealTimeOptions().at(2)));
    EXPECT_TRUE(ChartQueryRowModel::showsTimeFields(*day.query));

    ChartQueryData1 withTarget = initial;
    withTarget.targetId = QStringLiteral("t1");
    EXPECT_TRUE(model.pickHistory(withTarget, history("1 hour")).toast.isEmpty());

    const ChartQueryEdit custom = model.pickHistory(*day.query, history("Customize"));
    // A history query without a duration is what marks Customize as the selected tag, so only the
    // duration is cleared and the day's bounds stay as a starting point for editing.
    EXPECT_FALSE(custom.query->rangeDuration);
    EXPECT_EQ(custom.query->startTime, day.query->startTime);
    EXPECT_EQ(custom.query->endTime, day.query->endTime);
    EXPECT_TRUE(ChartQueryRowModel::isHistoryTagSelected(*custom.query, history("Customize")));

    const ChartQueryData1 live = *model.pickRealtime(*custom.query, getRealTimeOptions().at(0)).query;
    EXPECT_TRUE(live.isRealtime);
    EXPECT_EQ(live.rangeDuration, 60s);
    EXPECT_FALSE(ChartQueryRowModel::showsTimeFields(live));
    EXPECT_FALSE(ChartQueryRowModel::isHistoryTagSelected(live, history("Customize")));
}

TEST_F(ChartQueryRowTest, customTimesDropSecondsAndMendBoundsInTheWrongOrder)
{
    ChartQueryData1 q = *model.pickHistory(initial, history("1 hour")).query; // 13:30:15 to 14:30:15
    // Seconds are cut, not rounded: 09:05:59 becomes 09:05:00. Picking a bound by hand also clears
    // the duration, which turns the range into a custom one.
    const ChartQueryEdit start = model.pickStart(q, QDate(2024, 5, 10), QTime(9, 5, 59));
    EXPECT_TRUE(start.toast.isEmpty());
    EXPECT_EQ(start.query->startTime, QDateTime(QDate(2024, 5, 10), QTime(9, 5)));
    EXPECT_FALSE(start.query->rangeDuration);

    // 15:00 lies after the end at 14:30:15, so the start is placed one hour before that end, at
    // 13:30:15, and the toast tells the user.
    const ChartQueryEdit late = model.pickStart(q, QDate(2024, 5, 10), QTime(15, 0));
    EXPECT_EQ(late.toast, QStringLiteral("Start time cannot be later than end time"));
    EXPECT_EQ(late.query->startTime, q.endTime.addSecs(-3600));

    // The mirror case: an end before the start at 13:30:15 is moved to one hour after it, 14:30:15
    // on 10 May.
    const ChartQueryEdit early = model.pickEnd(q, QDate(2024, 5, 9), QTime(8, 0));
    EXPECT_EQ(early.toast, QStringLiteral("Start time cannot be later than end time"));
    EXPECT_EQ(early.query->endTime, q.startTime.addSecs(3600));
    EXPECT_FALSE(early.query->rangeDuration);

    EXPECT_EQ(model.latestPickableDate(), kNow.date());
    EXPECT_EQ(ChartQueryRowModel::timeFieldText(start.query->startTime), QStringLiteral("2024-05-10 09:05"));
}

TEST_F(ChartQueryRowTest, aggregationAndMaximumAmountRules)
{
    ChartQueryData1 q = *model.pickFilter(initial, FilterMethod::average).query;
    EXPECT_TRUE(ChartQueryRowModel::showsIntervals(q));
    q = *model.pickInterval(q, 7200000).query;
    q = *model.pickFilter(q, FilterMethod::none).query;
    EXPECT_FALSE(ChartQueryRowModel::showsIntervals(q));
    // The interval stays in the query while its tags are hidden.
    EXPECT_EQ(q.groupTime, 7200000);

    // Zero, a negative, letters, empty text, a fraction and a number too large for 64 bits each
    // give an edit without a query, so there is nothing to send.
    for (const char* rejected : {"0", "-3", "abc", "", "12.5", "99999999999999999999"}) {
        EXPECT_FALSE(model.editMaxDataCount(q, QString::fromLatin1(rejected)).query) << rejected;
    }
    EXPECT_EQ(model.editMaxDataCount(q, QStringLiteral("500")).query->maxDataCount, 500);

    EXPECT_FALSE(model.pickTarget(q, QString()).query) << "a confirmation without a choice changes nothing";
    EXPECT_EQ(model.pickTarget(q, QStringLiteral("t2")).query->targetId, QStringLiteral("t2"));
}

TEST_F(ChartQueryRowTest, rowShowsTheQueryAndSendsEveryChangeWithTheDeviceId)
{
    ChartQueryRow row(QStringLiteral("dev-1"), nullptr, model);
    row.resize(700, 900);
    // The visibility checks below need a shown window, because isVisible() is false for each child
    // of a hidden one.
    row.show();
    row.setQuery(initial);
    // Created after the first setQuery(), so the counts start with the first click.
    QSignalSpy sent(&row, &ChartQueryRow::updateChartQuery);
    // The holder would publish every sent query; here the row is handed it back.
    QObject::connect(&row, &ChartQueryRow::updateChartQuery, &row,
        [&row](const ChartQueryData1& q, const QString&) { row.setQuery(q); });

    EXPECT_TRUE(row.realtimeTags().at(2)->isChecked());
    EXPECT_TRUE(row.targetBox()->isVisible());
    EXPECT_EQ(row.targetBox()->text(), QStringLiteral("Please select target"));
    EXPECT_FALSE(row.startField()->isVisible());
    EXPECT_FALSE(row.metricGroupBox()->isVisible());

    row.historyTags().at(1)->click(); // 1 day
    // The slot above calls setQuery() while the signal is still being delivered. Exactly one entry
    // shows that setQuery() doesn't send again; otherwise the two would call each other without
    // end.
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.at(0).at(1).toString(), QStringLiteral("dev-1"));
    auto* toast = row.window()->findChild<KitToast*>();
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->text(), QStringLiteral("No target selected"));
    EXPECT_TRUE(row.historyTags().at(1)->isChecked());
    EXPECT_TRUE(row.startField()->isVisible());

    row.setTargets({{QStringLiteral("t1"), QStringLiteral("Bridge pier")}});
    // Replaces the selection dialog with a function that answers at once, so the click below
    // returns with the target already picked.
    row.setTargetPicker([](QWidget*, const QList<TargetChoice>& targets, const std::optional<QString>& current,
                            std::function<void(QString)> picked) {
        EXPECT_FALSE(current);
        picked(targets.first().id);
    });
    row.targetBox()->click();
    EXPECT_EQ(row.query().targetId, QStringLiteral("t1"));
    // The box shows the id of the target, not its name.
    EXPECT_EQ(row.targetBox()->text(), QStringLiteral("t1"));

    row.setTimePicker([](QWidget*, const QDateTime&, const QDate& first, const QDate& last,
                          std::function<void(QDate, QTime)> picked) {
        EXPECT_EQ(first, QDate(2020, 1, 1));
        EXPECT_EQ(last, kNow.date());
        picked(QDate(2024, 5, 9), QTime(20, 15));
    });
    // The picked 2024-05-09 20:15 lies before the end at 2024-05-10 14:30:15, so it is taken as it
    // is, and the day range becomes a custom one.
    row.startField()->click();
    EXPECT_EQ(row.query().startTime, QDateTime(QDate(2024, 5, 9), QTime(20, 15)));
    EXPECT_TRUE(row.historyTags().last()->isChecked()) << "Customize";

    row.filterTags().at(1)->click();
    EXPECT_EQ(row.filterTags().at(1)->objectName(), QStringLiteral("filter_average"));
    EXPECT_TRUE(row.intervalTags().first()->isVisible());
    EXPECT_EQ(row.intervalTags().at(2)->objectName(), QStringLiteral("interval_7200000"));

    row.chartTypeBox()->setFocus();
    // Counted after the focus has moved, so that only signals caused by typing could raise it.
    const qsizetype before = sent.size();
    row.maxDataField()->setFocus();
    row.maxDataField()->selectAll();
    QTest::keyClicks(row.maxDataField(), QStringLiteral("abc"));
    EXPECT_EQ(sent.size(), before);
    EXPECT_EQ(row.maxDataField()->text(), QStringLiteral("abc"));
    row.maxDataField()->selectAll();
    // The first key replaces the selected text, and 5, 50 and 500 are valid amounts in turn.
    // Queries handed back during typing must not disturb the text in the focused field.
    QTest::keyClicks(row.maxDataField(), QStringLiteral("500"));
    EXPECT_EQ(row.query().maxDataCount, 500);
    EXPECT_EQ(row.maxDataField()->text(), QStringLiteral("500"));

    row.chartTypeBox()->setFocus();
    const int envIndex = row.chartTypeBox()->findData(static_cast<int>(MeasurementType::environment));
    row.chartTypeBox()->setCurrentIndex(envIndex);
    // setCurrentIndex() doesn't emit activated(), which Qt reserves for a choice by the user, so
    // the test emits it itself.
    emit row.chartTypeBox()->activated(envIndex);
    EXPECT_EQ(row.query().chartMetricGroup, MeasurementMetricGroup::environmentTemperature);
    EXPECT_TRUE(row.metricGroupBox()->isVisible());
    EXPECT_FALSE(row.targetBox()->isVisible());
}
