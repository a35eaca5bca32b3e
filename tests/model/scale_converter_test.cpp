/*
 * Checks the scaling of rectangles from the 640 by 480 view to device pixels, and the choice of
 * picture size by device model. Scaling takes the size as an argument, while setDeviceResolution
 * and updateForModel change one size shared by the whole process, so the fixture saves it before
 * each test and puts it back afterwards.
 */
#include "model/scale_converter.h"

#include <gtest/gtest.h>

namespace {

class ScaleConverterTest : public ::testing::Test {
protected:
    void SetUp() override { m_saved = ScaleConverter::deviceResolution(); }
    void TearDown() override { ScaleConverter::setDeviceResolution(m_saved); }
    QSizeF m_saved;
};

TEST_F(ScaleConverterTest, ViewRectangleToDevicePixelsAtBothPictureSizes)
{
    // The top edge 165 * 4.5 stays 742.5: this form keeps the fraction that scaleRectToOriginalROI
    // cuts.
    const QRectF view(QPointF(245, 165), QPointF(395, 315));
    EXPECT_EQ(ScaleConverter::scaleRectToOriginal(view, QSizeF(3840, 2160)),
        QRectF(QPointF(1470, 742.5), QPointF(2370, 1417.5)));
    EXPECT_EQ(
        ScaleConverter::scaleRectToOriginal(view, QSizeF(2560, 1440)), QRectF(QPointF(980, 495), QPointF(1580, 945)));
}

TEST_F(ScaleConverterTest, ConversionHoldsBothWays)
{
    for (const QSizeF size : {QSizeF(3840, 2160), QSizeF(2560, 1440)}) {
        const QRectF view(QPointF(12.5, 33.25), QPointF(600.75, 479));
        const QRectF device = ScaleConverter::scaleRectToOriginal(view, size);
        const double sx = size.width() / 640.0;
        const double sy = size.height() / 480.0;
        const QRectF back(
            QPointF(device.left() / sx, device.top() / sy), QPointF(device.right() / sx, device.bottom() / sy));
        // Multiplying and dividing may change the last bits, so the edges are compared with the
        // small tolerance of EXPECT_DOUBLE_EQ.
        EXPECT_DOUBLE_EQ(back.left(), view.left());
        EXPECT_DOUBLE_EQ(back.top(), view.top());
        EXPECT_DOUBLE_EQ(back.right(), view.right());
        EXPECT_DOUBLE_EQ(back.bottom(), view.bottom());
        // the whole view maps onto the whole picture
        EXPECT_EQ(ScaleConverter::scaleRectToOriginal(QRectF(0, 0, 640, 480), size), QRectF(QPointF(0, 0), size));
    }
}

TEST_F(ScaleConverterTest, PictureSizeFollowsTheModel)
{
    // No check below expects this size, so a call that changes nothing cannot pass the first one.
    ScaleConverter::setDeviceResolution(QSizeF(1, 1));
    ScaleConverter::updateForModel(QStringLiteral("j4r8q"));
    EXPECT_EQ(ScaleConverter::deviceResolution(), QSizeF(2560, 1440));
    // With no model the size is still 2560 by 1440, whereas an unknown name gives 3840 by 2160.
    ScaleConverter::updateForModel(std::nullopt);
    EXPECT_EQ(ScaleConverter::deviceResolution(), QSizeF(2560, 1440));
    ScaleConverter::updateForModel(QStringLiteral("M4R"));
    EXPECT_EQ(ScaleConverter::deviceResolution(), QSizeF(3840, 2160));
    ScaleConverter::updateForModel(QStringLiteral("M4F8Q"));
    EXPECT_EQ(ScaleConverter::deviceResolution(), QSizeF(2560, 1440));
    ScaleConverter::updateForModel(QStringLiteral("unknown-model"));
    EXPECT_EQ(ScaleConverter::deviceResolution(), QSizeF(3840, 2160));
}

} // namespace
