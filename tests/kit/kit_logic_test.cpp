// The rules behind the kit's animated and computed pieces.
#include "kit/feedback_widget.h"
#include "kit/kit_calendar.h"
#include "kit/kit_paged_list.h"
#include "kit/loading_page.h"
#include "kit/popup_wrap.h"
#include "kit/qr_code_view.h"
#include "kit/tween_wifi_icon.h"

#include <gtest/gtest.h>

namespace {

// The tolerance only absorbs floating-point rounding; what names the circle in a failure message.
void expectPoint(const QPointF& actual, double x, double y, const char* what)
{
    EXPECT_NEAR(actual.x(), x, 1e-9) << what;
    EXPECT_NEAR(actual.y(), y, 1e-9) << what;
}

} // namespace

TEST(LoadingCirclesTest, pairsSwapPlacesAlongTheLineAndOnTheArc)
{
    // In a box of 196 by 56 the slots lie 42 apart, from 14 to 14 + 4 * 42 = 182, which leaves 14
    // at either end. The line runs at half the height, 28.
    const double slotXs[] = {14, 56, 98, 140, 182};
    const auto atRest = loadingCirclePositions(0.0, 196, 56);
    for (int i = 0; i < 5; ++i) {
        expectPoint(atRest[static_cast<std::size_t>(i)], slotXs[i], 28, "t = 0");
    }
    // t = 0.5: segment 4 at its start; circles 3 and 4 stand at each other's slots.
    const auto half = loadingCirclePositions(0.5, 196, 56);
    expectPoint(half[3], 182, 28, "circle 3");
    expectPoint(half[4], 140, 28, "circle 4");
    expectPoint(half[0], 14, 28, "circle 0 stays");
    // t = 0.0625: circle 0 halfway between slots 0 and 1, circle 1 at the same x, 44 above.
    const auto early = loadingCirclePositions(0.0625, 196, 56);
    // 35 is the middle of slots 14 and 56.
    expectPoint(early[0], 35, 28, "circle 0");
    // This gives y = -16, so the arc rises above the top edge of the box.
    expectPoint(early[1], 35, 28 - 44, "circle 1");
    // The second half goes below the line, and a wider box shifts every slot.
    const auto below = loadingCirclePositions(0.5 + 0.0625, 196 + 100, 56);
    // Circle 4 is halfway from 140 to 182, hence the 21. The 50 is half of the 100 added to the
    // width, as the row stays centred, and y comes to 72, below the box.
    expectPoint(below[4], 140 + 21 + 50, 28 + 44, "circle 4 below");
}

TEST(TweenWifiIconTest, framesRiseHoldAndFall)
{
    // The pattern repeats after 2000 ms, so 2520 gives the same frame as 520. The times lie on
    // both sides of each change, for example 480 and 520, without fixing the exact moment. A
    // negative time gives frame 0.
    const struct {
        qint64 ms;
        int frame;
    } cases[] = {
        {0, 0},
        {300, 0},
        {340, 0},
        {480, 0},
        {520, 1},
        {820, 1},
        {850, 2},
        {1300, 2},
        {1340, 2},
        {1480, 2},
        {1520, 1},
        {1820, 1},
        {1840, 0},
        {1999, 0},
        {2000, 0},
        {2520, 1},
        {-1, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wifiIconFrame(c.ms), c.frame) << c.ms << " ms";
    }
}

TEST(PopupGeometryTest, widthAndHeightLimits)
{
    // The height limit is 0.88 of what the third argument leaves: 600 * 0.88 = 528, then 200 *
    // 0.88 = 176. With only 100 left, 88 would be too low and the limit stays at 120.
    EXPECT_DOUBLE_EQ(popupGeometry(1000, 600, 0, 450).maxHeight, 528);
    EXPECT_DOUBLE_EQ(popupGeometry(1000, 600, 400, 450).maxHeight, 176);
    EXPECT_DOUBLE_EQ(popupGeometry(1000, 600, 500, 450).maxHeight, 120);
    // Nine tenths of 400 is 360, under the cap of 450; nine tenths of 1000 would be 900, so the
    // cap applies.
    EXPECT_DOUBLE_EQ(popupGeometry(400, 600, 0, 450).width, 360);
    EXPECT_DOUBLE_EQ(popupGeometry(1000, 600, 0, 450).width, 450);
}

