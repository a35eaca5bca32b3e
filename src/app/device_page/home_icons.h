#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

// The line icons of the device page: run states, signal bars, link and cloud states,
// the data view's buttons, the image views' buttons and the video controls.
enum class HomeIcon {
    pauseCircle, // idle
    sync, // initialising, connecting
    flask, // testing
    monitorHeart, // measuring
    buildCircle, // calibrating
    signalBars1,
    signalBars2,
    signalBars3,
    link, // connected
    linkOff, // disconnected
    errorOutline,
    cloud,
    cloudSync,
    cloudDone,
    cloudOff,
    refresh,
    lineChart,
    table,
    checkBox, // filled check box
    play,
    pause,
    fullscreen,
    fullscreenExit,
    back, // arrow to the left
    chevronLeft,
    chevronRight,
    eye,
    eyeOff,
    clock,
    download,
    settings, // gear
};

QPixmap homeIconPixmap(HomeIcon icon, const QColor& color, int size, qreal dpr = 1.0);
QIcon homeIcon(HomeIcon icon, const QColor& color, int size = 24);
