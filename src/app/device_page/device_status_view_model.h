#pragma once

#include "app/device_page/home_icons.h"
#include "model/wy_device_status.h"

#include <QColor>
#include <QList>
#include <QString>

// The display entry of a device run state.
struct StatusItem {
    WyDeviceStatus status = WyDeviceStatus::idle;
    HomeIcon icon = HomeIcon::pauseCircle;
    QColor color;
    QString label;

    bool operator==(const StatusItem&) const = default;
};

// The display entry of a 4G signal level.
struct SignalQualityItem {
    HomeIcon icon = HomeIcon::signalBars1;
    QColor color;
    QString label;

    bool operator==(const SignalQualityItem&) const = default;
};

// The five run states in display order (idle, initialising, testing, measuring,
// calibrating), labelled in the active language. Built anew at every call.
QList<StatusItem> getStatusList();

// The entry of `status`; the idle entry when the table lacks it.
StatusItem findStatusItem(WyDeviceStatus status);

// The three signal levels, low to high; the position is the level.
QList<SignalQualityItem> getSignalQualityList();
