#pragma once

#include <QColor>
#include <QIcon>

// The line icons of the device settings, drawn in one colour.
enum class SettingsIcon {
    box, // device information
    bridge, // targets
    sliders, // parameters
    brightness, // fill light
    battery,
    picture,
    camera, // measurement
    clockTask, // timed measurement
    screenshotFrame, // stop
    swap, // restart
    power, // shutdown
    globe, // Ethernet
    wifi,
    clock, // time and region
    download, // firmware
    mapPoints, // fusion
    storage, // cloud connection
    tools, // factory configuration
    edit,
    qrCode,
    copy,
    chevronDown,
    chevronUp,
    chevronRight,
    refresh,
    help,
    eye,
    eyeOff,
    cloud,
    check,
    error,
    settings,
    topic,
    swapUnit,
};

QIcon settingsIcon(SettingsIcon icon, const QColor& color, int size = 24);
