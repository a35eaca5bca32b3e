#pragma once

#include "model/cruise_filter.h"
#include "ui/roi/multi_camera_roi_selector.h"

#include <cstdint>
#include <optional>

// The ROI selector of the motorised single-camera family (model codes J3 and Z5): the
// single view of the fixed models' selector over one picture (whatever its camera),
// showing only the targets of the page's cruise point and the transition targets of
// that point (drawn and saved at their transition ROI), zoom from 1 without upper
// bound, no tiles and no camera tags. `Inputs::cameraIds` is not read. The selection
// goes through the `TargetBloc` of the inputs: a target selected there (the page's
// list) is selected here, and a tap here sends `targetSelected`.
class J3MultiCameraROISelector : public MultiCameraROISelector {
    Q_OBJECT
public:
    explicit J3MultiCameraROISelector(Inputs inputs, QWidget* parent = nullptr);

    // The page's cruise selection (path id, point id, both optional); a change (by
    // value) rebuilds the shown ROIs. Without both no ROI is shown and the selection
    // is cleared.
    using MultiCameraROISelector::cruiseSelection;
    using MultiCameraROISelector::setCruiseSelection;
};

// The ROI selector of the motorised two-camera family (J4R, J4R8Q): as the single-camera
// one, but showing one camera at a time, the attribute holder's selected camera, with
// the targets of that camera that pass the cruise filter (no path: all; a path without
// point: the path's targets, none as transition). It follows the selected target to its
// camera and offers one "Vision Sensor n" tag per camera of `Inputs::cameraIds` (see
// `motorroi::cameraIdsForModel`) when there are more than one.
class J4MultiCameraROISelector : public MultiCameraROISelector {
    Q_OBJECT
public:
    explicit J4MultiCameraROISelector(Inputs inputs, QWidget* parent = nullptr);

    using MultiCameraROISelector::cruiseSelection;
    using MultiCameraROISelector::setCruiseSelection;
    // `switchCamera(c)`, `shownCamera()` and `setCameraIds(ids)` come from the base; a
    // new camera list only changes the tags here.
};
