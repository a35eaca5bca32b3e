/*
 * Pins down the table of device models and the static lookups over it. Codes are upper-cased
 * before the lookup and otherwise matched as they stand, and an unknown code yields fallback
 * values instead of an error. The table's size, order and internal consistency are checked as
 * well, so adding a model means updating these expectations.
 */
#include "model/device_spec.h"

#include <gtest/gtest.h>

namespace {

TEST(DeviceSpecTest, LookupsUpperCaseTheCodeOnly)
{
    // Lower-case "m4r8q" is found, but " M3" is not, because spaces are not trimmed. Unknown and
    // empty codes fall back to one camera, four lights, no rotation and no motors; isKnownModel
    // tells this fallback apart from a real entry.
    const struct {
        QString code;
        int cameras;
        int lights;
        bool rotatable;
        QList<int> motors;
        bool known;
    } cases[] = {
        {QStringLiteral("m4r8q"), 2, 2, false, {}, true},
        {QStringLiteral("M3-MAX"), 1, 1, false, {}, true},
        {QStringLiteral("j3"), 1, 1, true, {1, 2}, true},
        {QStringLiteral("J4R"), 2, 2, true, {1, 2}, true},
        {QStringLiteral("Z5"), 1, 1, true, {2}, true},
        {QString(), 1, 4, false, {}, false},
        {QStringLiteral("X9"), 1, 4, false, {}, false},
        {QStringLiteral(" M3"), 1, 4, false, {}, false},
        {QStringLiteral("J4-R"), 1, 4, false, {}, false},
        {QStringLiteral("M4-R"), 1, 4, false, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        EXPECT_EQ(DeviceSpec::getCameraCount(c.code), c.cameras);
        EXPECT_EQ(DeviceSpec::getLightCount(c.code), c.lights);
        EXPECT_EQ(DeviceSpec::checkRotatable(c.code), c.rotatable);
        EXPECT_EQ(DeviceSpec::getAvailableMotors(c.code), c.motors);
        EXPECT_EQ(DeviceSpec::isKnownModel(c.code), c.known);
        EXPECT_EQ(DeviceSpec::fromModel(c.code).has_value(), c.known);
    }
}

TEST(DeviceSpecTest, TableOrderAndDisplayCodes)
{
    const auto& specs = DeviceSpec::specs();
    ASSERT_EQ(specs.size(), 15u);
    EXPECT_EQ(specs.front().model, QStringLiteral("M3"));
    EXPECT_EQ(specs.back().model, QStringLiteral("Z5"));
    // Entries are checked by position, so one inserted before index 4 breaks this even when the
    // lookups still work.
    EXPECT_EQ(specs[4].model, QStringLiteral("M4R8Q"));
    EXPECT_EQ(specs[4].displayCode, QStringLiteral("M4-R-8Q"));
    EXPECT_EQ(DeviceSpec::fromModel(QStringLiteral("m4d-eco"))->displayCode, QStringLiteral("M4-D-ECO"));
    for (const DeviceSpec& s : specs) {
        // Rotatable must agree with the motor list; a single motor is enough, as for Z5 with {2}.
        EXPECT_EQ(s.rotatable, !s.availableMotors.isEmpty()) << s.model.toStdString();
    }
}

TEST(DeviceSpecTest, UnknownModelMotorListIsANewList)
{
    QList<int> motors = DeviceSpec::getAvailableMotors(QStringLiteral("nope"));
    // Appending to the returned list must not reach a later call, which would then return 9 for an
    // unknown model.
    motors.append(9);
    EXPECT_TRUE(DeviceSpec::getAvailableMotors(QStringLiteral("nope")).isEmpty());
}

} // namespace
