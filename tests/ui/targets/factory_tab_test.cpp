// The factory calibration tab: its input rules (table), and against the simulated
// device the switch into calibration mode, a start with the typed values, a test that
// is stopped first, a busy device, a refused start and the reported results.
#include "manager_test_support.h"

#include "kit/kit_button.h"
#include "state/wy_device_bloc.h"
#include "ui/targets/factory_tab.h"
#include "ui/targets/logic/factory_tab_rules.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>

using namespace std::chrono_literals;
using testsupport::rpcCount;
using testsupport::spinEventLoop;
using testsupport::waitUntil;

// Table checks of the pure rules, with no device or widget. An entry counts as accepted when the
// reader returns a value, so a refusal is an empty optional rather than a special number.
TEST(FactoryTabRules, InputsAndDistanceText)
{
    // Both ends of the range are inclusive: "0.01" and "1500" pass while "0.009" and "1500.5"
    // fail. Surrounding spaces are tolerated. "nan", "inf" and the overflowing "1e999" are listed
    // because a plain text-to-double conversion can yield a non-finite value, which has to be
    // refused too.
    const struct {
        QString text;
        bool accepted;
    } distances[] = {{"0.01", true}, {"1500", true}, {" 20 ", true}, {"0.009", false}, {"1500.5", false}, {"", false},
        {"abc", false}, {"nan", false}, {"inf", false}, {"-inf", false}, {"1e999", false}};
    for (const auto& c : distances)
        EXPECT_EQ(factorytab::readDistance(c.text).has_value(), c.accepted) << c.text.toStdString();

    // Whole numbers from 1 to 1000, ends included. "25.5" has to be refused, not rounded to 25 or
    // 26. An empty `{}` here stands for nullopt, so the comparison covers the value and the
    // refusal at once.
    const struct {
        QString text;
        std::optional<std::int64_t> value;
    } focals[] = {{"1", 1}, {"1000", 1000}, {"25", 25}, {"0", {}}, {"1001", {}}, {"25.5", {}}, {"", {}}, {"x", {}}};
    for (const auto& c : focals)
        EXPECT_EQ(factorytab::readFocalLength(c.text), c.value) << c.text.toStdString();

    // The text carries no padding zeros or trailing point: 20 gives "20", not "20.0", and 12.345
    // keeps its three decimals.
    const struct {
        double metres;
        QString shown;
    } texts[] = {{20, "20"}, {0.5, "0.5"}, {12.345, "12.345"}, {1.2, "1.2"}, {12.34, "12.34"}, {1, "1"}};
    for (const auto& c : texts)
        EXPECT_EQ(factorytab::distanceText(c.metres), c.shown) << c.metres;
    EXPECT_EQ(factorytab::formatNumber("20"), "20");

    EXPECT_EQ(factorytab::shownTargetModel("CB-K3"), "CB-K3");
    // A model name the tab does not offer falls back to "CB-K1" instead of leaving the choice
    // blank.
    EXPECT_EQ(factorytab::shownTargetModel("RA4"), "CB-K1");
    EXPECT_FALSE(factorytab::modelAllowsCalibration(""));
    EXPECT_FALSE(factorytab::modelAllowsCalibration("Undefined"));
    EXPECT_TRUE(factorytab::modelAllowsCalibration("M4R"));
}

TEST(FactoryTabRules, InputsFollowOnlyCameraDistanceAndFocalLength)
{
    // `base` plays the calibration the inputs were last filled from. With nothing filled yet
    // (nullopt), a refill is always due.
    const FactoryCalibration base = WyDeviceState::defaultCameraCalibration(0);
    EXPECT_TRUE(factorytab::needsRefill(std::nullopt, base));
    FactoryCalibration other = base;
    // These three fields change without touching the inputs' numbers, so a refill here would wipe
    // out what the user is typing.
    other.isCalibrated = true;
    other.ts = 5;
    other.targetModel = QStringLiteral("CB-K3");
    EXPECT_FALSE(factorytab::needsRefill(base, other));
    // Each copy differs from `base` in one field only, so a rule that looked at just one of the
    // two numbers would fail on the other.
    for (const auto& change :
        {FactoryCalibration::Changes {.actualMeasureDistance = 21}, FactoryCalibration::Changes {.focalLength = 26}}) {
        EXPECT_TRUE(factorytab::needsRefill(base, base.copyWith(change)));
    }
    EXPECT_TRUE(factorytab::needsRefill(base, WyDeviceState::defaultCameraCalibration(1)));
}

