#pragma once

#include "core/json.h"
#include "model/light_item.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

// The fill-light state of a device: the data of "getInfraRedPWM".
struct LightList {
    QList<LightItem> lights {};

    bool operator==(const LightList&) const = default;

    static LightList fromJson(const Json& json, const std::string& path = "LightList");
    Json toJson() const;
    QString toString() const;
};
