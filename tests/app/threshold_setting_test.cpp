/*
 * Exercises the path of alert, alarm and action thresholds from stored attributes through text
 * inputs to a JSON set of changes. The controller compares its inputs with a snapshot: applying
 * entries sets both, while typing alters only the inputs, and the difference is what gets
 * reported. Validation reads the same inputs but does not filter the change set, so a refused text
 * still appears there as a string. The table widget is a view of some metrics, while the
 * controller keeps its full list whether shown or not.
 */
#include "app/l10n/app_l10n.h"
#include "app/threshold/threshold_setting.h"
#include "app/threshold/threshold_setting_controller.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QLineEdit>

using brenmor_client::AttributeKvEntry;
using brenmor_client::BasicKvEntry;
using brenmor_client::DoubleDataEntry;
using brenmor_client::LongDataEntry;
using brenmor_client::StringDataEntry;

namespace {

// The order matters: the keys are expected in it, and kMetrics[1] below has to be tilt.
const std::vector<ThresholdMetric> kMetrics = {{"disp", "disp"}, {"tilt", "tilt"}};

AttributeKvEntry entry(BasicKvEntry kv)
{
    // The same 0 goes into each entry, so when two share a key only their place in the list can
    // decide.
    return AttributeKvEntry {0, std::move(kv)};
}

const AppL10n& english()
{
    // Fixes the language, because the validation messages are compared word for word.
    return AppL10n::of(Language::en_US);
}

} // namespace

TEST(ThresholdSettingControllerTest, keysComeThreePerMetricInListOrder)
{
    ThresholdSettingController controller(kMetrics);
    EXPECT_EQ(controller.attributeKeys(),
        QStringList({"dispAlertThreshold", "dispAlarmThreshold", "dispActionThreshold", "tiltAlertThreshold",
            "tiltAlarmThreshold", "tiltActionThreshold"}));
    // A new controller reports nothing changed: every input and snapshot value is "".
    EXPECT_EQ(controller.changedAttributes(), Json::object());
}

TEST(ThresholdSettingControllerTest, loadedValuesShowWithoutTrailingZerosAndUnreadableOnesEmpty)
{
    ThresholdSettingController controller(kMetrics);
    // Integers, reals and numeric strings all end as plain decimal text: " 7.50 " becomes 7.5 and
    // 3.0 becomes 3. The string "nan" is treated like "abc" and leaves the input empty, although
    // common number parsers accept it.
    controller.applyAttributeEntries({
        entry(LongDataEntry("dispAlertThreshold", 5)), entry(StringDataEntry("dispAlarmThreshold", " 7.50 ")),
        entry(StringDataEntry("dispActionThreshold", "abc")), entry(DoubleDataEntry("tiltAlertThreshold", 3.0)),
        entry(StringDataEntry("tiltAlarmThreshold", "nan")), entry(DoubleDataEntry("tiltActionThreshold", 1.0)),
        entry(DoubleDataEntry("tiltActionThreshold", 12.5)), // a later entry of a key wins
    });
    EXPECT_EQ(controller.text("disp", ThresholdLevel::alert), "5");
    EXPECT_EQ(controller.text("disp", ThresholdLevel::alarm), "7.5");
    EXPECT_EQ(controller.text("disp", ThresholdLevel::action), "");
    EXPECT_EQ(controller.text("tilt", ThresholdLevel::alert), "3");
    EXPECT_EQ(controller.text("tilt", ThresholdLevel::alarm), "");
    EXPECT_EQ(controller.text("tilt", ThresholdLevel::action), "12.5");
    // The stored "abc" shown empty is no change until the input is edited.
    EXPECT_EQ(controller.changedAttributes(), Json::object());
}

