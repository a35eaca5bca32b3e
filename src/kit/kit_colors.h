#pragma once

#include <QColor>

#include <array>
#include <cstddef>
#include <span>

// Every fixed colour the views draw with, as a named role with its light and dark value.
// The theme's base roles (page background, surface, text, dividers, primary, the state
// colours) are in KitStyle, set by the application from its theme; these are the rest.
// A role whose two values are the same draws over something that does not change with
// the theme (a camera picture, the video, a coloured fill, the dark rail).
enum class KitColor {
    // Text and icons on a coloured or dark fill, and on a disabled fill.
    onAccent,
    onAccentDisabled,
    scrim, // behind a modal panel
    dialogBorder, // the edge of a dialog window
    dialogShadow, // the shadow of a dialog over the dimmed window
    noteText, // messages and notes, stronger than muted text
    mutedText, // empty states and quiet labels
    hintText, // placeholders and hidden items
    legendText,
    fieldText, // a chosen value in a field

    // Charts and tables of samples.
    chartBackground,
    chartGrid,
    chartAxisLine,
    chartAxisText,
    chartCrosshair,
    chartBadge, // the value badges on the axes
    chartTooltip,
    chartPointRing,
    tableRowLine,
    tableHeaderLine,

    // Series colours of the charts.
    seriesBlue,
    seriesRed,
    seriesOrange,
    seriesPurple,
    seriesGreen,
    seriesAmber,
    seriesGrey,

    // Status and link indicators.
    indicatorOff,
    indicatorOk,
    indicatorBusy,
    indicatorError,
    statusInitializing,
    statusTesting,
    statusCalibrating,
    signalMedium,

    // Pictures, their overlays and the video.
    pictureBackdrop, // around a picture and where none is
    toggleOn,
    toggleOff,
    roiSelected,
    roiOutline,
    overlayText,
    overlayTextHalo,
    overlayTextShadow,
    overlayLabelFill,
    videoStage,
    videoControls,
    videoErrorText,

    // The window's frame and start pages.
    titleBarBorder,
    captionIcon,
    railBackground,
    railForeground,
    railHover,
    railCellBackground,
    menuHover,
    menuSelected,
    progressTrack,
    errorText,
    splashLogo,
    logoMark,

    // Settings and about pages.
    cellHeaderSelected,
    cellHeader,
    colorCellHeader,
    cellHeaderText,
    fontCellGlow,
    linkText,
    mailIcon,
    dotOutline,
    registrationText,

    // Kit pieces.
    switchTrackOff,
    switchThumb,
    toastBackground,
    toastSuccess,
    toastWarning,
    toastFailure,
    snackBarBackground,
    circleBackdrop,
    circleShadow,
    qrBackground,
    qrModule,
    scrollHandle,

    // Project floor plans: the marks of devices and monitoring points, their name labels
    // and the hint over the plan.
    markDevice,
    markPoint,
    markLabelFill,
    planHintFill,

    // The severity dots of the message center's cards.
    messageCritical,
    messageMajor,
    messageWarning,
    messageNormal,

    // The picture placeholder drawn while the first camera picture loads.
    placeholderSkyTop,
    placeholderSkyBottom,
    placeholderGridMajor,
    placeholderGridMinor,
    placeholderShadow,
    placeholderCard,
    placeholderEdgeLight,
    placeholderEdgeDark,
    placeholderDots,
    placeholderText,

    // Controls over the camera pictures of the region editor.
    pictureControlFill, // the buttons and the camera bar over the picture
    pictureNameFill, // behind a camera's name on its picture
    pictureEmptyText, // where a camera has no picture
    pictureTabBorder, // the camera tabs of the bar
    pictureTabChecked,
    pictureTilesBackdrop, // between the tiles of several cameras

    // Targets and motors.
    batchIconFill, // behind the icon on a batch dialog's coloured header
    batchSubtitle, // the subtitle on that header
    chipInitFailed,
    chipInitialized,
    chipNotInitialized,
    requiredMark, // the star before a required field
    emptyListText, // a list with nothing to pick

    // Alarms: severities and the cleared-but-unacknowledged status.
    alarmCritical,
    alarmMajor,
    alarmMinor,
    alarmWarning,
    alarmIndeterminate,
    alarmClearedUnacknowledged,
    warningNoteFill, // behind a warning note on a form

    // Projects and work orders.
    offlineTagFill, // the tag of a device that is offline
    workorderSurface, // the boxes and the bottom bar of the work-order pages
    workorderIconTile, // behind a file icon

    count
};

