/*
 * Reads a schedule window from JSON, writes it back and renders it for log lines. Weekday entries
 * travel as raw JSON values in both directions, so a number stays a number and a day name stays a
 * text.
 */
#include "model/measure_schedule_window.h"

#include "core/json_read.h"
#include "model/record_json.h"
#include "model/record_text.h"

MeasureScheduleWindow MeasureScheduleWindow::fromJson(const Json& json, const std::string& path)
{
    const JsonObjectReader r(json, path);
    MeasureScheduleWindow w;
    w.start = r.requireString("start");
    w.stop = r.requireString("stop");
    // Without a list `days` stays unset and toJson omits the key; an empty array gives a set but
    // empty list, which toJson writes as [].
    if (const Json* days = r.array("days")) {
        w.days = recordjson::readList<JsonValue>(
            *days, r.pathOf("days"), [](const Json& v, const std::string&) { return JsonValue(v); });
    }
    return w;
}

Json MeasureScheduleWindow::toJson() const
{
    Json j = Json::object();
    j["start"] = recordjson::text(start);
    j["stop"] = recordjson::text(stop);
    if (days) {
        Json list = Json::array();
        for (const JsonValue& d : *days) {
            list.push_back(d.json());
        }
        j["days"] = std::move(list);
    }
    return j;
}

QString MeasureScheduleWindow::toString() const
{
    return RecordText("MeasureScheduleWindow").add("start", start).add("stop", stop).add("days", days).str();
}
