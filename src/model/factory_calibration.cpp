/*
 * Reads, writes and copies factory calibrations, singly or as the shared lists held by attribute
 * records. There are two output forms that differ in how they treat missing marks, so a new field
 * has to be added to both toJson and toMap as well as to fromJson. The list functions wrap and
 * unwrap the shared pointers around the single-record conversions.
 */
#include "model/factory_calibration.h"

#include "core/json_read.h"
#include "model/record_json.h"
#include "model/record_text.h"

FactoryCalibration FactoryCalibration::fromJson(const Json& json, const std::string& path)
{
    const JsonObjectReader r(json, path);
    FactoryCalibration c;
    c.cameraId = r.requireInteger("cameraId");
    c.isCalibrated = r.requireBoolean("isCalibrated");
    c.ts = r.requireInteger("ts");
    c.targetModel = r.requireString("targetModel");
    c.actualMeasureDistance = r.requireReal("actualMeasureDistance");
    c.roi = recordjson::requireRecord<ROI>(r, "roi");
    c.pixelPosition = recordjson::optRecord<PixelPosition3Mark>(r, "pixelPosition");
    // A missing focal length becomes 0 and is written back as 0, so the output does not show that
    // it was absent.
    c.focalLength = r.integer("focalLength").value_or(0);
    return c;
}

Json FactoryCalibration::toJson() const
{
    Json j = Json::object();
    j["cameraId"] = cameraId;
    j["isCalibrated"] = isCalibrated;
    j["ts"] = ts;
    j["targetModel"] = recordjson::text(targetModel);
    j["actualMeasureDistance"] = actualMeasureDistance;
    j["roi"] = roi.toJson();
    // Dropping the key, rather than writing null, is what sets this form apart from toMap.
    if (pixelPosition) {
        j["pixelPosition"] = pixelPosition->toJson();
    }
    j["focalLength"] = focalLength;
    return j;
}

Json FactoryCalibration::toMap() const
{
    Json j = Json::object();
    j["cameraId"] = cameraId;
    j["isCalibrated"] = isCalibrated;
    j["ts"] = ts;
    j["targetModel"] = recordjson::text(targetModel);
    j["actualMeasureDistance"] = actualMeasureDistance;
    j["pixelPosition"] = recordjson::opt(pixelPosition);
    j["roi"] = roi.toJson();
    j["focalLength"] = focalLength;
    return j;
}

QString FactoryCalibration::toString() const
{
    return RecordText("FactoryCalibration")
        .add("cameraId", cameraId)
        .add("isCalibrated", isCalibrated)
        .add("ts", ts)
        .add("targetModel", targetModel)
        .add("actualMeasureDistance", actualMeasureDistance)
        .add("roi", roi)
        .add("pixelPosition", pixelPosition)
        .add("focalLength", focalLength)
        .str();
}

FactoryCalibration FactoryCalibration::copyWith(const Changes& changes) const
{
    // Starting from a full copy carries over cameraId, isCalibrated, ts and pixelPosition, which
    // Changes cannot alter. For the other four, presence decides and not the value: a focalLength
    // change of 0 does set 0.
    FactoryCalibration c = *this;
    c.actualMeasureDistance = changes.actualMeasureDistance.value_or(actualMeasureDistance);
    c.focalLength = changes.focalLength.value_or(focalLength);
    c.roi = changes.roi.value_or(roi);
    c.targetModel = changes.targetModel.value_or(targetModel);
    return c;
}

std::optional<QList<FactoryCalibrationRef>> readCalibrationRefs(const JsonObjectReader& r, std::string_view key)
{
    const Json* list = r.array(key);
    if (!list) {
        // Leaving early keeps an absent list distinct from one that is present.
        return std::nullopt;
    }
    // Each element gets a new object of its own, so reading the same JSON twice gives references
    // that compare unequal although their contents match.
    return recordjson::readList<FactoryCalibrationRef>(*list, r.pathOf(key),
        [](const Json& v, const std::string& p) { return shareCalibration(FactoryCalibration::fromJson(v, p)); });
}

Json calibrationRefsJson(const QList<FactoryCalibrationRef>& calibrations)
{
    Json list = Json::array();
    for (const FactoryCalibrationRef& c : calibrations) {
        // The pointer is dereferenced directly, so the list must not contain a null reference.
        list.push_back(c->toJson());
    }
    return list;
}
