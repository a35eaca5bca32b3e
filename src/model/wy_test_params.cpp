/*
 * Turns the params into a JSON object or a text, handing over the list of camera targets whole.
 */
#include "model/wy_test_params.h"

#include "core/json_read.h"
#include "model/record_json.h"
#include "model/record_text.h"

Json WyTestParams::toJson() const
{
    Json j = Json::object();
    j["cameraTargets"] = recordjson::records(cameraTargets);
    return j;
}

QString WyTestParams::toString() const
{
    return RecordText("WyTestParams").add("cameraTargets", cameraTargets).str();
}
