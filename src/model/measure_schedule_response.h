#pragma once

#include "core/json.h"
#include "model/measure_schedule_response_data.h"

#include <QString>

#include <string>

// The reply of "getMeasureSchedule", "setMeasureSchedule" and "clearMeasureSchedule".
struct MeasureScheduleResponse {
    QString code {};
    QString msg {};
    MeasureScheduleResponseData data {};

    bool operator==(const MeasureScheduleResponse&) const = default;

    // Strict: "code" and "msg" texts, "data" an object; all required.
    static MeasureScheduleResponse fromJson(const Json& json, const std::string& path = "MeasureScheduleResponse");

    // A whole device reply in either of its two forms. When "data" is an object
    // holding "schedule" and "status" objects, the reply is read strictly by
    // fromJson. Otherwise it is the flat form: code and msg in their text forms
    // ("200" and "success" when missing or null), "schedule" and "status" taken
    // from the reply itself (and required). It judges nothing: a refusal with a
    // schedule reads like a success.
    static MeasureScheduleResponse fromRpcJson(const Json& reply);

    Json toJson() const;
    QString toString() const;
};
