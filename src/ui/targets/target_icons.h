/*
 * Holds SVG fragments as compile-time strings, without an enclosing svg element. The page code
 * hands one to kitSvgIcon together with a colour and a size, so the same drawing serves different
 * themes and button sizes. The coordinates of the shapes lie within about 2 to 22 on both axes,
 * and a new icon should keep to that range to match the others in size.
 */
#pragma once

// Line icons of the target views, as SVG bodies for kitSvgIcon ("C" is the colour).
namespace targeticons {

// The shackle ends with "v4", which brings its right leg from y 7 down to y 11, the top edge of
// the body.
inline constexpr const char* kLockClosed = R"(<rect x="5" y="11" width="14" height="10" rx="2" fill="none" )"
                                           R"(stroke="C" stroke-width="2"/><path fill="none" stroke="C" )"
                                           R"(stroke-width="2" d="M8 11V7a4 4 0 0 1 8 0v4"/>)";
// Same body as kLockClosed, but the arc stops at x 15.5, y 5 and has no right leg, so the shackle
// hangs open.
inline constexpr const char* kLockOpen = R"(<rect x="5" y="11" width="14" height="10" rx="2" fill="none" )"
                                         R"(stroke="C" stroke-width="2"/><path fill="none" stroke="C" )"
                                         R"(stroke-width="2" d="M8 11V7a4 4 0 0 1 7.5-2"/>)";

// The settings menu and the full-screen toggle of the target managers.
inline constexpr const char* kLight
    = R"(<path fill="none" stroke="C" stroke-width="2" d="M9 18h6M10 21h4M12 3a6 6 0 0 0-4 )"
      R"(10.5c.7.7 1 1.5 1 2.5h6c0-1 .3-1.8 1-2.5A6 6 0 0 0 12 3z"/>)";
// The lens is a separate circle, drawn after the body outline.
inline constexpr const char* kCamera = R"(<path fill="none" stroke="C" stroke-width="2" d="M3 8h4l2-3h6l2 3h4v11H3z"/>)"
                                       R"(<circle cx="12" cy="13" r="3.5" fill="none" stroke="C" stroke-width="2"/>)";
// The three paint dots are filled and have no stroke, so they need the colour in "fill" where the
// outline needs it in "stroke".
inline constexpr const char* kPalette
    = R"(<path fill="none" stroke="C" stroke-width="2" d="M12 3a9 9 0 1 0 0 18c1.5 0 2-1 2-2s-1-1.5-1-2.5 1-1.5 )"
      R"(2-1.5h2a4 4 0 0 0 4-4c0-4.5-4-8-9-8z"/><circle cx="7.5" cy="11" r="1.2" fill="C"/>)"
      R"(<circle cx="10.5" cy="7.5" r="1.2" fill="C"/><circle cx="15" cy="8" r="1.2" fill="C"/>)";
// The corner brackets have their angles on the outside, at 3 and 21.
inline constexpr const char* kFullScreen
    = R"(<path fill="none" stroke="C" stroke-width="2" d="M3 9V3h6M15 3h6v6M21 15v6h-6M9 21H3v-6"/>)";
// Here the angles lie inside, at 9 and 15, so the brackets point to the middle.
inline constexpr const char* kExitFullScreen
    = R"(<path fill="none" stroke="C" stroke-width="2" d="M9 3v6H3M15 3v6h6M9 21v-6H3M15 21v-6h6"/>)";

// The cruise filter card's rows and the empty list of the motorised managers.
inline constexpr const char* kRoute = R"(<circle cx="6" cy="19" r="2.5" fill="none" stroke="C" stroke-width="2"/>)"
                                      R"(<circle cx="18" cy="5" r="2.5" fill="none" stroke="C" stroke-width="2"/>)"
                                      R"(<path fill="none" stroke="C" stroke-width="2" d="M8.5 19H15a3.5 3.5 0 0 0 )"
                                      R"(0-7H9a3.5 3.5 0 0 1 0-7h6.5"/>)";
inline constexpr const char* kLocation = R"(<path fill="none" stroke="C" stroke-width="2" d="M12 21s-7-6.5-7-12a7 7 0 )"
                                         R"(0 1 14 0c0 5.5-7 12-7 12z"/><circle cx="12" cy="9" r="2.5" fill="C"/>)";
// The sweep runs from the centre to x 18, y 6, about 8.5 long, and so ends just inside the outer
// ring of radius 9.
inline constexpr const char* kRadar = R"(<circle cx="12" cy="12" r="9" fill="none" stroke="C" stroke-width="2"/>)"
                                      R"(<circle cx="12" cy="12" r="5" fill="none" stroke="C" stroke-width="2"/>)"
                                      R"(<path fill="none" stroke="C" stroke-width="2" d="M12 12l6-6"/>)";

} // namespace targeticons
