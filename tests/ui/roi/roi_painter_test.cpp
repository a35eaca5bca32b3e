// The ROI painter: label texts and places, and what a paint leaves on the picture.
#include "ui/roi/logic/roi_painter.h"

#include <gtest/gtest.h>

#include <QPainter>

namespace {

// Same size and origin as the canvas and the picture, so ROI coordinates can be read directly as
// canvas pixels.
const QRectF kShown(0, 0, 640, 480);

// Each call builds a separate image with equal pixels; the repaint test relies on that to tell
// another picture from the same one.
QImage greyPicture()
{
    QImage picture(640, 480, QImage::Format_RGB32);
    picture.fill(QColor(0x80, 0x80, 0x80));
    return picture;
}

QImage paintedBy(const ROIPainter& painter)
{
    QImage canvas(640, 480, QImage::Format_RGB32);
    // Black differs from the picture, the outlines and the background, so an area the painter left
    // untouched cannot pass for a painted one.
    canvas.fill(Qt::black);
    QPainter p(&canvas);
    painter.paint(p, QSizeF(640, 480));
    p.end();
    return canvas;
}

// Each call makes a new shared list, so two calls with equal contents still give different
// pointers.
RoiEntries entries(QList<RoiEntry> list)
{
    return std::make_shared<const QList<RoiEntry>>(std::move(list));
}

// The thresholds leave room for blended edge pixels yet reject the plain grey picture, whose
// channels are all 128.
bool isRed(QRgb c)
{
    return qRed(c) > 200 && qGreen(c) < 110 && qBlue(c) < 110;
}
bool isBlue(QRgb c)
{
    return qBlue(c) > 200 && qRed(c) < 110;
}
// Blue at half opacity over the grey picture.
bool isBluish(QRgb c)
{
    // Pure blue at half opacity over 128 grey gives about 191 blue and 64 red. The difference of
    // 127 passes here, while 191 would miss the 200 that isBlue asks for; plain grey has a
    // difference of 0.
    return qBlue(c) > qRed(c) + 80;
}

// Whether any pixel of the area is (nearly) white.
bool hasWhite(const QImage& image, const QRect& area)
{
    // QRect's bottom() and right() are the last row and column inside the area, so both loops
    // include them. The area must lie within the image for pixel() to be valid.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb c = image.pixel(x, y);
            if (qRed(c) > 235 && qGreen(c) > 235 && qBlue(c) > 235) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

// Ten characters is the last length shown whole; the eleventh is replaced by three dots, so a cut
// label is 13 characters long. A missing name gives an empty text.
TEST(RoiPainterTest, LabelsAreCutAfterTenCharacters)
{
    EXPECT_EQ(ROIPainter::labelText(std::nullopt), QString());
    EXPECT_EQ(ROIPainter::labelText(QStringLiteral("0123456789")), QStringLiteral("0123456789"));
    EXPECT_EQ(ROIPainter::labelText(QStringLiteral("0123456789A")), QStringLiteral("0123456789..."));
}

TEST(RoiPainterTest, LabelPlaces)
{
    const QSizeF label(40, 12);
    struct Case {
        const char* name;
        QRectF mapped;
        QPointF expected;
    };
    // The label sits 2 from the ROI: above it at 100 - 12 - 2 = 86, or below it at 60 + 2 = 62
    // when the place above would be at -4. Starting at 610 it would end at 650, past 640, so it is
    // aligned to the ROI's right edge: 635 - 40 = 595.
    const Case cases[] = {
        {"above the ROI", QRectF(100, 100, 50, 50), QPointF(100, 86)},
        {"below the ROI when there is no room above", QRectF(100, 10, 50, 50), QPointF(100, 62)},
        {"right-aligned with the ROI near the right edge", QRectF(610, 100, 25, 50), QPointF(595, 86)},
        {"never left of the shown rectangle", QRectF(0, 100, 20, 50), QPointF(0, 86)},
        {"a label wider than its ROI keeps the ROI's left edge when it fits", QRectF(5, 100, 20, 50), QPointF(5, 86)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ROIPainter::labelPosition(c.mapped, label, kShown), c.expected) << c.name;
    }
    // A label wider than the ROI near the right edge of a shown rectangle that starts
    // further right: right-aligned would start left of it, so it starts at its left edge.
    EXPECT_EQ(ROIPainter::labelPosition(QRectF(105, 100, 10, 50), label, QRectF(100, 0, 40, 480)), QPointF(100, 86));
}

TEST(RoiPainterTest, RectanglesMapIntoTheShownRectangle)
{
    // Half scale plus the shown rectangle's origin: 64 / 2 + 10 = 42 and 48 / 2 + 20 = 44 for the
    // first corner, 170 and 140 for the second.
    EXPECT_EQ(
        ROIPainter::mapToShown(QRectF(QPointF(64, 48), QPointF(320, 240)), QRectF(10, 20, 320, 240), QSizeF(640, 480)),
        QRectF(QPointF(42, 44), QPointF(170, 140)));
}

// Selection is matched by rectangle, not by id, which is why the last constructor argument is a
// rectangle and two entries can be drawn selected together.
TEST(RoiPainterTest, PaintsOutlinesTheSelectedOneBlueAndTheTimeStampTopRight)
{
    const QRectF a(QPointF(100, 100), QPointF(200, 200));
    const QRectF b(QPointF(300, 300), QPointF(400, 400));
    const QDateTime time(QDate(2025, 6, 1), QTime(8, 30, 5));
    // Two entries with the selected rectangle are both drawn selected.
    const ROIPainter painter(greyPicture(), kShown,
        entries({{a, QStringLiteral("T1"), QStringLiteral("1")}, {b, QStringLiteral("T2"), QStringLiteral("2")},
            {b, QStringLiteral("T3"), QStringLiteral("3")}}),
        true, true, time, b);
    const QImage image = paintedBy(painter);
    EXPECT_TRUE(isRed(image.pixel(100, 150)));
    EXPECT_TRUE(isBlue(image.pixel(300, 350)));
    EXPECT_TRUE(isBluish(image.pixel(405, 403))) << "corner handle outside the bottom right corner";
    EXPECT_FALSE(isBlue(image.pixel(290, 290)));
    EXPECT_EQ(image.pixel(150, 150), QColor(0x80, 0x80, 0x80).rgb()) << "inside stays the picture";
    // The area spans x 500 to 633 and y 6 to 17, in the top right corner and clear of all three
    // ROIs, so white found there cannot come from a label.
    EXPECT_TRUE(hasWhite(image, QRect(500, 6, 134, 12))) << "time stamp";
    EXPECT_TRUE(hasWhite(image, QRect(100, 84, 30, 14))) << "label above the ROI";
}

TEST(RoiPainterTest, WithoutRoisOrTimeStampOnlyThePictureIsDrawn)
{
    const QRectF a(QPointF(100, 100), QPointF(200, 200));
    const QDateTime time(QDate(2025, 6, 1), QTime(8, 30, 5));
    // The first flag switches off the ROIs alone; the time stamp does not depend on it.
    const QImage noRois
        = paintedBy(ROIPainter(greyPicture(), kShown, entries({{a, QStringLiteral("T1"), {}}}), false, true, time));
    EXPECT_FALSE(isRed(noRois.pixel(100, 150)));
    EXPECT_TRUE(hasWhite(noRois, QRect(500, 6, 134, 12))) << "the time stamp is still drawn";

    const QImage noStamp = paintedBy(ROIPainter(greyPicture(), kShown, entries({}), true, true, std::nullopt));
    EXPECT_FALSE(hasWhite(noStamp, QRect(500, 6, 134, 12)));

    // No picture: only the light grey background, no time stamp and no ROI.
    const QImage nothing
        = paintedBy(ROIPainter(QImage(), kShown, entries({{a, QStringLiteral("T1"), {}}}), true, true, time));
    // These two pixels are where the ROI's left outline and the time stamp would fall, so an exact
    // background colour shows that both were skipped.
    EXPECT_EQ(nothing.pixel(100, 150), ROIPainter::backgroundColor().rgb());
    EXPECT_EQ(nothing.pixel(620, 10), ROIPainter::backgroundColor().rgb());
}

// Each check changes one input against the base painter, sharing the same picture and list
// otherwise, so a failure points to the input that the comparison misses.
TEST(RoiPainterTest, RepaintsWhenAnInputChanges)
{
    const QImage picture = greyPicture();
    const RoiEntries list = entries({});
    const ROIPainter base(picture, kShown, list, true, true, std::nullopt);
    EXPECT_FALSE(ROIPainter(picture, kShown, list, true, true, std::nullopt).shouldRepaint(&base));
    EXPECT_TRUE(base.shouldRepaint(nullptr));
    // Both lists are empty, so the repaint comes from the list being another object, not from its
    // contents. Callers that rebuild an equal list pay for a repaint.
    EXPECT_TRUE(ROIPainter(picture, kShown, entries({}), true, true, std::nullopt).shouldRepaint(&base))
        << "a newly built list";
    EXPECT_TRUE(ROIPainter(greyPicture(), kShown, list, true, true, std::nullopt).shouldRepaint(&base))
        << "another picture";
    EXPECT_TRUE(ROIPainter(picture, kShown, list, false, true, std::nullopt).shouldRepaint(&base));
    EXPECT_TRUE(ROIPainter(picture, kShown, list, true, true, QDateTime::currentDateTime()).shouldRepaint(&base));
    EXPECT_TRUE(ROIPainter(picture, kShown, list, true, true, std::nullopt, QRectF(1, 1, 2, 2)).shouldRepaint(&base));
}