namespace {

// Puts the tab into the session's window and adds helpers that bring device and tab into a known
// state. The ASSERTs inside the helpers leave only the helper, so a test goes on running after one
// fails.
class FactoryTabTest : public ManagerSessionTest {
protected:
    void SetUp() override
    {
        // The base class comes first, since it creates the session behind scope() and the window
        // that becomes the tab's parent.
        ManagerSessionTest::SetUp();
        tab = new FactoryTab(scope(), window.get());
        tab->setWaits({50ms, 100ms, 300ms});
        tab->resize(640, 700);
        // Without a shown window isVisible() is false for every child, and enterMode() would wait
        // in vain for the start button.
        window->show();
    }

    // `wire` is the text the device reports, `expected` the value the session should read from it,
    // such as "2" and idle. Waiting for the session matters because the tab chooses between
    // starting, stopping first and asking according to this status.
    void setStatus(const QString& wire, WyDeviceStatus expected)
    {
        device->setStatus(wire);
        ASSERT_TRUE(waitUntil([&] {
            const auto& a = session->attributes()->state().deviceAttribute;
            return a && a->wyDeviceStatus == expected;
        }));
    }

    void enterMode()
    {
        // Sets the mode on the bloc directly instead of through the "factoryMode" button, then
        // waits until the tab has followed by showing the start button.
        session->attributes()->updateFactoryCalibrationMode(true);
        ASSERT_TRUE(waitUntil([&] { return start()->isVisible(); }));
    }

    // Taps "Calibration" and confirms the question.
    void startCalibration()
    {
        start()->click();
        KitDialog* dialog = openDialog<KitDialog>("factoryStartDialog");
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->message(),
            "Are you sure you want to start device calibration? This process will affect the measurement accuracy, "
            "please do not move the device during the calibration process.");
        EXPECT_EQ(dialog->confirmButton()->text(), "Calibration");
        // Returns right after the click, before any request is known to have gone out. Callers
        // therefore wait for what they expect next: a request, a toast or the busy question.
        dialog->confirmButton()->click();
    }

    KitButton* start() const { return tab->findChild<KitButton*>("factoryStart"); }
    QLineEdit* distance() const { return tab->findChild<QLineEdit*>("factoryDistance"); }
    QLineEdit* focal() const { return tab->findChild<QLineEdit*>("factoryFocalLength"); }

    // Owned by the window, its Qt parent, so it is gone once the base TearDown() resets the
    // window.
    FactoryTab* tab = nullptr;
};

} // namespace

TEST_F(FactoryTabTest, CalibrationModeNeedsAConfiguredModel)
{
    auto* mode = tab->findChild<KitButton*>("factoryMode");
    ASSERT_TRUE(waitUntil([&] { return mode->text() == "Enter calibration"; }));
    EXPECT_TRUE(distance()->isReadOnly());
    EXPECT_FALSE(tab->findChild<QComboBox*>("factoryTargetModel")->isEnabled());
    // Both spellings of an unset model must keep the mode off, the word as well as the empty text.
    for (const QString& unset : {QStringLiteral("Undefined"), QStringLiteral("")}) {
        device->setModel(unset);
        mode->click();
        EXPECT_TRUE(toastShown("Configure the equipment model before calibration")) << unset.toStdString();
        EXPECT_FALSE(session->attributes()->state().isFactoryCalibrationMode);
    }

    device->setModel(QStringLiteral("M4R"));
    // No wait separates setModel() from the click, so this passes only if the tab goes by the
    // model the device holds now, not by one polled earlier.
    mode->click();
    ASSERT_TRUE(waitUntil([&] { return session->attributes()->state().isFactoryCalibrationMode; }));
    ASSERT_TRUE(waitUntil([&] { return mode->text() == "Exit calibration"; }));
    EXPECT_FALSE(distance()->isReadOnly());
    EXPECT_TRUE(start()->isVisible());
    mode->click();
    ASSERT_TRUE(waitUntil([&] { return !session->attributes()->state().isFactoryCalibrationMode; }));
}

