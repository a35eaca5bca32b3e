#pragma once

#include "core/json.h"
#include "model/ir_auto_policy.h"
#include "model/pixel_position.h"
#include "model/roi.h"

#include <QList>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

// One optical target that a device watches through one of its cameras.
//
// A target keeps its ROI in device pixels exactly as it was given: read from the
// device, copied or cached, the ROI is never converted back and forth. Only a
// rectangle drawn in the 640 by 480 view space is converted into device pixels
// (`create`, `copyWith` with a `rect`), with the current device picture size.
//
// Targets are matched by `targetId`; they have no value equality.
struct Target {
    QString targetId {};
    std::int64_t cameraId = 0;
    QString name {};
    bool basePoint = false;
    bool skipMeasurement = false;
    std::optional<double> heightDiff {};
    std::optional<double> actualMeasureDistance {}; // metres
    std::optional<PixelPosition> refPoint {};
    QString targetModel {};
    QString wyCameraExposure = QStringLiteral("Middle");
    bool selfAdaption = false;
    std::int64_t initTs = 0; // ms since the epoch of the last initialisation; 0: never
    ROI roi {};
    std::optional<std::int64_t> cruisingPath {};
    std::optional<std::int64_t> cruisingPoint {};
    std::optional<ROI> traRoi {}; // the ROI at transition points, device pixels
    std::optional<QList<std::int64_t>> transitionRelation {};
    std::optional<IrAutoPolicy> irAutoPolicy {};
    QString role = QStringLiteral("MP"); // "MP", "RP" or "CP"
    std::optional<QString> linkId {};

    bool operator==(const Target&) const = delete;

    // A new target from a view-space rectangle; the all-zero rectangle gives the
    // default ROI (a 150 by 150 square in the middle of the view). Every other field
    // keeps its default; set them on the result.
    static Target create(const QString& name, const QRectF& rect, const QString& targetId);

    // Lenient: a wrongly typed flag or number reads as its default. Throws
    // JsonReadError only for a "role" that is not text and for a nested "roi",
    // "traRoi", "refPoint" or "transitionRelation" that cannot be read.
    static Target fromJson(const Json& json, const std::string& path = "Target");

    // The device form: twenty keys, nulls included, with "wyBrightnessThr" 225 and
    // "pwm" 5000; refPoint and initTs are not written.
    Json convertToJson() const;

    // The ROI in view space.
    QRectF rect() const;

    // Changes of copyWith; a change left out (or nullopt) keeps the current value,
    // so a nullable field can only be cleared for the policy, by clearIrAutoPolicy.
    // `rect` gives a new ROI from a view rectangle; without it the ROI is kept.
    struct Changes {
        std::optional<QString> targetId {};
        std::optional<QRectF> rect {};
        std::optional<bool> basePoint {};
        std::optional<bool> skipMeasurement {};
        std::optional<double> heightDiff {};
        std::optional<double> actualMeasureDistance {};
        std::optional<QString> targetModel {};
        std::optional<bool> selfAdaption {};
        std::optional<ROI> traRoi {};
        std::optional<IrAutoPolicy> irAutoPolicy {};
        bool clearIrAutoPolicy = false; // wins over irAutoPolicy
        std::optional<QString> role {};
        std::optional<QString> linkId {};
    };
    Target copyWith(const Changes& changes) const;

    QString toString() const;
};

// The canonical role code: "Base"/"RP" -> "RP", "Correction"/"CP" -> "CP",
// nothing/"Measure"/"MP" -> "MP"; any other text -> "MP" with a debug log line.
QString normalizeTargetRole(const std::optional<QString>& role);

// The ROI map ("x", "y", "width", "height", "factorX", "factorY") of a view
// rectangle, with the current device picture size. The all-zero rectangle gives the
// default square computed in device pixels (reals, truncated by the ROI reader).
Json buildRoiFromReact(const QRectF& rect);

// The ROI in view space with the current device picture size (factors unused).
QRectF roi2rect(const ROI& roi);
