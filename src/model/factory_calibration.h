#pragma once

#include "core/json.h"
#include "model/pixel_position_3mark.h"
#include "model/roi.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// The factory calibration of one camera. Calibrations have no value equality: two
// of them are the same only when they are the same object, which is why the
// attribute records hold them through `FactoryCalibrationRef` and compare those.
struct FactoryCalibration {
    std::int64_t cameraId = 0;
    bool isCalibrated = false;
    std::int64_t ts = 0; // milliseconds since the Unix epoch
    QString targetModel {};
    double actualMeasureDistance = 0; // metres
    ROI roi {};
    std::optional<PixelPosition3Mark> pixelPosition {};
    std::int64_t focalLength = 0; // millimetres

    bool operator==(const FactoryCalibration&) const = delete;

    // Every key but "pixelPosition" and "focalLength" is required.
    static FactoryCalibration fromJson(const Json& json, const std::string& path = "FactoryCalibration");
    // The cached form: "pixelPosition" left out when there are no marks.
    Json toJson() const;
    // The params of "wyFactoryCalibration": "pixelPosition" always present, before "roi".
    Json toMap() const;
    QString toString() const;

    // Changes of copyWith; a change left out (or nullopt) keeps the current value.
    struct Changes {
        std::optional<double> actualMeasureDistance {};
        std::optional<std::int64_t> focalLength {};
        std::optional<ROI> roi {};
        std::optional<QString> targetModel {};
    };
    FactoryCalibration copyWith(const Changes& changes) const;
};

using FactoryCalibrationRef = std::shared_ptr<const FactoryCalibration>;

inline FactoryCalibrationRef shareCalibration(FactoryCalibration calibration)
{
    return std::make_shared<const FactoryCalibration>(std::move(calibration));
}

class JsonObjectReader;

// The calibration list of the attribute records under `key`: absent when missing or
// null, each calibration shared.
std::optional<QList<FactoryCalibrationRef>> readCalibrationRefs(const JsonObjectReader& r, std::string_view key);
Json calibrationRefsJson(const QList<FactoryCalibrationRef>& calibrations);
