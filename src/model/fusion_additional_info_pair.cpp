/*
 * Converts one fused target between JSON and its record. Optional inputs are treated in two ways:
 * the angle, the direction and the coefficients get a fallback when read and are then written out,
 * while the three nullable flags stay unset and are left out again. The JSON keys of the
 * coefficients and the four distances differ from the field names, so fromJson and toJson must
 * spell them alike.
 */
#include "model/fusion_additional_info_pair.h"

#include "core/json_read.h"
#include "model/record_json.h"
#include "model/record_text.h"

FusionAdditionalInfoPair FusionAdditionalInfoPair::fromJson(const Json& json, const std::string& path)
{
    const JsonObjectReader r(json, path);
    FusionAdditionalInfoPair v;
    v.targetKey = r.requireString("targetKey");
    v.primaryXField = r.requireString("primaryXField");
    v.primaryYField = r.requireString("primaryYField");
    v.peerXField = r.requireString("peerXField");
    v.peerYField = r.requireString("peerYField");
    v.rotationAxisXAngle = r.real("rotationAxisXAngle").value_or(0.0);
    // The fallback is true, not false, so a pair without this key counts as clockwise.
    v.clockwise = r.boolean("clockwise").value_or(true);
    // No value_or for these three flags: unset must remain distinguishable from an explicit false.
    v.invertXDirection = r.boolean("invertXDirection");
    v.invertYDirection = r.boolean("invertYDirection");
    v.switch3DXY = r.boolean("switch3DXY");
    v.dm3dCoff = recordjson::optReals(r, "dm_3d_coff").value_or(QList<double>());
    v.c1TD = r.requireReal("c1_t_d");
    v.c1TH = r.requireReal("c1_t_h");
    v.c2TD = r.requireReal("c2_t_d");
    v.c2TH = r.requireReal("c2_t_h");
    return v;
}

Json FusionAdditionalInfoPair::toJson() const
{
    Json j = Json::object();
    j["targetKey"] = recordjson::text(targetKey);
    j["primaryXField"] = recordjson::text(primaryXField);
    j["primaryYField"] = recordjson::text(primaryYField);
    j["peerXField"] = recordjson::text(peerXField);
    j["peerYField"] = recordjson::text(peerYField);
    j["rotationAxisXAngle"] = rotationAxisXAngle;
    j["clockwise"] = clockwise;
    // This tests whether the flag is present, not whether it is true; a flag set to false is still
    // written, as false.
    if (invertXDirection) {
        j["invertXDirection"] = *invertXDirection;
    }
    if (invertYDirection) {
        j["invertYDirection"] = *invertYDirection;
    }
    if (switch3DXY) {
        j["switch3DXY"] = *switch3DXY;
    }
    // Written even when empty, so input without coefficients gains this key on output.
    j["dm_3d_coff"] = recordjson::reals(dm3dCoff);
    j["c1_t_d"] = c1TD;
    j["c1_t_h"] = c1TH;
    j["c2_t_d"] = c2TD;
    j["c2_t_h"] = c2TH;
    return j;
}

QString FusionAdditionalInfoPair::toString() const
{
    // The labels are the field names, for example dm3dCoff and c1TD, where the JSON has dm_3d_coff
    // and c1_t_d.
    return RecordText("FusionAdditionalInfoPair")
        .add("targetKey", targetKey)
        .add("primaryXField", primaryXField)
        .add("primaryYField", primaryYField)
        .add("peerXField", peerXField)
        .add("peerYField", peerYField)
        .add("rotationAxisXAngle", rotationAxisXAngle)
        .add("clockwise", clockwise)
        .add("invertXDirection", invertXDirection)
        .add("invertYDirection", invertYDirection)
        .add("switch3DXY", switch3DXY)
        .add("dm3dCoff", dm3dCoff)
        .add("c1TD", c1TD)
        .add("c1TH", c1TH)
        .add("c2TD", c2TD)
        .add("c2TH", c2TH)
        .str();
}
