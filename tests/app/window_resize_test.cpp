// Resizing the frameless window from its edges: which edge a point maps to, the cursor it
// shows, and the geometry a drag gives (kept to the minimum size).
#include "app/shell/window_resize.h"
#include "support/coro_test.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr Qt::Edges L = Qt::LeftEdge;
constexpr Qt::Edges R = Qt::RightEdge;
constexpr Qt::Edges T = Qt::TopEdge;
constexpr Qt::Edges B = Qt::BottomEdge;
constexpr Qt::Edges none {};

// The cursor override in force, or the arrow when there is none.
Qt::CursorShape overrideShape()
{
    const QCursor* c = QGuiApplication::overrideCursor();
    return c ? c->shape() : Qt::ArrowCursor;
}

} // namespace

TEST(WindowResizeTest, pointsNearTheBorderMapToEdgesAndCorners)
{
    const QSize size(640, 320);
    struct Case {
        QPoint pos;
        Qt::Edges edges;
    };
    const Case cases[] = {
        {{0, 160}, L},
        {{3, 160}, L},
        {{4, 160}, none},
        {{635, 160}, none},
        {{636, 160}, R},
        {{639, 160}, R},
        {{320, 0}, T},
        {{320, 3}, T},
        {{320, 4}, none},
        {{320, 316}, B},
        {{320, 319}, B},
        {{320, 315}, none},
        {{0, 0}, L | T},
        {{639, 0}, R | T},
        {{0, 319}, L | B},
        {{639, 319}, R | B},
        // Along an edge, its last 12 pixels at either end are the corner.
        {{0, 11}, L | T},
        {{0, 12}, L},
        {{11, 0}, T | L},
        {{12, 0}, T},
        {{628, 319}, B | R},
        {{627, 319}, B},
        {{639, 308}, R | B},
        {{639, 307}, R},
        // Outside the window: nothing.
        {{-1, 160}, none},
        {{640, 160}, none},
        {{320, -1}, none},
        {{320, 320}, none},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(resizeEdgesAt(c.pos, size, 4, 12), c.edges) << c.pos.x() << "," << c.pos.y();
    }
    // A window too narrow for two margins still maps each point to one side only.
    EXPECT_EQ(resizeEdgesAt({2, 50}, QSize(5, 100), 4, 12), L);
    EXPECT_EQ(resizeEdgesAt({10, 10}, size, 0, 12), none);
}

TEST(WindowResizeTest, cursorsShowTheDirection)
{
    EXPECT_EQ(resizeCursorFor(L), Qt::SizeHorCursor);
    EXPECT_EQ(resizeCursorFor(R), Qt::SizeHorCursor);
    EXPECT_EQ(resizeCursorFor(T), Qt::SizeVerCursor);
    EXPECT_EQ(resizeCursorFor(B), Qt::SizeVerCursor);
    EXPECT_EQ(resizeCursorFor(L | T), Qt::SizeFDiagCursor);
    EXPECT_EQ(resizeCursorFor(R | B), Qt::SizeFDiagCursor);
    EXPECT_EQ(resizeCursorFor(R | T), Qt::SizeBDiagCursor);
    EXPECT_EQ(resizeCursorFor(L | B), Qt::SizeBDiagCursor);
    EXPECT_EQ(resizeCursorFor(none), Qt::ArrowCursor);
}

TEST(WindowResizeTest, dragsKeepTheOppositeEdgesAndTheSizeLimits)
{
    const QRect start(100, 50, 920, 680);
    const QSize min(640, 320);
    const QSize max(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    EXPECT_EQ(resizedGeometry(start, R | B, {30, 20}, min, max), QRect(100, 50, 950, 700));
    EXPECT_EQ(resizedGeometry(start, L, {-40, 99}, min, max), QRect(60, 50, 960, 680));
    EXPECT_EQ(resizedGeometry(start, T, {99, 30}, min, max), QRect(100, 80, 920, 650));
    // Past the minimum: stops at 640 by 320 with the right and bottom edges in place.
    const QRect least = resizedGeometry(start, L | T, {1000, 1000}, min, max);
    EXPECT_EQ(least.size(), min);
    EXPECT_EQ(least.right(), start.right());
    EXPECT_EQ(least.bottom(), start.bottom());
    EXPECT_EQ(resizedGeometry(start, R | B, {-1000, -1000}, min, max), QRect(100, 50, 640, 320));
    EXPECT_EQ(resizedGeometry(start, R, {500, 0}, min, QSize(1000, 1000)).width(), 1000);
}

namespace {

// A frameless window of 800 by 500 (minimum 640 by 320) with a button filling it, so that
// the border lies over a child widget as it does in the client.
struct ResizableWindow {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>(nullptr, Qt::Window | Qt::FramelessWindowHint);
    QPushButton* button = new QPushButton(window.get());

    ResizableWindow()
    {
        window->setMinimumSize(640, 320);
        window->setGeometry(100, 100, 800, 500);
        button->setGeometry(0, 0, 800, 500);
        button->setCursor(Qt::PointingHandCursor);
        WindowResize::install(window.get());
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    QWindow* handle() const { return window->windowHandle(); }
};

} // namespace

TEST(WindowResizeTest, theBorderShowsResizeCursorsAndDragsResize)
{
    ResizableWindow w;
    QTest::mouseMove(w.handle(), QPoint(799, 250));
    EXPECT_EQ(overrideShape(), Qt::SizeHorCursor);
    QTest::mouseMove(w.handle(), QPoint(2, 2));
    EXPECT_EQ(overrideShape(), Qt::SizeFDiagCursor);
    QTest::mouseMove(w.handle(), QPoint(400, 250));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // Bottom-right corner: the window follows the pointer, the button is not clicked.
    QSignalSpy clicked(w.button, &QPushButton::clicked);
    QTest::mouseMove(w.handle(), QPoint(798, 498));
    QTest::mousePress(w.handle(), Qt::LeftButton, {}, QPoint(798, 498));
    QTest::mouseMove(w.handle(), QPoint(748, 468));
    QTest::mouseRelease(w.handle(), Qt::LeftButton, {}, QPoint(748, 468));
    EXPECT_EQ(w.window->geometry(), QRect(100, 100, 750, 470));
    EXPECT_EQ(clicked.count(), 0);

    // Left edge dragged far to the right: stops at the minimum width, right edge in place.
    QTest::mouseMove(w.handle(), QPoint(1, 250));
    QTest::mousePress(w.handle(), Qt::LeftButton, {}, QPoint(1, 250));
    QTest::mouseMove(w.handle(), QPoint(600, 250));
    QTest::mouseRelease(w.handle(), Qt::LeftButton, {}, QPoint(600, 250));
    EXPECT_EQ(w.window->geometry(), QRect(210, 100, 640, 470));

    // Inside the window, presses reach the page as before.
    QTest::mouseClick(w.handle(), Qt::LeftButton, {}, QPoint(300, 200));
    EXPECT_EQ(clicked.count(), 1);
    QTest::mouseMove(w.handle(), QPoint(300, 200));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(WindowResizeTest, aMaximisedWindowHasNoResizeBorder)
{
    ResizableWindow w;
    w.window->showMaximized();
    testsupport::spinEventLoop();
    ASSERT_TRUE(w.window->isMaximized());
    QSignalSpy clicked(w.button, &QPushButton::clicked);
    w.button->resize(w.window->size());
    QTest::mouseMove(w.handle(), QPoint(1, 100));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    const QRect before = w.window->geometry();
    QTest::mouseClick(w.handle(), Qt::LeftButton, {}, QPoint(1, 100));
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(w.window->geometry(), before);
}
