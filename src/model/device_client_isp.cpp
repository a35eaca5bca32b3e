/*
 * Maps the exposure time and gain reported for one camera to and from JSON and text; only the
 * camera id is required.
 */
#include "model/device_client_isp.h"

#include "core/json_read.h"
#include "model/record_text.h"

#include <nlohmann/json.hpp>

DeviceClientIsp DeviceClientIsp::fromJson(const Json& json, const std::string& path)
{
    const JsonObjectReader r(json, path);
    DeviceClientIsp isp;
    isp.cameraId = r.requireInteger("cameraId");
    // With only cameraId 1 given, the record holds 20000 and 1024, and toJson writes them out like
    // reported values.
    isp.expTime = r.integer("expTime").value_or(20000);
    isp.gain = r.integer("gain").value_or(1024);
    return isp;
}

Json DeviceClientIsp::toJson() const
{
    Json j = Json::object();
    j["cameraId"] = cameraId;
    j["expTime"] = expTime;
    j["gain"] = gain;
    return j;
}

QString DeviceClientIsp::toString() const
{
    return RecordText("DeviceClientIsp").add("cameraId", cameraId).add("expTime", expTime).add("gain", gain).str();
}
