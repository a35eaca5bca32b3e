// The shared style sheets and the page scroll area: what they set is what shows.
#include "kit/kit_scroll.h"
#include "kit/kit_styles.h"

#include <gtest/gtest.h>

#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>
#include <optional>

namespace {

// Renders the widget off screen. A widget that was never shown may not have its style sheet
// applied yet, so it is polished before the grab.
QImage shot(QWidget& widget)
{
    widget.ensurePolished();
    return widget.grab().toImage();
}

// A page that paints its background itself.
class Backdrop : public QWidget {
public:
    explicit Backdrop(QColor colour)
        : m_colour(colour)
    {
    }

protected:
    // Fills straight from the stored colour and leaves the palette alone, so a child that fills
    // itself with the palette's window colour can be told apart from one that lets this page
    // through.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), m_colour); }

private:
    QColor m_colour;
};

} // namespace

TEST(KitStylesTest, sheetsPaintTheirColours)
{
    // The two colours differ in every channel, so a sheet that swaps them or falls back to a
    // default cannot pass by accident.
    const QColor fill(0x12, 0x80, 0x40);
    const QColor edge(0xC0, 0x20, 0x30);
    struct Case {
        const char* name;
        QString sheet;
        QColor centre;
        // Without a value the edge pixel is not checked, as the plain fills have no border colour
        // of their own.
        std::optional<QColor> border;
    };
    const Case cases[] = {
        {"frame", kitFrameStyle(QStringLiteral("QFrame#box"), fill, edge, 0), fill, edge},
        {"frame by id only", kitFrameStyle(QStringLiteral("#box"), fill, edge, 0), fill, edge},
        {"rounded fill", kitRoundedFillStyle(fill, 2), fill, std::nullopt},
        {"fill", kitFillStyle(fill), fill, std::nullopt},
        {"css colour", QStringLiteral("background:%1;").arg(kitCssColor(fill)), fill, std::nullopt},
    };
    for (const Case& c : cases) {
        QFrame box;
        // The id selectors in the frame sheets match this name; without it those sheets would not
        // apply to the box.
        box.setObjectName(QStringLiteral("box"));
        box.resize(40, 30);
        box.setStyleSheet(c.sheet);
        const QImage image = shot(box);
        // In a box of 40 by 30 this is the middle, clear of any border.
        EXPECT_EQ(image.pixelColor(20, 15), c.centre) << c.name << ": " << c.sheet.toStdString();
        if (c.border) {
            // The outermost pixel column at half height lies on the left border, away from the
            // corners.
            EXPECT_EQ(image.pixelColor(0, 15), *c.border) << c.name;
        }
    }

    // A translucent fill over a light page: the page shows through by half.
    QWidget page;
    // The widget paints its window colour only with this on, and the button needs a known white
    // behind it.
    page.setAutoFillBackground(true);
    QPalette pal = page.palette();
    pal.setColor(QPalette::Window, Qt::white);
    page.setPalette(pal);
    page.resize(40, 40);
    auto* button = new QToolButton(&page);
    button->setGeometry(0, 0, 40, 40);
    button->setStyleSheet(kitPictureButtonStyle(0));
    const QColor half = shot(page).pixelColor(20, 5);
    // Black at half opacity over white leaves about 127 of 255; the margin of 2 allows for
    // rounding. Equal red and blue show that the result is a grey without a tint.
    EXPECT_NEAR(half.red(), 127, 2) << "a picture button";
    EXPECT_EQ(half.red(), half.blue());

    QWidget host;
    // The helper is expected to set the parent and the object name itself, and the box is then
    // grabbed alone, without its host.
    QFrame* named = kitFramedBox(&host, QStringLiteral("named"), fill, edge, 0);
    EXPECT_EQ(named->parentWidget(), &host);
    EXPECT_EQ(named->objectName(), QStringLiteral("named"));
    named->resize(40, 30);
    const QImage image = shot(*named);
    EXPECT_EQ(image.pixelColor(20, 15), fill) << "a framed box";
    EXPECT_EQ(image.pixelColor(0, 15), edge) << "a framed box";

    QLabel text(QStringLiteral("██████"));
    text.setStyleSheet(kitTextColorStyle(edge));
    // Polishing carries the sheet's text colour into the palette, where it can be read exactly.
    // Sampling pixels would depend on the font and its smoothing.
    text.ensurePolished();
    EXPECT_EQ(text.palette().color(QPalette::WindowText), edge);
}

