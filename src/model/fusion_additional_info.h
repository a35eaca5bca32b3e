#pragma once

#include "core/json.h"
#include "model/fusion_additional_info_pair.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

// The configuration of a fusion: the additional info of a "3D_Fusion" relation
// from the master device to the slave device.
struct FusionAdditionalInfo {
    double c1C2D = 0; // distance between the devices
    double c1C2H = 0; // height difference between the devices
    std::int64_t allowAggWindow = 3000; // milliseconds
    QList<FusionAdditionalInfoPair> pairs {};

    bool operator==(const FusionAdditionalInfo&) const = default;

    static FusionAdditionalInfo fromJson(const Json& json, const std::string& path = "FusionAdditionalInfo");
    Json toJson() const;
    QString toString() const;
};
