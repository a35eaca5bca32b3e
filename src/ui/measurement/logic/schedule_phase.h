#pragma once

#include "app/settings/language.h"
#include "model/measure_schedule_status.h"
#include "platform/telemetry_values.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

// What the timed-measurement panel says about the device's run: its sleep telemetry
// from the platform, the run phase and the next start.

// The platform's latest time-series keys the panel reads.
const QStringList& sleepTelemetryKeys(); // "measureSleep", "sleepTs", "wakeTs", "nextMeasureTs"

struct SleepTelemetry {
    std::optional<bool> measureSleep;
    std::optional<std::int64_t> sleepTs; // epoch seconds
    std::optional<std::int64_t> wakeTs;
    std::optional<std::int64_t> nextMeasureTs;

    bool operator==(const SleepTelemetry&) const = default;
};

// Lenient readers. An integer stays, another number is truncated (when it fits), a text
// is read as an integer or else as a real and truncated; anything else is none.
std::optional<std::int64_t> readLenientInt(const brenmor_client::KvValue& value);
// A flag stays; a number is true unless 0; "true"/"1" and "false"/"0" (trimmed, any case).
std::optional<bool> readLenientBool(const brenmor_client::KvValue& value);

// The four values from the latest entries (a later entry of a key wins); none when all
// four are absent.
std::optional<SleepTelemetry> sleepTelemetryFromEntries(const std::vector<brenmor_client::TsKvEntry>& entries);

enum class SchedulePhase { sleeping, measuring, paused, planned, idle };

// The first that holds: measuring, paused (manualPaused), sleeping (sleepTs <= now <
// wakeTs, now in whole seconds), planned (configured and enabled, or the editor's
// enabled), idle.
SchedulePhase schedulePhase(const std::optional<MeasureScheduleStatus>& status, bool editorEnabled,
    const std::optional<SleepTelemetry>& telemetry, std::int64_t nowMs);

// The numeric year-month-day date of a language (en 1/5/2025, zh 2025/1/5, zh_HK
// 5/1/2025, ru 05.01.2025).
QString numericDate(const QDate& date, Language language);

// The time after "Next start: ", or none for no label: while sleeping with a
// nextMeasureTs above 0, that local instant with seconds; otherwise the status's
// nextStartAt (first blank read as "T"; a zone designator shown in UTC, none as
// written; an unparsable text as it came).
std::optional<QString> nextStartText(SchedulePhase phase, const std::optional<SleepTelemetry>& telemetry,
    const std::optional<MeasureScheduleStatus>& status, Language language);
