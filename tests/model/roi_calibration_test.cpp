/*
 * Checks reading, writing and copying of the region, mark position and factory calibration
 * records, and the conversion of a view rectangle to a region in device pixels. Two number rules
 * meet here: region fields are integers cut toward zero, while mark positions are reals and are
 * written with a decimal point. Failed reads are compared by path, down to the innermost key. The
 * calibration tests parse their own copy of one valid document and alter that copy.
 */
#include "model/factory_calibration.h"
#include "model/pixel_position.h"
#include "model/pixel_position_3mark.h"
#include "model/roi.h"
#include "model/scale_converter.h"

#include "model_test_util.h"

using namespace modeltest;

namespace {

TEST(RoiTest, TruncatesRealsDefaultsFactorsAndWritesIntegers)
{
    // Cutting toward zero differs from both rounding and flooring: 10.9 gives 10 and -0.5 gives 0.
    // Missing factors become 1 and are then written out.
    const ROI roi = ROI::fromJson(J(R"({"x": 10.9, "y": -0.5, "width": 100, "height": 50})"));
    EXPECT_EQ(roi, (ROI {10, 0, 100, 50, 1, 1}));
    EXPECT_JSON_TEXT(roi.toJson(), R"({"x": 10, "y": 0, "width": 100, "height": 50, "factorX": 1, "factorY": 1})");
    EXPECT_EQ(roi.toString(), QStringLiteral("ROI(x: 10, y: 0, width: 100, height: 50, factorX: 1, factorY: 1)"));

    // a factor the device sends is kept as sent
    EXPECT_EQ(
        ROI::fromJson(J(R"({"x": 1, "y": 2, "width": 3, "height": 4, "factorX": 2, "factorY": null})")).factorX, 2);
}

TEST(RoiTest, ReadFailuresNameTheKey)
{
    // Text is not converted: "10" fails, although the real 10.9 is accepted above.
    expectReadError([] { ROI::fromJson(J(R"({"x": "10", "y": 0, "width": 1, "height": 1})")); }, "ROI.x");
    expectReadError([] { ROI::fromJson(J(R"({"x": 10, "y": 0, "width": 1})")); }, "ROI.height");
    // 1e300 and 18446744073709551615 (2^64 - 1) are valid JSON numbers but do not fit a signed
    // 64-bit integer, so the read must fail and not cast them.
    expectReadError([] { ROI::fromJson(J(R"({"x": 1e300, "y": 0, "width": 1, "height": 1})")); }, "ROI.x");
    expectReadError(
        [] { ROI::fromJson(J(R"({"x": 18446744073709551615, "y": 0, "width": 1, "height": 1})")); }, "ROI.x");
    // A value that is not an object has no key to name, so the path is the record name alone.
    expectReadError([] { ROI::fromJson(J("[1, 2]")); }, "ROI");
}

TEST(PixelPositionTest, ReadsRealsAndIntegralNumbers)
{
    EXPECT_EQ(PixelPosition::fromJson(J(R"({"x": 12.5, "y": 8.0, "r": 3.25})")), (PixelPosition {12.5, 8.0, 3.25}));
    // an integral centre reads too: a refused one would drop the target on read
    const PixelPosition p = PixelPosition::fromJson(J(R"({"x": 12, "y": 8.0, "r": 3})"));
    EXPECT_EQ(p, (PixelPosition {12.0, 8.0, 3.0}));
    // The fields are held as reals, so the integers 12 and 3 come back as 12.0 and 3.0.
    EXPECT_JSON_TEXT(p.toJson(), R"({"x": 12.0, "y": 8.0, "r": 3.0})");
    expectReadError([] { PixelPosition::fromJson(J(R"({"x": 1.0, "y": 2.0})")); }, "PixelPosition.r");
    expectReadError([] { PixelPosition::fromJson(J(R"({"x": "1", "y": 2.0, "r": 1.0})")); }, "PixelPosition.x");
}

TEST(PixelPosition3MarkTest, IntegersReadAndWriteBackAsReals)
{
    // Eight integers and one real: the integers gain ".0" on writing, so the output is not the
    // same text as the input.
    const auto m = PixelPosition3Mark::fromJson(
        J(R"({"x1": 12, "y1": 1, "r1": 2, "x2": 3, "y2": 4, "r2": 5, "x3": 6, "y3": 7, "r3": 8.5})"));
    EXPECT_JSON_TEXT(m.toJson(),
        R"({"x1": 12.0, "y1": 1.0, "r1": 2.0, "x2": 3.0, "y2": 4.0, "r2": 5.0, "x3": 6.0, "y3": 7.0,
                         "r3": 8.5})");
    expectReadError(
        [] {
            // A boolean is not taken as the number 1. The other eight values are valid, so the
            // path must name r3.
            PixelPosition3Mark::fromJson(
                J(R"({"x1": 1, "y1": 1, "r1": 1, "x2": 1, "y2": 1, "r2": 1, "x3": 1, "y3": 1, "r3": true})"));
        },
        "PixelPosition3Mark.r3");
}

