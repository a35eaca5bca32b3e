// The wheel rule: a turn over a drop-down, spin box or slider changes its value only
// while it has keyboard focus; otherwise the page under it scrolls.
#include "kit/kit_wheel_guard.h"
#include "support/coro_test.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>
#include <qpa/qwindowsysteminterface.h>

namespace {

// A short scrolling page holding one control of each kind above a tall filler.
class WheelPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        // install() comes before the controls are built and runs once per test of this fixture, so
        // a single program may call it several times.
        KitWheelGuard::install();
        window.resize(300, 200);
        auto* content = new QWidget();
        auto* column = new QVBoxLayout(content);
        combo = new QComboBox(content);
        combo->addItems({QStringLiteral("Displacement"), QStringLiteral("Environment"), QStringLiteral("Light")});
        spin = new QSpinBox(content);
        spin->setRange(0, 100);
        spin->setValue(50);
        slider = new QSlider(Qt::Horizontal, content);
        slider->setRange(0, 100);
        slider->setValue(50);
        column->addWidget(combo);
        column->addWidget(spin);
        column->addWidget(slider);
        // The filler makes the content far taller than the 200-pixel window. Without it the scroll
        // bar would have no range and a turn could not show up as scrolling.
        column->addSpacing(2000);
        area = new QScrollArea(&window);
        area->setWidgetResizable(true);
        area->setWidget(content);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(area);
        window.show();
        window.activateWindow();
        // Showing, activating and laying out take effect through events, and turnWheelOver needs
        // the controls at their final places.
        testsupport::spinEventLoop(std::chrono::milliseconds(20));
    }

    // One notch of the wheel turned towards the user, over the middle of `over`, as the
    // window system delivers it.
    void turnWheelOver(QWidget* over)
    {
        // The event goes to the window and not to the control, so the point is mapped into the
        // window's coordinates and Qt finds the widget under it.
        const QPoint local = over->mapTo(&window, over->rect().center());
        QWindowSystemInterface::handleWheelEvent(
            window.windowHandle(), QPointF(local), QPointF(window.mapToGlobal(local)), QPoint(), QPoint(0, -120));
        // The event may only have been queued, so it is delivered here, before the caller looks at
        // values.
        QCoreApplication::processEvents();
    }

    int scrolled() const { return area->verticalScrollBar()->value(); }

    // The window owns the area and, through it, the controls. The pointers below are plain views
    // that end with it.
    QWidget window;
    QScrollArea* area = nullptr;
    QComboBox* combo = nullptr;
    QSpinBox* spin = nullptr;
    QSlider* slider = nullptr;
};

} // namespace

TEST_F(WheelPage, aTurnOverAnUnfocusedControlScrollsThePageAndChangesNothing)
{
    for (QWidget* control : std::initializer_list<QWidget*> {combo, spin, slider}) {
        const int before = scrolled();
        turnWheelOver(control);
        EXPECT_GT(scrolled(), before) << control->metaObject()->className();
        // Qt's combo and spin boxes can take focus from a wheel turn by default, which would let
        // the next notch change the value.
        EXPECT_FALSE(control->hasFocus()) << control->metaObject()->className();
        // Back to the top, so that the next control is in view and its own scrolling starts from
        // 0.
        area->verticalScrollBar()->setValue(0);
        testsupport::spinEventLoop(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_EQ(spin->value(), 50);
    EXPECT_EQ(slider->value(), 50);
}

TEST_F(WheelPage, aTurnOverTheFocusedControlChangesItsValueAndNotThePage)
{
    // Index 0 leaves room to move: a notch towards the user picks the next entry, 1, while the
    // same notch takes the spin box from 50 down to 49.
    combo->setFocus();
    turnWheelOver(combo);
    EXPECT_EQ(combo->currentIndex(), 1);
    spin->setFocus();
    turnWheelOver(spin);
    EXPECT_EQ(spin->value(), 49);
    EXPECT_EQ(scrolled(), 0);
}

TEST(KitWheelGuard, scrollBarsAndPlainWidgetsAreNotValueControls)
{
    QScrollBar bar;
    QWidget plain;
    QComboBox combo;
    EXPECT_FALSE(KitWheelGuard::changesValueOnWheel(&bar));
    EXPECT_FALSE(KitWheelGuard::changesValueOnWheel(&plain));
    EXPECT_FALSE(KitWheelGuard::changesValueOnWheel(nullptr));
    EXPECT_TRUE(KitWheelGuard::changesValueOnWheel(&combo));
    // Neither widget has focus here. The plain one still gets the wheel because focus matters just
    // for value controls.
    EXPECT_TRUE(KitWheelGuard::wheelAllowed(&plain));
    EXPECT_FALSE(KitWheelGuard::wheelAllowed(&combo));
}
