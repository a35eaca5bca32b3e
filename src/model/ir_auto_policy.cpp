/*
 * Reads a policy leniently and writes it back with both keys, so an unlisted class such as "Other"
 * reads as unset and is written as null.
 */
#include "model/ir_auto_policy.h"

#include "core/json_read.h"
#include "model/record_json.h"
#include "model/record_text.h"

IrAutoPolicy IrAutoPolicy::fromJson(const Json& json, const std::string& path)
{
    const JsonObjectReader r(json, path);
    IrAutoPolicy p;
    p.controlWeight = r.lenientReal("controlWeight");
    // Without the key the class stays unset, just as with an unlisted text.
    if (const Json* v = r.find("recoveryClass")) {
        p.recoveryClass = irRecoveryClassFromWire(*v);
    }
    return p;
}

Json IrAutoPolicy::toJson() const
{
    Json j = Json::object();
    j["controlWeight"] = recordjson::opt(controlWeight);
    j["recoveryClass"] = recoveryClass ? recordjson::text(toWire(*recoveryClass)) : Json(nullptr);
    return j;
}

// Shows the class by its wire text, "Critical", not as "IrRecoveryClass.critical".
QString IrAutoPolicy::toString() const
{
    return QStringLiteral("IrAutoPolicy{controlWeight: ") + textOf(controlWeight) + QStringLiteral(", recoveryClass: ")
        + (recoveryClass ? toWire(*recoveryClass) : QStringLiteral("null")) + QLatin1Char('}');
}