TEST(ThresholdSettingControllerTest, changeSetHoldsNumbersClearedInputsAndNoUnchangedKey)
{
    struct Case {
        const char* typed;
        Json expected; // null: not reported
    };
    const Case cases[] = {
        {"5.0", Json()}, // the same number as the loaded 5
        {" 5 ", Json()}, // blanks around do not count
        {"6", Json(6)}, // an integer goes out as a JSON integer
        {"6.5", Json(6.5)}, // other numbers as reals
        {"", Json("")}, // a cleared input
        {"   ", Json("")}, // blanks only count as cleared
        {"12a", Json("12a")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        ThresholdSettingController controller(kMetrics);
        controller.applyAttributeEntries({entry(LongDataEntry("dispAlertThreshold", 5))});
        controller.setText("disp", ThresholdLevel::alert, c.typed);
        const Json changed = controller.changedAttributes();
        if (c.expected.is_null()) {
            EXPECT_EQ(changed, Json::object());
        } else {
            // The count is asserted first, because operator[] on a const JSON object must not be
            // given a missing key.
            ASSERT_EQ(changed.size(), 1u);
            EXPECT_EQ(changed["dispAlertThreshold"], c.expected);
            // nlohmann::json treats 6 and 6.0 as equal, so the value check alone would let a real
            // pass for an integer.
            EXPECT_EQ(changed["dispAlertThreshold"].type(), c.expected.type());
        }
    }
}

TEST(ThresholdSettingControllerTest, changeSetCoversMetricsTheTableDoesNotShowInKeyOrder)
{
    ThresholdSettingController controller(kMetrics);
    // Typed in the reverse of the expected order, so output that merely followed the edits would
    // fail.
    controller.setText("tilt", ThresholdLevel::action, "9");
    controller.setText("disp", ThresholdLevel::alarm, "2");
    EXPECT_EQ(dumpJson(controller.changedAttributes()), R"({"dispAlarmThreshold":2,"tiltActionThreshold":9})");
}

TEST(ThresholdSettingControllerTest, validationTable)
{
    struct Case {
        const char* alert;
        const char* alarm;
        // Typed into ThresholdLevel::action; the English message calls that level Critical.
        const char* critical;
        const char* message; // null: valid
    };
    const char* notNumber = "disp threshold must be a number";
    const char* order = "disp thresholds must satisfy Alert < Alarm < Critical";
    // Blank levels are skipped and the filled ones must rise strictly. With 10, blank, 5 the check
    // compares 10 with 5 and fails, and 10, 10 fails because equal is not enough. 1e999 is too
    // large for a double and counts as no number, just like the spelled-out NaN and infinities.
    const Case cases[] = {
        {"1", "2", "3", nullptr}, {"", "", "", nullptr}, {"  ", "5", "", nullptr}, {"10", "", "5", order},
        {"10", "10", "", order}, {"", "3", "3", order}, {"1.5", "", "2", nullptr}, {"NaN", "", "", notNumber},
        {"", "Infinity", "", notNumber}, {"", "", "inf", notNumber}, {"-inf", "", "", notNumber},
        {"1e999", "", "", notNumber}, {"12a", "", "", notNumber},
        {"x", "-5", "", notNumber}, // the number check wins over the order
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.alert) + "|" + c.alarm + "|" + c.critical);
        ThresholdSettingController controller(kMetrics);
        controller.setText("disp", ThresholdLevel::alert, c.alert);
        controller.setText("disp", ThresholdLevel::alarm, c.alarm);
        controller.setText("disp", ThresholdLevel::action, c.critical);
        const auto result = controller.validate(kMetrics, english());
        EXPECT_EQ(result.valid, c.message == nullptr);
        EXPECT_EQ(result.message.value_or(QString()), c.message == nullptr ? QString() : QString(c.message));
        // Nothing that is not finite ever reaches the change set as a number.
        const Json changed = controller.changedAttributes();
        for (const auto& [key, value] : changed.items()) {
            // is_string() has to come first, because get<double>() throws on a string.
            EXPECT_TRUE(value.is_string() || std::isfinite(value.get<double>())) << key;
        }
    }
}

TEST(ThresholdSettingControllerTest, validationChecksOnlyTheGivenMetricsInTheirOrder)
{
    ThresholdSettingController controller(kMetrics);
    controller.setText("disp", ThresholdLevel::alert, "x");
    controller.setText("tilt", ThresholdLevel::alert, "3");
    controller.setText("tilt", ThresholdLevel::alarm, "1");
    // Both disp and tilt hold bad input at this point, but neither is in the list passed in.
    EXPECT_TRUE(controller.validate({{"other", "other"}}, english()).valid);
    // tilt comes first here, so its 3 above 1 is reported although disp holds "x". The number
    // check goes before the order check only within one metric.
    EXPECT_EQ(controller.validate({kMetrics[1], kMetrics[0]}, english()).message,
        "tilt thresholds must satisfy Alert < Alarm < Critical");
    EXPECT_TRUE(controller.validate({}, english()).valid);
}

TEST(ThresholdSettingTest, tableShowsTheGivenRowsAndWritesTypingToTheController)
{
    ThresholdSettingController controller(kMetrics);
    ThresholdSetting table(&controller, {kMetrics[1], {"other", "other"}});
    EXPECT_EQ(table.inputFor("disp", ThresholdLevel::alert), nullptr);
    ASSERT_NE(table.inputFor("tilt", ThresholdLevel::alarm), nullptr);
    // Three inputs, not six: tilt has one per level, and the metric unknown to the controller gets
    // none.
    EXPECT_EQ(table.findChildren<QLineEdit*>().size(), 3);

    // Applied after the table was built, so the new value has to travel from the controller to an
    // existing input.
    controller.applyAttributeEntries({entry(LongDataEntry("tiltAlarmThreshold", 4))});
    EXPECT_EQ(table.inputFor("tilt", ThresholdLevel::alarm)->text(), "4");
    table.inputFor("tilt", ThresholdLevel::action)->setText("x"); // not a user edit
    // QLineEdit emits textEdited for typing but not for setText(), so the signal is raised by
    // hand. The controller must end with 8, the signal's argument, and not the "x" set just
    // before.
    table.inputFor("tilt", ThresholdLevel::action)->textEdited("8");
    EXPECT_EQ(controller.text("tilt", ThresholdLevel::action), "8");

    table.setMetrics({});
    // findChildren() still finds widgets that merely wait for deleteLater(), so the old inputs
    // must leave the table before setMetrics() returns.
    EXPECT_TRUE(table.findChildren<QLineEdit*>().isEmpty());
}