TEST_F(FactoryTabTest, StartSendsTheTypedValuesAndListsEachResult)
{
    // Idle is the status in which a start goes straight to the request, with neither a stop nor
    // the busy question before it.
    setStatus("2", WyDeviceStatus::idle);
    enterMode();
    // The device's own numbers have to arrive before anything is typed. Otherwise the late refill
    // would replace 12.5 and 35, and the request would carry 35.5 and 50.
    ASSERT_TRUE(waitUntil([&] { return distance()->text() == "35.5" && focal()->text() == "50"; }))
        << "camera 0's calibration of the device";
    distance()->setText("12.5");
    focal()->setText("35");
    device->clearRequests();
    startCalibration();
    ASSERT_TRUE(waitUntil([&] { return rpcCount(device->requests(), "wyFactoryCalibration") == 1; }));
    // The parameters are compared as numbers: the text "12.5" has to leave as 12.5 and "35" as 35.
    const Json sent = device->rpcRequests("wyFactoryCalibration").first().params;
    EXPECT_EQ(sent["actualMeasureDistance"], 12.5);
    EXPECT_EQ(sent["focalLength"], 35);
    EXPECT_EQ(sent["cameraId"], 0);
    EXPECT_TRUE(tab->findChild<QWidget*>("factoryProgress")->isVisible());
    EXPECT_TRUE(toastShown("Successful"));
    ASSERT_TRUE(waitUntil([&] { return tab->historyLines().size() == 1; }));
    EXPECT_TRUE(tab->historyLines().first().endsWith(" ✓"));
    ASSERT_TRUE(waitUntil([&] { return rpcCount(device->requests(), "wyGetLatestPicture") >= 1; }))
        << "a fresh picture of the calibrated camera";

    // The device still accepts the start but reports a failed result. That adds a history line
    // ending in " x", unlike a refused start, which adds none.
    device->device().setFactoryCalibrationFails(true);
    startCalibration();
    EXPECT_TRUE(toastShown("Failed"));
    ASSERT_TRUE(waitUntil([&] { return tab->historyLines().size() == 2; }));
    EXPECT_TRUE(tab->historyLines().last().endsWith(" x"));
    auto* toggle = tab->findChild<KitButton*>("factoryHistoryToggle");
    EXPECT_EQ(toggle->text(), "Expand History");
    toggle->click();
    EXPECT_EQ(toggle->text(), "Collapse History");
    // Two results are joined by a single line break, so one '\n' means that both lines are in the
    // expanded text.
    EXPECT_EQ(tab->findChild<QLabel*>("factoryHistory")->text().count('\n'), 1);
}

TEST_F(FactoryTabTest, InputsOutOfRangeSendNothing)
{
    setStatus("2", WyDeviceStatus::idle);
    enterMode();
    const struct {
        QString distance;
        QString focal;
        QString message;
    } cases[] = {
        {"0.009", "25", "The range of calibration distance should be between 0.01 and 1500"},
        {"abc", "25", "The range of calibration distance should be between 0.01 and 1500"},
        {"nan", "25", "The range of calibration distance should be between 0.01 and 1500"},
        {"20", "25.5", "Focal Length Error"},
        {"20", "", "Focal Length Error"},
    };
    device->clearRequests();
    for (const auto& c : cases) {
        distance()->setText(c.distance);
        focal()->setText(c.focal);
        // The inputs are checked only after the question is confirmed, which is why each case goes
        // through the whole dialog before its toast.
        startCalibration();
        EXPECT_TRUE(toastShown(c.message)) << c.distance.toStdString() << " " << c.focal.toStdString();
        // Gives a request sent by mistake time to reach the device before the count after the
        // loop.
        spinEventLoop(50ms);
    }
    EXPECT_EQ(rpcCount(device->requests(), "wyFactoryCalibration"), 0);
}

TEST_F(FactoryTabTest, RunningTestIsStoppedOnEveryCameraFirst)
{
    enterMode();
    setStatus("3", WyDeviceStatus::testing);
    device->clearRequests();
    startCalibration();
    ASSERT_TRUE(waitUntil([&] { return rpcCount(device->requests(), "wyFactoryCalibration") == 1; }));
    QStringList order = rpcMethods();
    // Picture requests and state polls can fall between the other calls at any moment, so they are
    // taken out before the order is compared.
    order.removeAll("wyGetLatestPicture");
    order.removeAll("getAttribute");
    // One stop for each of the two cameras, and both before the start. Later calls are ignored by
    // taking just the first three.
    EXPECT_EQ(order.mid(0, 3), QStringList({"wyStopMeasure", "wyStopMeasure", "wyFactoryCalibration"}));
    EXPECT_EQ(device->rpcRequests("wyStopMeasure").at(1).params["cameraId"], 1);
}

