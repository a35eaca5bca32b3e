#pragma once

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>

#include <optional>

// One finding of a discovery source, or one saved device as the device list shows it.
struct DiscoveredDevice {
    std::optional<QString> name;
    QString id;
    std::optional<QString> ipAddress;
    std::optional<int> port;
    std::optional<QString> model;
    std::optional<QString> entityUuid;
    std::optional<qint64> pinTime; // ms since the epoch; none when not pinned
    QDateTime discoveredAt = QDateTime::currentDateTime();

    bool operator==(const DiscoveredDevice&) const = default;
};

Q_DECLARE_METATYPE(DiscoveredDevice)
