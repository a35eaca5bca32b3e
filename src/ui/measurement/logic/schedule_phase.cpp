/*
 * Reads the device's sleep telemetry and derives from it, together with the schedule status, the
 * phase the panel shows and the text of the next start. Raw platform entries are first read
 * leniently into SleepTelemetry, where an unreadable value stays empty; schedulePhase then picks
 * one phase by precedence, and nextStartText uses that phase to choose its source. Telemetry times
 * are whole seconds, while the clock passed in counts milliseconds.
 */
#include "ui/measurement/logic/schedule_phase.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

#include <cmath>
#include <limits>

namespace {

// A finite real as a whole number, when it fits.
std::optional<std::int64_t> truncated(double value)
{
    // NaN and the infinities have no whole number, and converting them to an integer would be
    // undefined behaviour.
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    // Cuts towards zero: 3.9 gives 3 and −3.9 gives −3.
    const double whole = std::trunc(value);
    // 2^63 is exactly representable; anything at or above it does not fit.
    if (whole >= 9223372036854775808.0 || whole < -9223372036854775808.0) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(whole);
}

} // namespace

const QStringList& sleepTelemetryKeys()
{
    // These names must match the ones compared in sleepTelemetryFromEntries; a key added only here
    // would be fetched and then skipped.
    static const QStringList keys {QStringLiteral("measureSleep"), QStringLiteral("sleepTs"), QStringLiteral("wakeTs"),
        QStringLiteral("nextMeasureTs")};
    return keys;
}

std::optional<std::int64_t> readLenientInt(const brenmor_client::KvValue& value)
{
    if (const auto* i = std::get_if<std::int64_t>(&value)) {
        return *i;
    }
    if (const auto* d = std::get_if<double>(&value)) {
        return truncated(*d);
    }
    if (const auto* text = std::get_if<QString>(&value)) {
        const QString t = text->trimmed();
        bool ok = false;
        // Whole numbers are tried first because a double cannot hold every integer above 2^53.
        // Text such as "1e3" or "12.7" fails here and goes through the double below, giving 1000
        // and 12.
        const qlonglong whole = t.toLongLong(&ok);
        if (ok) {
            return whole;
        }
        const double real = t.toDouble(&ok);
        return ok ? truncated(real) : std::nullopt;
    }
    return std::nullopt;
}

std::optional<bool> readLenientBool(const brenmor_client::KvValue& value)
{
    if (const auto* b = std::get_if<bool>(&value)) {
        return *b;
    }
    if (const auto* i = std::get_if<std::int64_t>(&value)) {
        return *i != 0;
    }
    if (const auto* d = std::get_if<double>(&value)) {
        return *d != 0;
    }
    // Only these four words count, after trimming and ignoring case; other text gives none rather
    // than false.
    if (const auto* text = std::get_if<QString>(&value)) {
        const QString t = text->trimmed().toLower();
        if (t == QLatin1String("true") || t == QLatin1String("1")) {
            return true;
        }
        if (t == QLatin1String("false") || t == QLatin1String("0")) {
            return false;
        }
    }
    return std::nullopt;
}

std::optional<SleepTelemetry> sleepTelemetryFromEntries(const std::vector<brenmor_client::TsKvEntry>& entries)
{
    SleepTelemetry t;
    bool any = false;
    for (const brenmor_client::TsKvEntry& e : entries) {
        const QString& key = e.getKey();
        if (key == QLatin1String("measureSleep")) {
            t.measureSleep = readLenientBool(e.getValue());
        } else if (key == QLatin1String("sleepTs")) {
            t.sleepTs = readLenientInt(e.getValue());
        } else if (key == QLatin1String("wakeTs")) {
            t.wakeTs = readLenientInt(e.getValue());
        } else if (key == QLatin1String("nextMeasureTs")) {
            t.nextMeasureTs = readLenientInt(e.getValue());
        } else {
            continue;
        }
        any = true;
    }
    // Entries whose values could not be read count as no telemetry at all, so callers get none
    // instead of an empty struct.
    if (!any || (!t.measureSleep && !t.sleepTs && !t.wakeTs && !t.nextMeasureTs)) {
        return std::nullopt;
    }
    return t;
}