TEST_F(FactoryTabTest, BusyDeviceAsksBeforeStarting)
{
    enterMode();
    setStatus("1", WyDeviceStatus::measuring);
    device->clearRequests();
    // Declining comes first because the request count adds up over both rounds: 0 after "Cancel",
    // then 1 after agreeing.
    for (const bool agree : {false, true}) {
        startCalibration();
        KitDialog* busy = openDialog<KitDialog>("factoryDeviceBusy");
        ASSERT_NE(busy, nullptr);
        EXPECT_EQ(busy->message(), "Device is busy. Continue calibration?");
        EXPECT_EQ(busy->confirmButton()->text(), "Agree and Continue");
        (agree ? busy->confirmButton() : busy->cancelButton())->click();
        spinEventLoop(100ms);
        EXPECT_EQ(rpcCount(device->requests(), "wyFactoryCalibration"), agree ? 1 : 0);
    }
    // Only the testing status leads to wyStopMeasure. For a measuring device the user's consent is
    // enough and the start goes out alone.
    EXPECT_EQ(rpcCount(device->requests(), "wyStopMeasure"), 0) << "a measuring device is not stopped";
}

TEST_F(FactoryTabTest, RefusedStartBecomesTheDevicePagesError)
{
    setStatus("2", WyDeviceStatus::idle);
    enterMode();
    QStringList errors;
    // Messages are collected from every state change, so one that a later state drops again is
    // still caught.
    QObject::connect(session->attributes(), &WyDeviceBloc::stateChanged, tab, [&](const WyDeviceState& s) {
        if (s.errorMessage)
            errors << *s.errorMessage;
    });
    device->faults().refusalCode = QStringLiteral("500");
    device->faults().errorText = QStringLiteral("busy");
    // Limits the refusal to the start itself, so the state polls go on being answered.
    device->faults().onlyMethods = {QStringLiteral("wyFactoryCalibration")};
    startCalibration();
    ASSERT_TRUE(waitUntil([&] { return !errors.isEmpty(); }));
    EXPECT_EQ(errors.first(), QStringLiteral("精度标定失败: busy"));
    // Leaves time for a wrongly reported result to turn up before the history is checked to be
    // empty.
    spinEventLoop(200ms);
    EXPECT_TRUE(tab->historyLines().isEmpty()) << "a refused start reports no result";
}

TEST_F(FactoryTabTest, TypedTextStaysUntilTheCalibrationsNumbersChange)
{
    enterMode();
    ASSERT_TRUE(waitUntil([&] { return distance()->text() == "35.5"; }));
    distance()->setText("7");
    // Another target model keeps the typed distance.
    auto* models = tab->findChild<QComboBox*>("factoryTargetModel");
    models->setCurrentIndex(2);
    // QComboBox emits activated() only for a user's choice, not for setCurrentIndex(), so the test
    // sends the signal itself.
    emit models->activated(2);
    ASSERT_TRUE(waitUntil([&] { return session->attributes()->state().factoryCalibration.targetModel == "CB-K3"; }));
    // The state has changed already; this lets the tab react to it, so that an unwanted refill
    // would show.
    spinEventLoop(50ms);
    EXPECT_EQ(distance()->text(), "7");

    // Another camera brings its own calibration.
    tab->findChild<QAbstractButton*>("factoryCamera1")->click();
    ASSERT_TRUE(waitUntil([&] { return session->attributes()->state().selectedCameraId == 1; }));
    const FactoryCalibration& second = session->attributes()->state().factoryCalibration;
    // The typed "7" has to give way here. The expected text goes through distanceText() because
    // the tab shows the number in that form.
    ASSERT_TRUE(
        waitUntil([&] { return distance()->text() == factorytab::distanceText(second.actualMeasureDistance); }));
    EXPECT_EQ(focal()->text(), QString::number(second.focalLength));
}
