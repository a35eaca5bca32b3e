#pragma once

#include "core/json.h"
#include "model/json_value.h"
#include "model/measure_schedule.h"
#include "model/measure_schedule_status.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// The rules of the timed-measurement panel that need no widget: times of day and
// weekdays, the editor's state with its mapping from and to a schedule record, and the
// number fields' limits.

// ---- times of day ----------------------------------------------------------------

// "H:mm", "HH:mm" or "HH:mm:ss" (trimmed), hour 0..23, minute and second 0..59: the
// minutes since midnight (seconds dropped); none otherwise.
std::optional<int> timeToMinutes(const QString& text);
bool isValidTime(const QString& text);
// A valid time as "HH:mm" ("7:05:30" gives "07:05"); none for an invalid one.
std::optional<QString> normalizeScheduleTime(const QString& text);
// Each time normalised, the invalid ones dropped, one of equal results kept, ascending.
QStringList normalizeScheduleTimes(const QStringList& times);
// The trimmed text equals the reference, or the reference followed by ":00".
bool sameScheduleTime(const QString& text, const QString& reference);
// Both valid and the start not before the stop (equal times included): the window ends
// on the next day.
bool isCrossMidnight(const QString& start, const QString& stop);

// ---- weekdays --------------------------------------------------------------------

// "mon" ... "sun", in week order.
const QStringList& dayKeys();
// A number is truncated (1..7 give "mon".."sun"); anything else is read as text, trimmed
// and lower-cased: "1".."7", short and full English names, "tues", "thur", "thurs".
std::optional<QString> normalizeDay(const Json& value);
// Each entry normalised, unknown ones and repeats dropped, in week order; none for an
// absent or empty list and for an empty result.
std::optional<QStringList> normalizeDays(const std::optional<QList<JsonValue>>& days);
// Day keys sorted in week order.
QStringList sortedDays(QStringList days);

// ---- the editor ------------------------------------------------------------------

// One custom time window being edited: times as typed, days as day keys (none: every day).
struct WindowDraft {
    QString start;
    QString stop;
    std::optional<QStringList> days;

    // The days when present and not empty, else all seven.
    QStringList normalizedDays() const;
    // One to six days; none for no days, an empty list or all seven.
    std::optional<QStringList> daysForJson() const;

    bool operator==(const WindowDraft&) const = default;
};

enum class WindowPreset { allDay, daytime, night, custom };

// No drafts: allDay. One draft for every day (no days, empty or all seven): daytime for
// 08:00-18:00, night for 20:00-06:00 (by sameScheduleTime). Anything else: custom.
WindowPreset presetFromWindows(const QList<WindowDraft>& drafts);

// Seconds as whole minutes (halves away from zero), clamped to 1..1440, as text.
QString secondsToMinutesText(std::int64_t seconds);

// The seven number fields of the editor, with their ranges.
enum class ScheduleField {
    intervalMinutes, // 1..1440
    durationSeconds, // 1..86400
    minRunSeconds, // 1..86400
    pollingInterval, // 1..3600
    wakeEarlySeconds, // 0..65535
    minSleepSeconds, // 0..65535
    delaySeconds, // 0..300
};
inline constexpr ScheduleField kScheduleFields[] = {ScheduleField::intervalMinutes, ScheduleField::durationSeconds,
    ScheduleField::minRunSeconds, ScheduleField::pollingInterval, ScheduleField::wakeEarlySeconds,
    ScheduleField::minSleepSeconds, ScheduleField::delaySeconds};

struct FieldRange {
    int min;
    int max;
};
FieldRange scheduleFieldRange(ScheduleField field);

// A text of digits within the range.
bool inRange(const QString& text, FieldRange range);

inline constexpr int kMaxWindows = 16;
inline constexpr int kMaxFixedTimes = 288;

// Why a save cannot go out although every shown field is valid.
enum class ScheduleSaveBlock { noWindow, noFixedTime };

// The panel's editor state. Number fields hold their text as typed.
struct ScheduleEditor {
    QString intervalMinutes = QStringLiteral("60");
    QString durationSeconds = QStringLiteral("300");
    QString minRunSeconds = QStringLiteral("60");
    QString pollingInterval = QStringLiteral("5");
    QString wakeEarlySeconds = QStringLiteral("180");
    QString minSleepSeconds = QStringLiteral("300");
    QString delaySeconds = QStringLiteral("3");
    bool enabled = false;
    bool sleepEnabled = false;
    bool catchUp = true;
    WindowPreset windowPreset = WindowPreset::allDay;
    MeasureScheduleTriggerType triggerType = MeasureScheduleTriggerType::continuous;
    MeasureScheduleMode measureMode = MeasureScheduleMode::sync;
    std::optional<MeasureScheduleStatus> status;
    QList<WindowDraft> windowDrafts;
    QStringList fixedTimes; // "HH:mm", ascending

    bool operator==(const ScheduleEditor&) const = default;

    // The state at opening: mode Cruise for a rotatable model.
    static ScheduleEditor initial(bool rotatable);

    QString& field(ScheduleField f);
    const QString& field(ScheduleField f) const;
    // Whether the editor shows the field now (a hidden field is not validated).
    bool shows(ScheduleField f) const;
    // The shown fields whose text is outside their range.
    QList<ScheduleField> invalidShownFields() const;

    // Takes over a schedule and a status (none for the platform copy and the defaults).
    void apply(const MeasureSchedule& schedule, std::optional<MeasureScheduleStatus> newStatus, bool rotatable);
    // The schedule to send; the shown fields are read as validated, the hidden ones
    // leniently with their defaults.
    MeasureSchedule build(bool rotatable) const;
    QList<MeasureScheduleWindow> buildWindows() const;
    // What keeps a valid form from being saved, checked on the built schedule.
    std::optional<ScheduleSaveBlock> saveBlock(const MeasureSchedule& built) const;

    // The mode the mode row shows: Cruise for a rotatable model, else RoundRobin or Sync.
    MeasureScheduleMode displayMode(bool rotatable) const;

    // ---- edits ----
    // Choosing custom with no drafts adds one window 08:00-18:00.
    void choosePreset(WindowPreset preset);
    bool canAddWindow() const { return windowDrafts.size() < kMaxWindows; }
    void addWindow();
    bool canDeleteWindow() const { return windowDrafts.size() > 1; }
    void deleteWindow(int index);
    // Adds the day, or removes it unless it is the last one selected.
    void toggleDay(int window, const QString& day);
    void addFixedTime(const QString& text);
    void removeFixedTime(int index);
    // Switching sleep on also switches catch-up on; off leaves it.
    void setSleepEnabled(bool on);
};

// The panel's default schedule: not enabled, every day, continuous, Cruise for a
// rotatable model else Sync, polling 5 s, sleep off.
MeasureSchedule defaultSchedule(bool rotatable);

// A schedule reply that counts as accepted: `code` (trimmed, lower-cased) "0" or "200",
// or `msg` (likewise) "success".
bool isScheduleReplySuccess(const QString& code, const QString& msg);
