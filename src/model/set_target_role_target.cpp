/*
 * Writes one role assignment of a target as JSON or readable text, passing the role on as given.
 */
#include "model/set_target_role_target.h"

#include "core/json_read.h"
#include "model/record_json.h"
#include "model/record_text.h"

Json SetTargetRoleTarget::toJson() const
{
    Json j = Json::object();
    j["targetId"] = recordjson::text(targetId);
    j["role"] = recordjson::text(role);
    // An absent linkId is written as null, so the entry has three keys either way.
    j["linkId"] = linkId ? recordjson::text(*linkId) : Json(nullptr);
    return j;
}

QString SetTargetRoleTarget::toString() const
{
    return RecordText("SetTargetRoleTarget").add("targetId", targetId).add("role", role).add("linkId", linkId).str();
}
