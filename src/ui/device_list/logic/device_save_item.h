#pragma once

#include <QString>

#include <optional>

// What the manual add form hands over: the trimmed identifier (never empty), and the
// trimmed name and address, absent when empty.
struct DeviceSaveItem {
    QString identifier;
    std::optional<QString> name;
    std::optional<QString> ip;

    bool operator==(const DeviceSaveItem&) const = default;
};
