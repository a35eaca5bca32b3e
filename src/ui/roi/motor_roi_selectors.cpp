/*
 * Sets up the two motorised selectors by naming their family to the shared base, which branches on
 * it.
 */
#include "ui/roi/motor_roi_selectors.h"

J3MultiCameraROISelector::J3MultiCameraROISelector(Inputs inputs, QWidget* parent)
    : MultiCameraROISelector(std::move(inputs), Family::j3, parent)
{
}

J4MultiCameraROISelector::J4MultiCameraROISelector(Inputs inputs, QWidget* parent)
    : MultiCameraROISelector(std::move(inputs), Family::j4, parent)
{
}
