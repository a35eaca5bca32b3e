/*
 * Maps the trigger types to and from their wire texts. Absent or null JSON gives the default type,
 * strings go through the exact text comparison, and anything else becomes unknown.
 */
#include "model/measure_schedule_trigger_type.h"

#include <nlohmann/json.hpp>

MeasureScheduleTriggerType measureScheduleTriggerTypeFromWire(const QString& text)
{
    if (text == QLatin1String("continuous")) {
        return MeasureScheduleTriggerType::continuous;
    }
    if (text == QLatin1String("interval")) {
        return MeasureScheduleTriggerType::interval;
    }
    if (text == QLatin1String("times")) {
        return MeasureScheduleTriggerType::times;
    }
    // Takes "unknown" itself as well as unlisted texts, so "Interval" with a capital ends here
    // too.
    return MeasureScheduleTriggerType::unknown;
}

MeasureScheduleTriggerType measureScheduleTriggerTypeFromJson(const Json* value)
{
    if (!value || value->is_null()) {
        return MeasureScheduleTriggerType::continuous;
    }
    // Keeps numbers, lists and objects away from get_ref, which throws on a value that is not a
    // string.
    if (!value->is_string()) {
        return MeasureScheduleTriggerType::unknown;
    }
    return measureScheduleTriggerTypeFromWire(QString::fromStdString(value->get_ref<const std::string&>()));
}

QString toWire(MeasureScheduleTriggerType type)
{
    switch (type) {
    case MeasureScheduleTriggerType::continuous:
        return QStringLiteral("continuous");
    case MeasureScheduleTriggerType::interval:
        return QStringLiteral("interval");
    case MeasureScheduleTriggerType::times:
        return QStringLiteral("times");
    case MeasureScheduleTriggerType::unknown:
        break;
    }
    return QStringLiteral("unknown");
}

QString toString(MeasureScheduleTriggerType type)
{
    // Built from the wire text, which here equals the enumerator's name; changing a wire text
    // would change this output too.
    return QStringLiteral("MeasureScheduleTriggerType.") + toWire(type);
}