// The two values of a role, as ARGB.
struct KitColorValues {
    QRgb light;
    QRgb dark;
};

struct KitColorRole {
    KitColor role;
    KitColorValues values;
};

// Every role in the order of KitColor.
inline constexpr std::array<KitColorRole, static_cast<std::size_t>(KitColor::count)> kKitColorRoles {{
    {KitColor::onAccent, {0xFFFFFFFF, 0xFFFFFFFF}},
    {KitColor::onAccentDisabled, {0xFFEEEEEE, 0xFFEEEEEE}},
    {KitColor::scrim, {0x5A000000, 0x8C000000}},
    {KitColor::dialogBorder, {0xFFC4C4C4, 0xFF505050}},
    {KitColor::dialogShadow, {0x70000000, 0x90000000}},
    {KitColor::noteText, {0xFF757575, 0xFFABABAB}},
    {KitColor::mutedText, {0xFF9E9E9E, 0xFF8C8C8C}},
    {KitColor::hintText, {0xFFBDBDBD, 0xFF5E5E5E}},
    {KitColor::legendText, {0xFF000000, 0xFFE0E0E0}},
    {KitColor::fieldText, {0xFF212121, 0xFFD6D6D6}},

    {KitColor::chartBackground, {0xFFFFFFFF, 0xFF181818}},
    {KitColor::chartGrid, {0xFFE2E2E2, 0xFF2F2F2F}},
    {KitColor::chartAxisLine, {0xFFD6D6D6, 0xFF454545}},
    {KitColor::chartAxisText, {0xFF616161, 0xFF9E9E9E}},
    {KitColor::chartCrosshair, {0xFF808080, 0xFF808080}},
    {KitColor::chartBadge, {0xFF424242, 0xFF5A5A5A}},
    {KitColor::chartTooltip, {0xE0303030, 0xE0484848}},
    {KitColor::chartPointRing, {0xFFFFFFFF, 0xFF181818}},
    {KitColor::tableRowLine, {0xFFE0E0E0, 0xFF2F2F2F}},
    {KitColor::tableHeaderLine, {0xFFBDBDBD, 0xFF4A4A4A}},

    {KitColor::seriesBlue, {0xFF2196F3, 0xFF64B5F6}},
    {KitColor::seriesRed, {0xFFF44336, 0xFFE57373}},
    {KitColor::seriesOrange, {0xFFFF9800, 0xFFFFB74D}},
    {KitColor::seriesPurple, {0xFF9C27B0, 0xFFBA68C8}},
    {KitColor::seriesGreen, {0xFF4CAF50, 0xFF81C784}},
    {KitColor::seriesAmber, {0xFFFFB300, 0xFFFFCA28}},
    {KitColor::seriesGrey, {0xFF9E9E9E, 0xFFBDBDBD}},

    {KitColor::indicatorOff, {0xFF9E9E9E, 0xFF9E9E9E}},
    {KitColor::indicatorOk, {0xFF4CAF50, 0xFF66BB6A}},
    {KitColor::indicatorBusy, {0xFFFFB300, 0xFFFFCA28}},
    {KitColor::indicatorError, {0xFFF44336, 0xFFEF5350}},
    {KitColor::statusInitializing, {0xFFFF9800, 0xFFFFA726}},
    {KitColor::statusTesting, {0xFF9C27B0, 0xFFCE93D8}},
    {KitColor::statusCalibrating, {0xFFF9A825, 0xFFFDD835}},
    {KitColor::signalMedium, {0xFF2196F3, 0xFF64B5F6}},

    {KitColor::pictureBackdrop, {0xFFEEEEEE, 0xFF2A2A2A}},
    {KitColor::toggleOn, {0xFF0D47A1, 0xFF90CAF9}},
    {KitColor::toggleOff, {0xFF90CAF9, 0xFF2E4A66}},
    {KitColor::roiSelected, {0xFF2196F3, 0xFF2196F3}},
    {KitColor::roiOutline, {0xFFF44336, 0xFFF44336}},
    {KitColor::overlayText, {0xFFFFFFFF, 0xFFFFFFFF}},
    {KitColor::overlayTextHalo, {0x37000000, 0x37000000}},
    {KitColor::overlayTextShadow, {0xAA000000, 0xAA000000}},
    {KitColor::overlayLabelFill, {0x80000000, 0x80000000}},
    {KitColor::videoStage, {0xFF000000, 0xFF000000}},
    {KitColor::videoControls, {0xA0000000, 0xA0000000}},
    {KitColor::videoErrorText, {0xFFEEEEEE, 0xFFEEEEEE}},

    {KitColor::titleBarBorder, {0xFFE0E0E0, 0xFF2F2F2F}},
    {KitColor::captionIcon, {0xFF333333, 0xFFCCCCCC}},
    {KitColor::railBackground, {0xFF2C3036, 0xFF2C3036}},
    {KitColor::railForeground, {0xFFFFFFFF, 0xFFFFFFFF}},
    {KitColor::railHover, {0x1EFFFFFF, 0x1EFFFFFF}},
    {KitColor::railCellBackground, {0x21FFFFFF, 0x21FFFFFF}},
    {KitColor::menuHover, {0xFFEEEEEE, 0xFF2A2A2A}},
    {KitColor::menuSelected, {0xFFE0E0E0, 0xFF333333}},
    {KitColor::progressTrack, {0xFFE0E0E0, 0xFF2F2F2F}},
    {KitColor::errorText, {0xFFFF5252, 0xFFFF6E6E}},
    {KitColor::splashLogo, {0xFF2196F3, 0xFF4699FB}},
    {KitColor::logoMark, {0xFF2C3036, 0xFFCCCCCC}},

    {KitColor::cellHeaderSelected, {0x582196F3, 0x582196F3}},
    {KitColor::cellHeader, {0x589E9E9E, 0x589E9E9E}},
    {KitColor::colorCellHeader, {0x379E9E9E, 0x379E9E9E}},
    {KitColor::cellHeaderText, {0xFF000000, 0xFFD6D6D6}},
    {KitColor::fontCellGlow, {0x16448AFF, 0x16448AFF}},
    {KitColor::linkText, {0xFF1E88E5, 0xFF64B5F6}},
    {KitColor::mailIcon, {0xFF43A047, 0xFF66BB6A}},
    {KitColor::dotOutline, {0x28000000, 0x28FFFFFF}},
    {KitColor::registrationText, {0xFF7A8FA6, 0xFF7A8FA6}},

    {KitColor::switchTrackOff, {0xFFBDBDBD, 0xFF5A5A5A}},
    {KitColor::switchThumb, {0xFFFFFFFF, 0xFFFFFFFF}},
    {KitColor::toastBackground, {0xD71E1E1E, 0xE6464646}},
    {KitColor::toastSuccess, {0xE62E7D32, 0xE62E7D32}},
    {KitColor::toastWarning, {0xE6E65100, 0xE6E65100}},
    {KitColor::toastFailure, {0xE6C62828, 0xE6C62828}},
    {KitColor::snackBarBackground, {0xFF323232, 0xFF4A4A4A}},
    {KitColor::circleBackdrop, {0xFFFFFFFF, 0xFFFFFFFF}},
    {KitColor::circleShadow, {0x4D808080, 0x4D808080}},
    {KitColor::qrBackground, {0xFFFFFFFF, 0xFFFFFFFF}}, // scanners need dark on light
    {KitColor::qrModule, {0xFF000000, 0xFF000000}},
    {KitColor::scrollHandle, {0x3C000000, 0x3CFFFFFF}},

    {KitColor::markDevice, {0xFF7B5EC9, 0xFF7B5EC9}},
    {KitColor::markPoint, {0xFF2E6BDE, 0xFF2E6BDE}},
    {KitColor::markLabelFill, {0x8A000000, 0x8A000000}},
    {KitColor::planHintFill, {0x14000000, 0x14000000}},

    {KitColor::messageCritical, {0xFFF53F3F, 0xFFF53F3F}},
    {KitColor::messageMajor, {0xFFFF7D00, 0xFFFF7D00}},
    {KitColor::messageWarning, {0xFFFFB400, 0xFFFFB400}},
    {KitColor::messageNormal, {0xFF2F6BFF, 0xFF2F6BFF}},

    {KitColor::placeholderSkyTop, {0xFFE3E9F0, 0xFFE3E9F0}},
    {KitColor::placeholderSkyBottom, {0xFFC9D3DF, 0xFFC9D3DF}},
    {KitColor::placeholderGridMajor, {0x33FFFFFF, 0x33FFFFFF}},
    {KitColor::placeholderGridMinor, {0x1AFFFFFF, 0x1AFFFFFF}},
    {KitColor::placeholderShadow, {0x06000000, 0x06000000}},
    {KitColor::placeholderCard, {0xD9FFFFFF, 0xD9FFFFFF}},
    {KitColor::placeholderEdgeLight, {0xFF8A9BB0, 0xFF8A9BB0}},
    {KitColor::placeholderEdgeDark, {0xFF5E7088, 0xFF5E7088}},
    {KitColor::placeholderDots, {0xFF6B7C93, 0xFF6B7C93}},
    {KitColor::placeholderText, {0xFF3A4A60, 0xFF3A4A60}},

    {KitColor::pictureControlFill, {0x99000000, 0x99000000}},
    {KitColor::pictureNameFill, {0x96000000, 0x96000000}},
    {KitColor::pictureEmptyText, {0xFFA0A0A4, 0xFFA0A0A4}},
    {KitColor::pictureTabBorder, {0x5AFFFFFF, 0x5AFFFFFF}},
    {KitColor::pictureTabChecked, {0xC82196F3, 0xC82196F3}},
    {KitColor::pictureTilesBackdrop, {0x14000000, 0x14000000}},

    {KitColor::batchIconFill, {0x28FFFFFF, 0x28FFFFFF}},
    {KitColor::batchSubtitle, {0xDCFFFFFF, 0xDCFFFFFF}},
    {KitColor::chipInitFailed, {0xFFFFB300, 0xFFFFB300}},
    {KitColor::chipInitialized, {0xFF4CAF50, 0xFF4CAF50}},
    {KitColor::chipNotInitialized, {0xFFFF9800, 0xFFFF9800}},
    {KitColor::requiredMark, {0xFFE53935, 0xFFE53935}},
    {KitColor::emptyListText, {0xFF808080, 0xFF808080}},

    {KitColor::alarmCritical, {0xFFF44336, 0xFFF44336}},
    {KitColor::alarmMajor, {0xFFFF5722, 0xFFFF5722}},
    {KitColor::alarmMinor, {0xFFFFAB40, 0xFFFFAB40}},
    {KitColor::alarmWarning, {0xFFFFC107, 0xFFFFC107}},
    {KitColor::alarmIndeterminate, {0xFF2196F3, 0xFF2196F3}},
    {KitColor::alarmClearedUnacknowledged, {0xFFFF9800, 0xFFFF9800}},
    {KitColor::warningNoteFill, {0xFFFFF3E0, 0xFFFFF3E0}},

    {KitColor::offlineTagFill, {0xFFEEEEEE, 0xFFEEEEEE}},
    {KitColor::workorderSurface, {0xFFFFFFFF, 0xFFFFFFFF}},
    {KitColor::workorderIconTile, {0xFFF2F3F5, 0xFFF2F3F5}},
}};

