/*
 * Converts one camera's setting between JSON and three 64-bit integers, all of them required on
 * reading.
 */
#include "model/isp_item.h"

#include "core/json_read.h"
#include "model/record_json.h"
#include "model/record_text.h"

IspItem IspItem::fromJson(const Json& json, const std::string& path)
{
    const JsonObjectReader r(json, path);
    IspItem v;
    // No range is checked in this record; code that uses the numbers has to apply its own limits.
    v.cameraId = r.requireInteger("cameraId");
    v.expTime = r.requireInteger("expTime");
    v.gain = r.requireInteger("gain");
    return v;
}

Json IspItem::toJson() const
{
    Json j = Json::object();
    j["cameraId"] = cameraId;
    j["expTime"] = expTime;
    j["gain"] = gain;
    return j;
}

QString IspItem::toString() const
{
    return RecordText("IspItem").add("cameraId", cameraId).add("expTime", expTime).add("gain", gain).str();
}
