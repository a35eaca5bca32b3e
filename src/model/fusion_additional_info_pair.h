#pragma once

#include "core/json.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

// One target seen by both devices of a fusion.
struct FusionAdditionalInfoPair {
    QString targetKey {}; // the master device's target id
    QString primaryXField {};
    QString primaryYField {};
    QString peerXField {};
    QString peerYField {};
    double rotationAxisXAngle = 0.0; // degrees
    bool clockwise = true;
    std::optional<bool> invertXDirection {};
    std::optional<bool> invertYDirection {};
    std::optional<bool> switch3DXY {};
    QList<double> dm3dCoff {}; // calibration coefficients, carried over
    double c1TD = 0;
    double c1TH = 0;
    double c2TD = 0;
    double c2TH = 0;

    bool operator==(const FusionAdditionalInfoPair&) const = default;

    static FusionAdditionalInfoPair fromJson(const Json& json, const std::string& path = "FusionAdditionalInfoPair");
    // The three nullable flags are left out when null.
    Json toJson() const;
    QString toString() const;
};