// The keys stand in the order toJson writes them, with roi ahead of pixelPosition, and the real
// fields carry a decimal point. The round trip compares text, so a change to either breaks it.
const char* kCalibration = R"({
    "cameraId": 0, "isCalibrated": true, "ts": 1710489600000, "targetModel": "CB-K2",
    "actualMeasureDistance": 35.5,
    "roi": {"x": 1620, "y": 880, "width": 600, "height": 400, "factorX": 1, "factorY": 1},
    "pixelPosition": {"x1": 1.5, "y1": 2.0, "r1": 3.0, "x2": 4.0, "y2": 5.0, "r2": 6.0, "x3": 7.0, "y3": 8.0, "r3": 9.0},
    "focalLength": 50})";

TEST(FactoryCalibrationTest, CachedFormAndCallFormDifferInOrderAndNulls)
{
    // The two writers give the same fields in different shapes. toJson puts roi first and drops an
    // empty pixelPosition; toMap puts pixelPosition first and keeps it as null when empty.
    const FactoryCalibration c = FactoryCalibration::fromJson(J(kCalibration));
    EXPECT_SAME_JSON(c.toJson(), J(kCalibration));
    EXPECT_JSON_TEXT(c.toMap(), R"({"cameraId": 0, "isCalibrated": true, "ts": 1710489600000, "targetModel": "CB-K2",
        "actualMeasureDistance": 35.5,
        "pixelPosition": {"x1": 1.5, "y1": 2.0, "r1": 3.0, "x2": 4.0, "y2": 5.0, "r2": 6.0, "x3": 7.0, "y3": 8.0,
                          "r3": 9.0},
        "roi": {"x": 1620, "y": 880, "width": 600, "height": 400, "factorX": 1, "factorY": 1},
        "focalLength": 50})");

    // The optional parts are left out: focalLength falls back to 0 and pixelPosition stays empty.
    // Number kinds follow the field, so ts 5.0 becomes 5 and the distance 10 becomes 10.0.
    const FactoryCalibration bare = FactoryCalibration::fromJson(J(R"({"cameraId": 1, "isCalibrated": false, "ts": 5.0,
        "targetModel": "CB-K1", "actualMeasureDistance": 10,
        "roi": {"x": 1, "y": 2, "width": 3, "height": 4}})"));
    EXPECT_EQ(bare.ts, 5);
    EXPECT_EQ(bare.focalLength, 0);
    EXPECT_FALSE(bare.pixelPosition.has_value());
    EXPECT_JSON_TEXT(bare.toJson(), R"({"cameraId": 1, "isCalibrated": false, "ts": 5, "targetModel": "CB-K1",
        "actualMeasureDistance": 10.0, "roi": {"x": 1, "y": 2, "width": 3, "height": 4, "factorX": 1, "factorY": 1},
        "focalLength": 0})");
    EXPECT_TRUE(bare.toMap().contains("pixelPosition"));
    EXPECT_TRUE(bare.toMap()["pixelPosition"].is_null());
}

