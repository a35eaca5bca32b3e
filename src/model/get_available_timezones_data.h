#pragma once

#include "core/json.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

// The zone names a device accepts, in the device's order.
struct GetAvailableTimezonesData {
    QList<QString> timezones {};

    bool operator==(const GetAvailableTimezonesData&) const = default;

    static GetAvailableTimezonesData fromJson(const Json& json, const std::string& path = "GetAvailableTimezonesData");
    Json toJson() const;
    QString toString() const;
};