TEST(FeedbackAnimationTest, shrinksRestoresAndRunsTheEndActionOnce)
{
    FeedbackAnimation a(150);
    a.tap();
    // Half of the duration of 150 gives a value of 0.5, and half of the way from full size to 0.9
    // is a scale of 0.95.
    EXPECT_FALSE(a.advance(75));
    EXPECT_DOUBLE_EQ(a.value(), 0.5);
    EXPECT_DOUBLE_EQ(FeedbackAnimation::scaleAt(a.value(), 0.9), 0.95);
    EXPECT_FALSE(a.advance(75)); // reaches 1 and turns
    EXPECT_FALSE(a.advance(100));
    // Restoring runs at the same rate: 1 - 100/150 leaves a third.
    EXPECT_NEAR(a.value(), 1.0 / 3.0, 1e-9);
    // A second tap while restoring turns it forward from where it is.
    a.tap();
    EXPECT_FALSE(a.advance(50));
    // The tap kept the value, so 1/3 + 50/150 makes 2/3. The next 50 reach 1 and turn it again.
    EXPECT_NEAR(a.value(), 2.0 / 3.0, 1e-9);
    EXPECT_FALSE(a.advance(50));
    EXPECT_FALSE(a.advance(100));
    // A third is left and this step would take two thirds; the value stops at 0. True is returned
    // for this step alone, so the end action cannot run twice.
    EXPECT_TRUE(a.advance(100)); // back at rest: the end action's moment
    EXPECT_FALSE(a.running());
    EXPECT_DOUBLE_EQ(a.value(), 0.0);
    EXPECT_FALSE(a.advance(100));
}

TEST(CalendarTest, monthTitleFollowsEachLanguagesPattern)
{
    KitTexts en;
    EXPECT_EQ(calendarMonthTitle(2025, 1, en), QStringLiteral("2025  Jan"));
    KitTexts zh;
    zh.yearSuffix = QStringLiteral(" 年");
    // The months count from zero, so June is entry 5. The title puts a space of its own between
    // suffix and month.
    zh.months[5] = QStringLiteral("6 月");
    EXPECT_EQ(calendarMonthTitle(2025, 6, zh), QStringLiteral("2025 年 6 月"));
    KitTexts ru;
    ru.yearSuffix = QStringLiteral(" г.");
    ru.months[11] = QStringLiteral("Декабрь");
    EXPECT_EQ(calendarMonthTitle(2024, 12, ru), QStringLiteral("2024 г. Декабрь"));
}

TEST(CalendarTest, gridStartsOnTheSundayBeforeTheFirst)
{
    const auto june = calendarGrid(2025, 6); // 1 June 2025 is a Sunday
    EXPECT_EQ(june.front(), QDate(2025, 6, 1));
    const auto march = calendarGrid(2025, 3); // 1 March 2025 is a Saturday
    // From a Saturday the grid goes back six days, into February.
    EXPECT_EQ(march.front(), QDate(2025, 2, 23));
    // 23 February to 5 April is 6 + 31 + 5 = 42 days, six full weeks.
    EXPECT_EQ(march.back(), QDate(2025, 4, 5));
    for (const QDate& d : march) {
        EXPECT_TRUE(d.isValid());
    }
}

