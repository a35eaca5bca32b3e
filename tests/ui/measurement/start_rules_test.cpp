// The manual start panel's rules: the capped inputs, their messages, the button, the
// motor settings and what a start sends.
#include "ui/measurement/logic/start_rules.h"

#include <gtest/gtest.h>

TEST(CappedDigits, DigitsOnlyCappedAtTheMaximum)
{
    struct Case {
        const char* previous;
        const char* typed;
        const char* text;
        bool toEnd;
    };
    // Characters that are not digits go first, then the number is capped: 5000 becomes 3600 and
    // moves the cursor to the end, while 1a2 becomes 12 and -5 becomes 5 without moving it. 0 and
    // an empty text pass through, so reporting them is left to secondsInputError.
    const Case cases[] = {
        {"10", "5000", "3600", true},
        {"10", "0", "0", false},
        {"10", "", "", false},
        {"10", "1a2", "12", false},
        {"10", "-5", "5", false},
        {"10", "abc", "", false},
        {"10", "99999999999999999999999", "10", false}, // no integer: the previous text stays
        {"10", "nan", "", false},
        {"10", "3600", "3600", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The maximum is 3600 for each row, so the last row shows that the limit itself is not
        // treated as too large and leaves the cursor alone.
        const CappedText out = capDigits(QString::fromLatin1(c.previous), QString::fromLatin1(c.typed), 3600);
        EXPECT_EQ(out.text, QString::fromLatin1(c.text));
        EXPECT_EQ(out.cursorToEnd, c.toEnd);
    }
}

TEST(StartInputs, MessagesForEmptyAndOutOfRange)
{
    EXPECT_EQ(secondsInputError(QString()), SecondsInputError::empty);
    // 0 and 3601 lie just outside the allowed 1 to 3600. The capped input lets 0 through, so this
    // check is what catches it.
    EXPECT_EQ(secondsInputError(QStringLiteral("0")), SecondsInputError::outOfRange);
    EXPECT_EQ(secondsInputError(QStringLiteral("3601")), SecondsInputError::outOfRange);
    EXPECT_EQ(secondsInputError(QStringLiteral("1")), std::nullopt);
    EXPECT_EQ(secondsInputError(QStringLiteral("3600")), std::nullopt);
}

TEST(StartPanel, ButtonByRunState)
{
    EXPECT_EQ(startPanelButton(std::nullopt), StartPanelButton::stop) << "no attributes: Stop, enabled";
    WyDeviceAttribute a;
    // Of these states only idle offers Start, and only initializing shows a Stop that cannot be
    // pressed. A test or a calibration can be stopped like a measurement.
    const std::pair<WyDeviceStatus, StartPanelButton> cases[] = {
        {WyDeviceStatus::idle, StartPanelButton::start},
        {WyDeviceStatus::initializing, StartPanelButton::stopDisabled},
        {WyDeviceStatus::measuring, StartPanelButton::stop},
        {WyDeviceStatus::testing, StartPanelButton::stop},
        {WyDeviceStatus::accuracyCalibration, StartPanelButton::stop},
    };
    for (const auto& [status, button] : cases) {
        a.wyDeviceStatus = status;
        EXPECT_EQ(startPanelButton(a), button) << toString(status).toStdString();
    }
}

TEST(StartPanel, MotorSettingsArePresetWithinTheirLimits)
{
    // Without attributes the presets are 10, 10 and 5.
    EXPECT_EQ(MotorSteppers::preset(std::nullopt), (MotorSteppers {10, 10, 5}));
    WyDeviceAttribute a;
    a.rotationWaitTime = 5;
    a.cruisePointMeasureTime = 900;
    a.motorVelocity = 0;
    // Device values are held within the limits of each setting: 5 is raised to 10, 900 is cut to
    // 300, and a velocity of 0 is raised to 1.
    EXPECT_EQ(MotorSteppers::preset(a), (MotorSteppers {10, 300, 1}));
    a.motorVelocity = 5000;
    EXPECT_EQ(MotorSteppers::preset(a).motorVelocity, 1000);
}

TEST(StartPanel, BothNumbersGoOutInEveryMode)
{
    // The first argument is true for a device that always cruises, so the chosen Sync goes out as
    // Cruise.
    EXPECT_EQ(startRequest(true, QStringLiteral("Sync"), QStringLiteral("10"), QStringLiteral("10")),
        (StartRequest {QStringLiteral("Cruise"), 10, 10}));
    EXPECT_EQ(startRequest(false, QStringLiteral("Sync"), QStringLiteral("600"), QStringLiteral("10")),
        (StartRequest {QStringLiteral("Sync"), 600, 10}));
    // An empty first number is sent as 10 and does not stop the request. The second number goes
    // out as given.
    EXPECT_EQ(startRequest(false, QStringLiteral("RoundRobin"), QString(), QStringLiteral("30")),
        (StartRequest {QStringLiteral("RoundRobin"), 10, 30}));
    EXPECT_EQ(stopCameraCount(QStringLiteral("M4R")), 2);
    // An unknown or empty model counts as one camera.
    EXPECT_EQ(stopCameraCount(QStringLiteral("NOPE")), 1);
    EXPECT_EQ(stopCameraCount(QString()), 1);
}
