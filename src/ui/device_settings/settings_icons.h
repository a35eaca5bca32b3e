#pragma once

#include <QColor>
#include <QIcon>

// The line icons of the device settings, drawn in one colour (the entries of the tab's
// grid carry their own drawings).
enum class SettingsIcon {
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