TEST(KitStylesTest, cssColourKeepsAlphaScaled)
{
    EXPECT_EQ(kitCssColor(QColor(10, 20, 30)), QStringLiteral("rgba(10,20,30,1)"));
    // Alpha is written as a fraction of 255: 51 / 255 = 0.2, and an opaque colour gives 1.
    EXPECT_EQ(kitCssColor(QColor(10, 20, 30, 51)), QStringLiteral("rgba(10,20,30,0.2)"));
    EXPECT_EQ(kitCssColor(QColor(10, 20, 30), 0.12), QStringLiteral("rgba(10,20,30,0.12)"));
}

TEST(KitScrollTest, optionsShapeTheArea)
{
    using Background = KitScrollOptions::Background;
    struct Case {
        const char* name;
        KitScrollOptions options;
    };
    const Case cases[] = {
        {"default", {}},
        {"sideways", kitSidewaysScroll()},
        {"no horizontal bar", {.horizontal = Qt::ScrollBarAlwaysOff}},
        {"clear viewport", {.background = Background::clearViewport}},
        {"clear", {.background = Background::clear}},
        {"content keeps its size", {.resizable = false}},
    };
    for (const Case& c : cases) {
        // Created without a parent because the scroll area takes ownership. The area in turn
        // belongs to parent, so leaving the loop body frees all three.
        auto* content = new QWidget;
        QWidget parent;
        QScrollArea* area = kitScrollArea(content, &parent, c.options);
        EXPECT_EQ(area->parentWidget(), &parent) << c.name;
        EXPECT_EQ(area->widget(), content) << c.name;
        EXPECT_EQ(area->frameShape(), QFrame::NoFrame) << c.name;
        // These checks compare with the case's own options, so they show only that the options are
        // passed on. What the sideways preset holds is pinned separately after the loop.
        EXPECT_EQ(area->widgetResizable(), c.options.resizable) << c.name;
        EXPECT_EQ(area->horizontalScrollBarPolicy(), c.options.horizontal) << c.name;
        EXPECT_EQ(area->verticalScrollBarPolicy(), c.options.vertical) << c.name;
    }
    EXPECT_EQ(kitSidewaysScroll().vertical, Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(kitSidewaysScroll().horizontal, Qt::ScrollBarAsNeeded);
    // With no parent given, nothing else would delete this area, hence the unique_ptr.
    const std::unique_ptr<QScrollArea> empty(kitScrollArea(nullptr));
    EXPECT_EQ(empty->widget(), nullptr) << "content may come later";
}

TEST(KitScrollTest, aClearAreaShowsWhatLiesBehindIt)
{
    // A page that paints its own background (not from its palette) shows through a clear
    // area or viewport; a plain area fills its viewport with the window colour over it.
    const QColor page(0x30, 0x60, 0x90);
    using Background = KitScrollOptions::Background;
    for (Background background : {Background::page, Background::clearViewport, Background::clear}) {
        Backdrop holder(page);
        auto* column = new QVBoxLayout(&holder);
        // Without margins the area covers the whole page, so the sampled pixel cannot fall on a
        // strip of bare backdrop.
        column->setContentsMargins(0, 0, 0, 0);
        auto* content = new QWidget;
        content->setMinimumSize(10, 10);
        QScrollArea* area = kitScrollArea(nullptr, &holder, {.background = background});
        // QScrollArea::setWidget turns on the content's autoFillBackground, so switching it off
        // has to come after this call. In the other order the content would cover the backdrop
        // with its own window colour.
        area->setWidget(content);
        // The page's content draws nothing of its own, as on the pages that use a clear area.
        content->setAutoFillBackground(false);
        column->addWidget(area);
        holder.resize(80, 60);
        // The middle of the 80 by 60 page, where backdrop, area, viewport and content all lie over
        // each other. One opaque layer among them is enough to hide the page colour.
        const QColor seen = shot(holder).pixelColor(40, 30);
        if (background == Background::page) {
            EXPECT_EQ(seen, holder.palette().color(QPalette::Window));
        } else {
            EXPECT_EQ(seen, page) << static_cast<int>(background);
        }
    }
}