// The order of the tests is the precedence: measuring beats a manual pause, which beats sleeping,
// which beats planned. A device inside its sleep window is thus still shown as measuring if its
// status says so.
SchedulePhase schedulePhase(const std::optional<MeasureScheduleStatus>& status, bool editorEnabled,
    const std::optional<SleepTelemetry>& telemetry, std::int64_t nowMs)
{
    if (status && status->measuring) {
        return SchedulePhase::measuring;
    }
    if (status && status->manualPaused) {
        return SchedulePhase::paused;
    }
    const std::int64_t nowS = nowMs / 1000;
    // The window includes its start and excludes its end: with sleepTs 100 and wakeTs 200, a clock
    // of 199999 ms is second 199 and sleeping, while 200000 ms is second 200 and no longer is.
    if (telemetry && telemetry->measureSleep.value_or(false) && telemetry->sleepTs && telemetry->wakeTs
        && *telemetry->sleepTs <= nowS && nowS < *telemetry->wakeTs) {
        return SchedulePhase::sleeping;
    }
    // The editor's switch alone is enough, so a schedule without a device status, such as the
    // platform copy, can also show as planned.
    if ((status && status->configured && status->enabled) || editorEnabled) {
        return SchedulePhase::planned;
    }
    return SchedulePhase::idle;
}

QString numericDate(const QDate& date, Language language)
{
    switch (language) {
    case Language::zh_CN:
        return date.toString(QStringLiteral("yyyy/M/d"));
    case Language::zh_HK:
        return date.toString(QStringLiteral("d/M/yyyy"));
    case Language::ru_RU:
        return date.toString(QStringLiteral("dd.MM.yyyy"));
    case Language::en_US:
        break;
    }
    return date.toString(QStringLiteral("M/d/yyyy"));
}

std::optional<QString> nextStartText(SchedulePhase phase, const std::optional<SleepTelemetry>& telemetry,
    const std::optional<MeasureScheduleStatus>& status, Language language)
{
    // The upper bound keeps the multiplication by 1000 below from overflowing. A missing, zero or
    // too large time falls through to the status text.
    if (phase == SchedulePhase::sleeping && telemetry && telemetry->nextMeasureTs && *telemetry->nextMeasureTs > 0
        && *telemetry->nextMeasureTs <= std::numeric_limits<std::int64_t>::max() / 1000) {
        const QDateTime at = QDateTime::fromMSecsSinceEpoch(*telemetry->nextMeasureTs * 1000);
        return numericDate(at.date(), language) + QLatin1Char(' ') + at.time().toString(QStringLiteral("HH:mm:ss"));
    }
    if (!status || !status->nextStartAt) {
        return std::nullopt;
    }
    QString text = status->nextStartAt->trimmed();
    if (text.isEmpty()) {
        return std::nullopt;
    }
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    // Only the first blank is replaced, turning "2024-03-05 08:30" into the ISO form
    // "2024-03-05T08:30" that the parser reads.
    if (blank >= 0) {
        text[blank] = QLatin1Char('T');
    }
    QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    // Text that cannot be parsed is shown as it was received, untrimmed, rather than hidden.
    if (!parsed.isValid()) {
        return *status->nextStartAt;
    }
    // Requiring the T keeps the "-05" at the end of a bare date such as "2024-03-05" from passing
    // for an offset.
    static const QRegularExpression zone(QStringLiteral("T.*(Z|[+-]\\d{2}(:?\\d{2})?)$"));
    if (zone.match(text).hasMatch()) {
        // Text with a zone is shown in UTC: "2024-03-05T08:30+08:00" becomes 00:30. Text without
        // one keeps the clock time it was written with.
        parsed = parsed.toTimeZone(QTimeZone::utc());
    }
    return numericDate(parsed.date(), language) + QLatin1Char(' ') + parsed.time().toString(QStringLiteral("HH:mm"));
}
