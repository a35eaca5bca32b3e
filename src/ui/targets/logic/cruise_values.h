#pragma once

#include "app/device_page/device_home_config.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

// The chosen cruise path and cruise point of a cruise view, each optional.
struct CruiseSelectionValue {
    std::optional<std::int64_t> path {};
    std::optional<std::int64_t> point {};
    bool operator==(const CruiseSelectionValue&) const = default;
};

// The waits of the cruise views (tests shorten them).
struct CruiseTimings {
    // A picture of camera 0 after a move to a cruise point (popup, J3 targets tab).
    std::chrono::milliseconds pictureAfterMove {3000};
    // The J4 sheet's follow-up (angle read, picture, toast) after a failed move.
    std::chrono::milliseconds moveFollowUp {3000};
    // A picture of the run's camera after an accepted 720-view start.
    std::chrono::milliseconds pictureAfterInit {1500};
    // The J3 batch test: the wait between the move and the test, and the picture after it.
    std::chrono::milliseconds testAfterMove {5000};
    std::chrono::milliseconds pictureAfterTest {1000};
};

// The text of the page's speed field, read at each move.
using SpeedText = std::function<QString()>;

// Asks for the latest picture of `camera` after `delay`, unless the device page has
// closed by then (the wait belongs to the page, not to the view that started it).
void cruisePictureLater(const DeviceScope& scope, std::int64_t camera, std::chrono::milliseconds delay);