TEST(FactoryCalibrationTest, FailuresNameTheInnermostKey)
{
    Json noTs = J(kCalibration);
    noTs.erase("ts");
    expectReadError([&] { FactoryCalibration::fromJson(noTs); }, "FactoryCalibration.ts");
    Json badRoi = J(kCalibration);
    badRoi["roi"]["width"] = "600";
    expectReadError([&] { FactoryCalibration::fromJson(badRoi); }, "FactoryCalibration.roi.width");
    Json badMark = J(kCalibration);
    // pixelPosition may be absent as a whole, but once present it must be complete: one missing y2
    // fails the whole calibration.
    badMark["pixelPosition"].erase("y2");
    expectReadError([&] { FactoryCalibration::fromJson(badMark); }, "FactoryCalibration.pixelPosition.y2");
    Json flagText = J(kCalibration);
    flagText["isCalibrated"] = "true";
    expectReadError([&] { FactoryCalibration::fromJson(flagText); }, "FactoryCalibration.isCalibrated");
}

TEST(FactoryCalibrationTest, CopyWithReplacesOnlyTheGivenFields)
{
    const FactoryCalibration c = FactoryCalibration::fromJson(J(kCalibration));
    // Only named fields are replaced; those left out of the braces stay empty, and empty means
    // keep.
    const FactoryCalibration model = c.copyWith({.targetModel = QStringLiteral("CB-K3")});
    Json expected = J(kCalibration);
    expected["targetModel"] = "CB-K3";
    EXPECT_SAME_JSON(model.toJson(), expected);
    EXPECT_SAME_JSON(c.copyWith({}).toJson(), c.toJson());

    // Designators must follow the declaration order of the struct. An explicit std::nullopt is the
    // same as leaving the field out, so targetModel keeps CB-K2.
    const FactoryCalibration all = c.copyWith(
        {.actualMeasureDistance = 12.0, .focalLength = 25, .roi = ROI {1, 2, 3, 4, 1, 1}, .targetModel = std::nullopt});
    EXPECT_EQ(all.actualMeasureDistance, 12.0);
    EXPECT_EQ(all.focalLength, 25);
    EXPECT_EQ(all.roi, (ROI {1, 2, 3, 4, 1, 1}));
    EXPECT_EQ(all.targetModel, QStringLiteral("CB-K2"));
    EXPECT_EQ(all.ts, c.ts);
    EXPECT_EQ(all.pixelPosition, c.pixelPosition);
}

TEST(ScaleConverterRoiTest, ScalesSidesFromTheViewAndTruncates)
{
    // The view is 640 by 480, so a 3840 by 2160 picture gives the factors 6 and 4.5: x = 245 * 6 =
    // 1470, y = 165 * 4.5 = 742.5 cut to 742, width = 150 * 6 = 900, height = 150 * 4.5 = 675. At
    // 2560 by 1440 the factors are 4 and 3.
    const QRectF view(QPointF(245, 165), QPointF(395, 315));
    EXPECT_EQ(ScaleConverter::scaleRectToOriginalROI(view, QSizeF(3840, 2160)), (ROI {1470, 742, 900, 675, 1, 1}));
    EXPECT_EQ(ScaleConverter::scaleRectToOriginalROI(view, QSizeF(2560, 1440)), (ROI {980, 495, 600, 450, 1, 1}));
    // 2.15 * 6 = 12.9 -> 12; a negative edge truncates toward zero; 10.35 * 6 = 62.1, 10.1 * 4.5 = 45.45
    EXPECT_EQ(
        ScaleConverter::scaleRectToOriginalROI(QRectF(QPointF(2.15, -0.1), QPointF(12.5, 10)), QSizeF(3840, 2160)),
        (ROI {12, 0, 62, 45, 1, 1}));
    // nothing absurd is cast with undefined behaviour
    const ROI huge = ScaleConverter::scaleRectToOriginalROI(
        QRectF(QPointF(-1e300, qQNaN()), QPointF(1e300, 1)), QSizeF(3840, 2160));
    // Values beyond the 64-bit range stop at its limits, and NaN becomes 0.
    EXPECT_EQ(huge.x, std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(huge.y, 0);
    EXPECT_EQ(huge.width, std::numeric_limits<std::int64_t>::max());
}

} // namespace