TEST(PullRefreshModelTest, pullArmReleaseAndPaging)
{
    KitTexts t;
    PullRefreshModel m;
    EXPECT_EQ(m.text(t), QString());
    m.pull(20);
    EXPECT_EQ(m.text(t), QStringLiteral("Pull to refresh"));
    // Letting go short of the threshold starts nothing and drops back to idle.
    EXPECT_FALSE(m.release());
    EXPECT_EQ(m.state(), PullRefreshModel::State::idle);

    m.pull(PullRefreshModel::kThreshold);
    EXPECT_EQ(m.text(t), QStringLiteral("Release to refresh"));
    // True tells the caller to start loading; the model then stays in refreshing until
    // finishRefresh. Reaching the threshold exactly is enough.
    EXPECT_TRUE(m.release());
    EXPECT_EQ(m.text(t), QStringLiteral("Refreshing"));
    EXPECT_FALSE(m.startRefresh()) << "no second refresh while one runs";
    m.pull(100); // ignored while refreshing
    EXPECT_EQ(m.state(), PullRefreshModel::State::refreshing);
    EXPECT_FALSE(m.reachEnd(0)) << "no paging while refreshing";
    m.finishRefresh();
    EXPECT_EQ(m.text(t), QStringLiteral("Refresh complete"));
    // The completion text stays until settle is called, so the owner decides how long it shows.
    m.settle();
    EXPECT_EQ(m.state(), PullRefreshModel::State::idle);

    EXPECT_FALSE(m.reachEnd(0)) << "nothing more to load";
    m.setHasMore(true);
    EXPECT_FALSE(m.reachEnd(500)) << "far from the end";
    // A true answer also marks a load as running, which is why the next call is refused even at
    // distance 0.
    EXPECT_TRUE(m.reachEnd(10));
    EXPECT_FALSE(m.reachEnd(0)) << "already loading";
    // False means no further pages, so reachEnd refuses from here on although no load is running.
    m.finishLoadMore(false);
    EXPECT_FALSE(m.reachEnd(0));
}

TEST(QrCodeTest, encodesWithFinderPatterns)
{
    const QrMatrix m = encodeQr(QByteArrayLiteral("https://example.invalid/device?id=WY-1"));
    ASSERT_GE(m.size, 21);
    // A QR code's side is 17 + 4 * version modules, so version 1 gives 21 and each further version
    // adds 4.
    EXPECT_EQ((m.size - 17) % 4, 0);
    // The three finder patterns: a dark 7x7 ring with a light ring inside it.
    for (const auto& [ox, oy] : {std::pair {0, 0}, std::pair {m.size - 7, 0}, std::pair {0, m.size - 7}}) {
        // Offsets from each pattern's corner: 0 and 6 lie on the outer ring, 1 on the light ring,
        // and 3 is the dark centre.
        EXPECT_TRUE(m.dark(ox, oy));
        EXPECT_TRUE(m.dark(ox + 6, oy + 6));
        EXPECT_FALSE(m.dark(ox + 1, oy + 1));
        EXPECT_TRUE(m.dark(ox + 3, oy + 3));
    }
    EXPECT_TRUE(encodeQr(QByteArray()).isNull());
    // The largest QR version holds 2953 bytes at most.
    EXPECT_TRUE(encodeQr(QByteArray(8000, 'x')).isNull()) << "too long for any version";
}

TEST(QrCodeTest, withoutItsModuleNoCodeIsMadeAndTheViewStaysBlank)
{
    // The module path outlives this test, so it is kept here and put back at the end for whichever
    // test runs next.
    const QString shipped = qrModulePath();
    for (const QString& path : {QStringLiteral("/nonexistent/libwy_qr.so"), QStringLiteral("relative/libwy_qr.so")}) {
        SCOPED_TRACE(path.toStdString());
        setQrModulePath(path);
        // An earlier test may already have encoded with the shipped module, so a new path has to
        // take effect even then.
        EXPECT_TRUE(encodeQr(QByteArrayLiteral("WY-1")).isNull());
        QrCodeView view;
        view.setText(QStringLiteral("WY-1"));
        EXPECT_TRUE(view.matrix().isNull());
    }
    setQrModulePath(shipped);
    EXPECT_FALSE(encodeQr(QByteArrayLiteral("WY-1")).isNull()) << "the module loads once it is there";
}
