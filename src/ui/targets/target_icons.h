#pragma once

// Line icons of the target views, as SVG bodies for kitSvgIcon ("C" is the colour).
namespace targeticons {

inline constexpr const char* kLockClosed = R"(<rect x="5" y="11" width="14" height="10" rx="2" fill="none" )"
                                           R"(stroke="C" stroke-width="2"/><path fill="none" stroke="C" )"
                                           R"(stroke-width="2" d="M8 11V7a4 4 0 0 1 8 0v4"/>)";
inline constexpr const char* kLockOpen = R"(<rect x="5" y="11" width="14" height="10" rx="2" fill="none" )"
                                         R"(stroke="C" stroke-width="2"/><path fill="none" stroke="C" )"
                                         R"(stroke-width="2" d="M8 11V7a4 4 0 0 1 7.5-2"/>)";

} // namespace targeticons