// Colours picked from a list by position: the loading page's circles, the splash page's
// letter gradient and the lines of a monitoring point's chart.
enum class KitPalette {
    loadingCircles,
    splashLetter,
    pointLines,
};

inline constexpr std::array<KitColorValues, 5> kLoadingCircles {{
    {0xFFF44336, 0xFFF44336},
    {0xFFFFB300, 0xFFFFB300},
    {0xFF4CAF50, 0xFF4CAF50},
    {0xFF2196F3, 0xFF2196F3},
    {0xFF9C27B0, 0xFF9C27B0},
}};

inline constexpr std::array<KitColorValues, 4> kSplashLetter {{
    {0xFFFF0000, 0xFFFF0000},
    {0xFFFFFF00, 0xFFFFFF00},
    {0xFF0000FF, 0xFF0000FF},
    {0xFF00FF00, 0xFF00FF00},
}};

inline constexpr std::array<KitColorValues, 10> kPointLines {{
    {0xFFFF9800, 0xFFFF9800}, // orange
    {0xFF2196F3, 0xFF2196F3}, // blue
    {0xFF4CAF50, 0xFF4CAF50}, // green
    {0xFFF44336, 0xFFF44336}, // red
    {0xFF9C27B0, 0xFF9C27B0}, // purple
    {0xFF009688, 0xFF009688}, // teal
    {0xFFE91E63, 0xFFE91E63}, // pink
    {0xFFFFC107, 0xFFFFC107}, // amber
    {0xFF00BCD4, 0xFF00BCD4}, // cyan
    {0xFF3F51B5, 0xFF3F51B5}, // indigo
}};

// A role's value in the light or dark theme, and in the theme in force (the kit's style).
QColor kitColor(KitColor role, bool dark);
QColor kitColor(KitColor role);

// The entries of a palette, and one of them by position (wrapping round) in the light
// or dark theme or in the theme in force.
std::span<const KitColorValues> kitPalette(KitPalette palette);
QColor kitPaletteColor(KitPalette palette, std::size_t index, bool dark);
QColor kitPaletteColor(KitPalette palette, std::size_t index);

// `color` with another alpha (0 to 255): a tint of a role behind a label in that role.
QColor kitWithAlpha(QColor color, int alpha);
