#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

// The device list's own line icons (the kit has search, Wi-Fi, devices and back).
enum class DeviceListIcon {
    add,
    pin, // filled
    pinOutline,
    edit,
    deleteBin,
    searchOff,
    location,
    devicesLarge,
};

QPixmap deviceListIconPixmap(DeviceListIcon icon, const QColor& color, int size, qreal dpr = 1.0);
QIcon deviceListIcon(DeviceListIcon icon, const QColor& color, int size = 24);
