#pragma once

// The line icons of the cruise views (24 by 24 SVG bodies, "C" the colour).

// A route: two stops joined by a winding line.
inline constexpr const char* kRouteIcon
    = R"(<circle cx="6" cy="19" r="2.5" fill="none" stroke="C" stroke-width="2"/>)"
      R"(<circle cx="18" cy="5" r="2.5" fill="none" stroke="C" stroke-width="2"/>)"
      R"(<path d="M8.5 19H16a3.5 3.5 0 0 0 0-7H8a3.5 3.5 0 0 1 0-7h7.5" fill="none" stroke="C" stroke-width="2"/>)";
// A location pin.
inline constexpr const char* kLocationIcon
    = R"(<path d="M12 21s-7-6.5-7-12a7 7 0 0 1 14 0c0 5.5-7 12-7 12z" fill="none" stroke="C" stroke-width="2"/>)"
      R"(<circle cx="12" cy="9" r="2.5" fill="C"/>)";
// A timeline: dots on a line.
inline constexpr const char* kTimelineIcon = R"(<path d="M3 12h18" stroke="C" stroke-width="2"/>)"
                                             R"(<circle cx="6" cy="12" r="2.5" fill="C"/>)"
                                             R"(<circle cx="12" cy="12" r="2.5" fill="C"/>)"
                                             R"(<circle cx="18" cy="12" r="2.5" fill="C"/>)";
// Arrows up and down, a bin, an error mark.
inline constexpr const char* kArrowUpIcon
    = R"(<path d="M12 19V5M5 12l7-7 7 7" fill="none" stroke="C" stroke-width="2"/>)";
inline constexpr const char* kArrowDownIcon
    = R"(<path d="M12 5v14M5 12l7 7 7-7" fill="none" stroke="C" stroke-width="2"/>)";
inline constexpr const char* kDeleteIcon
    = R"(<path d="M4 7h16M9 7V4h6v3M6 7l1 13h10l1-13" fill="none" stroke="C" stroke-width="2"/>)";
inline constexpr const char* kErrorIcon = R"(<circle cx="12" cy="12" r="9" fill="none" stroke="C" stroke-width="2"/>)"
                                          R"(<path d="M12 7v6M12 16v1.5" stroke="C" stroke-width="2"/>)";
