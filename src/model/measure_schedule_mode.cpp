/*
 * Maps the measuring modes to and from their wire texts. The JSON function settles absent, null
 * and non-text values itself and passes only strings on to the text function, which compares them
 * exactly.
 */
#include "model/measure_schedule_mode.h"

#include <nlohmann/json.hpp>

MeasureScheduleMode measureScheduleModeFromWire(const QString& text)
{
    if (text == QLatin1String("Sync")) {
        return MeasureScheduleMode::sync;
    }
    if (text == QLatin1String("RoundRobin")) {
        return MeasureScheduleMode::roundRobin;
    }
    if (text == QLatin1String("Cruise")) {
        return MeasureScheduleMode::cruise;
    }
    // The text "unknown" also ends here and needs no test of its own; so does "sync", as case
    // counts.
    return MeasureScheduleMode::unknown;
}

MeasureScheduleMode measureScheduleModeFromJson(const Json* value)
{
    if (!value || value->is_null()) {
        return MeasureScheduleMode::sync;
    }
    // This test must come before get_ref, which throws when the value is not a string.
    if (!value->is_string()) {
        return MeasureScheduleMode::unknown;
    }
    return measureScheduleModeFromWire(QString::fromStdString(value->get_ref<const std::string&>()));
}

QString toWire(MeasureScheduleMode mode)
{
    switch (mode) {
    case MeasureScheduleMode::sync:
        return QStringLiteral("Sync");
    case MeasureScheduleMode::roundRobin:
        return QStringLiteral("RoundRobin");
    case MeasureScheduleMode::cruise:
        return QStringLiteral("Cruise");
    case MeasureScheduleMode::unknown:
        // Leaves the switch so that unknown shares the final return with any number outside the
        // enum.
        break;
    }
    return QStringLiteral("unknown");
}

QString toString(MeasureScheduleMode mode)
{
    switch (mode) {
    case MeasureScheduleMode::sync:
        return QStringLiteral("MeasureScheduleMode.sync");
    case MeasureScheduleMode::roundRobin:
        return QStringLiteral("MeasureScheduleMode.roundRobin");
    case MeasureScheduleMode::cruise:
        return QStringLiteral("MeasureScheduleMode.cruise");
    case MeasureScheduleMode::unknown:
        break;
    }
    return QStringLiteral("MeasureScheduleMode.unknown");
}
