/*
 * Turns a schedule record into editable text and choices and back again. ScheduleEditor::apply
 * loads a record into the fields, the edit methods change that state, and build produces the
 * record to send. The time, weekday and preset helpers sit under both directions, so a value is
 * read and written in one form. Range checks are separate from build: invalidShownFields judges
 * the visible number fields, while saveBlock looks at the built record for an empty window or time
 * list.
 */
#include "ui/measurement/logic/schedule_rules.h"

#include <nlohmann/json.hpp>

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

// These four serve both to recognise a preset and to build one, so a saved preset loads as the
// same preset. They must stay in "HH:mm" form, since sameScheduleTime appends ":00" to them.
const QString kDaytimeStart = QStringLiteral("08:00");
const QString kDaytimeStop = QStringLiteral("18:00");
const QString kNightStart = QStringLiteral("20:00");
const QString kNightStop = QStringLiteral("06:00");

WindowDraft defaultDraft()
{
    return WindowDraft {kDaytimeStart, kDaytimeStop, std::nullopt};
}

// The text as a whole number (digits, an optional sign); none otherwise.
std::optional<std::int64_t> parseWhole(const QString& text)
{
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<std::int64_t>(value) : std::nullopt;
}

// The fallback replaces only text that does not parse, such as an empty field. A number outside
// the field's range passes unchanged.
std::int64_t wholeOr(const QString& text, std::int64_t fallback)
{
    return parseWhole(text).value_or(fallback);
}

// Gives -1 for an unknown key, which toggleDay uses to reject it.
int dayIndex(const QString& key)
{
    return static_cast<int>(dayKeys().indexOf(key));
}

} // namespace

std::optional<int> timeToMinutes(const QString& text)
{
    // The anchors make the whole trimmed text match, so "7:5" and "07:05 pm" fail. The seconds
    // group is optional and captures an empty text when absent.
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,2}):(\\d{2})(?::(\\d{2}))?$"));
    const QRegularExpressionMatch m = pattern.match(text.trimmed());
    if (!m.hasMatch()) {
        return std::nullopt;
    }
    const int hour = m.captured(1).toInt();
    const int minute = m.captured(2).toInt();
    const int second = m.captured(3).isEmpty() ? 0 : m.captured(3).toInt();
    // The pattern limits only the digit count, so "24:00" and "12:75" get this far and are refused
    // here.
    if (hour > 23 || minute > 59 || second > 59) {
        return std::nullopt;
    }
    // Seconds are checked but not counted: "7:05:30" gives 7 * 60 + 5 = 425.
    return hour * 60 + minute;
}

bool isValidTime(const QString& text)
{
    return timeToMinutes(text).has_value();
}

std::optional<QString> normalizeScheduleTime(const QString& text)
{
    const std::optional<int> minutes = timeToMinutes(text);
    if (!minutes) {
        return std::nullopt;
    }
    // Rebuilds the text from the minute count, padding both parts to two digits: 425 gives 7 and
    // 5, hence "07:05".
    return QStringLiteral("%1:%2")
        .arg(*minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(*minutes % 60, 2, 10, QLatin1Char('0'));
}

QStringList normalizeScheduleTimes(const QStringList& times)
{
    QStringList out;
    for (const QString& t : times) {
        // Duplicates are compared after normalising, so "7:05" and "07:05:20" leave a single
        // "07:05".
        if (const std::optional<QString> n = normalizeScheduleTime(t); n && !out.contains(*n)) {
            out.append(*n);
        }
    }
    // "HH:mm" sorts by minutes as text does.
    std::sort(out.begin(), out.end());
    return out;
}

bool sameScheduleTime(const QString& text, const QString& reference)
{
    const QString t = text.trimmed();
    // A text comparison, not one of minutes: "08:00:00" equals "08:00", but "8:00" and "08:00:30"
    // do not.
    return t == reference || t == reference + QStringLiteral(":00");
}

bool isCrossMidnight(const QString& start, const QString& stop)
{
    const std::optional<int> from = timeToMinutes(start);
    const std::optional<int> to = timeToMinutes(stop);
    // With 20:00 to 06:00 this compares 1200 with 360 and holds. An invalid time on either side
    // gives false.
    return from && to && *from >= *to;
}

const QStringList& dayKeys()
{
    // The position carries the meaning: index 0 is day number 1. The rows in normalizeDay and the
    // sorting by dayIndex depend on this order.
    static const QStringList keys {QStringLiteral("mon"), QStringLiteral("tue"), QStringLiteral("wed"),
        QStringLiteral("thu"), QStringLiteral("fri"), QStringLiteral("sat"), QStringLiteral("sun")};
    return keys;
}

std::optional<QString> normalizeDay(const Json& value)
{
    if (value.is_number()) {
        double number = 0;
        // Integers are tested in their own signed or unsigned type before the conversion to
        // double, so a huge value cannot wrap or round into 1..7. The 0 stands for out of range
        // and is refused below.
        if (value.is_number_integer()) {
            // Any integer outside 1..7 gives none; no narrowing needed to tell.
            if (value.is_number_unsigned()) {
                const auto u = value.get<std::uint64_t>();
                number = u <= 7 ? static_cast<double>(u) : 0;
            } else {
                const auto i = value.get<std::int64_t>();
                number = (i >= 1 && i <= 7) ? static_cast<double>(i) : 0;
            }
        } else {
            // A fraction is cut, not rounded: 3.9 becomes 3 and gives "wed", 0.9 becomes 0 and
            // gives none.
            number = std::trunc(value.get<double>());
        }
        // Written as a negated range so that a NaN, for which every comparison is false, is
        // refused too.
        if (!(number >= 1 && number <= 7)) {
            return std::nullopt;
        }
        return dayKeys().at(static_cast<int>(number) - 1);
    }
    // A value that is neither number nor string is read through its JSON text, so true becomes
    // "true", which matches no row and ends in none.
    const QString text = value.is_string() ? QString::fromStdString(value.get<std::string>()).trimmed().toLower()
                                           : QString::fromStdString(value.dump()).trimmed().toLower();
    // Row i belongs to dayKeys().at(i), so the rows must keep week order.
    static const QList<QStringList> accepted {
        {QStringLiteral("1"), QStringLiteral("mon"), QStringLiteral("monday")},
        {QStringLiteral("2"), QStringLiteral("tue"), QStringLiteral("tues"), QStringLiteral("tuesday")},
        {QStringLiteral("3"), QStringLiteral("wed"), QStringLiteral("wednesday")},
        {QStringLiteral("4"), QStringLiteral("thu"), QStringLiteral("thur"), QStringLiteral("thurs"),
            QStringLiteral("thursday")},
        {QStringLiteral("5"), QStringLiteral("fri"), QStringLiteral("friday")},
        {QStringLiteral("6"), QStringLiteral("sat"), QStringLiteral("saturday")},
        {QStringLiteral("7"), QStringLiteral("sun"), QStringLiteral("sunday")},
    };
    for (int i = 0; i < accepted.size(); ++i) {
        if (accepted.at(i).contains(text)) {
            return dayKeys().at(i);
        }
    }
    return std::nullopt;
}

QStringList sortedDays(QStringList days)
{
    // Unknown keys have index -1 and would come first.
    std::sort(days.begin(), days.end(), [](const QString& a, const QString& b) { return dayIndex(a) < dayIndex(b); });
    return days;
}

std::optional<QStringList> normalizeDays(const std::optional<QList<JsonValue>>& days)
{
    if (!days || days->isEmpty()) {
        return std::nullopt;
    }
    QStringList out;
    for (const JsonValue& d : *days) {
        if (const std::optional<QString> key = normalizeDay(d.json()); key && !out.contains(*key)) {
            out.append(*key);
        }
    }
    // A list holding only unknown entries ends like an absent one, which the editor treats as
    // every day.
    if (out.isEmpty()) {
        return std::nullopt;
    }
    return sortedDays(out);
}

QStringList WindowDraft::normalizedDays() const
{
    return days && !days->isEmpty() ? *days : dayKeys();
}

std::optional<QStringList> WindowDraft::daysForJson() const
{
    // All seven days are expressed by leaving the list out. Testing the size is enough as long as
    // the list has no repeats, which normalizeDays and toggleDay ensure.
    if (!days || days->isEmpty() || days->size() >= 7) {
        return std::nullopt;
    }
    return *days;
}

WindowPreset presetFromWindows(const QList<WindowDraft>& drafts)
{
    if (drafts.isEmpty()) {
        return WindowPreset::allDay;
    }
    if (drafts.size() == 1) {
        const WindowDraft& w = drafts.first();
        // Three forms mean every day: no list, an empty list and a full one. A window of 08:00 to
        // 18:00 on weekdays only therefore stays custom.
        const bool everyDay = !w.days || w.days->isEmpty() || w.days->size() == 7;
        if (everyDay && sameScheduleTime(w.start, kDaytimeStart) && sameScheduleTime(w.stop, kDaytimeStop)) {
            return WindowPreset::daytime;
        }
        if (everyDay && sameScheduleTime(w.start, kNightStart) && sameScheduleTime(w.stop, kNightStop)) {
            return WindowPreset::night;
        }
    }
    return WindowPreset::custom;
}

QString secondsToMinutesText(std::int64_t seconds)
{
    const double minutes = std::round(static_cast<double>(seconds) / 60.0); // halves away from zero
    // The clamp comes before the cast, so a very large count cannot overflow the int. 90 seconds
    // give 1.5 and then "2", 20 seconds give 0 and then "1", 100000 seconds give "1440".
    return QString::number(static_cast<int>(std::clamp(minutes, 1.0, 1440.0)));
}

FieldRange scheduleFieldRange(ScheduleField field)
{
    switch (field) {
    case ScheduleField::intervalMinutes:
        return {1, 1440};
    case ScheduleField::durationSeconds:
    case ScheduleField::minRunSeconds:
        return {1, 86400};
    case ScheduleField::pollingInterval:
        return {1, 3600};
    case ScheduleField::wakeEarlySeconds:
    case ScheduleField::minSleepSeconds:
        return {0, 65535};
    case ScheduleField::delaySeconds:
        // Leaves the switch for the shared return below, which keeps a return on every path
        // without a default label.
        break;
    }
    return {0, 300};
}

bool inRange(const QString& text, FieldRange range)
{
    const std::optional<std::int64_t> value = parseWhole(text);
    // Text that does not parse, the empty text included, is out of any range.
    return value && *value >= range.min && *value <= range.max;
}

ScheduleEditor ScheduleEditor::initial(bool rotatable)
{
    ScheduleEditor e;
    e.measureMode = rotatable ? MeasureScheduleMode::cruise : MeasureScheduleMode::sync;
    return e;
}

QString& ScheduleEditor::field(ScheduleField f)
{
    // The cast to const selects the const overload; without it this method would call itself
    // forever. Removing const from the result is allowed because the object itself is not const
    // here.
    return const_cast<QString&>(static_cast<const ScheduleEditor&>(*this).field(f));
}

const QString& ScheduleEditor::field(ScheduleField f) const
{
    switch (f) {
    case ScheduleField::intervalMinutes:
        return intervalMinutes;
    case ScheduleField::durationSeconds:
        return durationSeconds;
    case ScheduleField::minRunSeconds:
        return minRunSeconds;
    case ScheduleField::pollingInterval:
        return pollingInterval;
    case ScheduleField::wakeEarlySeconds:
        return wakeEarlySeconds;
    case ScheduleField::minSleepSeconds:
        return minSleepSeconds;
    case ScheduleField::delaySeconds:
        break;
    }
    return delaySeconds;
}

bool ScheduleEditor::shows(ScheduleField f) const
{
    switch (f) {
    case ScheduleField::intervalMinutes:
        return triggerType == MeasureScheduleTriggerType::interval;
    case ScheduleField::durationSeconds:
        return triggerType == MeasureScheduleTriggerType::interval || triggerType == MeasureScheduleTriggerType::times;
    case ScheduleField::minRunSeconds:
        return true;
    case ScheduleField::pollingInterval:
        return measureMode == MeasureScheduleMode::roundRobin;
    case ScheduleField::wakeEarlySeconds:
    case ScheduleField::minSleepSeconds:
    case ScheduleField::delaySeconds:
        // The three sleep fields share one condition, whether sleep is enabled.
        break;
    }
    return sleepEnabled;
}

QList<ScheduleField> ScheduleEditor::invalidShownFields() const
{
    QList<ScheduleField> out;
    for (ScheduleField f : kScheduleFields) {
        // Hidden fields are skipped, so a stale text in one of them cannot hold up a save.
        if (shows(f) && !inRange(field(f), scheduleFieldRange(f))) {
            out.append(f);
        }
    }
    return out;
}

// Overwrites every field of the editor, so unsaved edits are lost. Number texts are taken over
// without a range check, apart from the interval, which secondsToMinutesText clamps.
void ScheduleEditor::apply(
    const MeasureSchedule& schedule, std::optional<MeasureScheduleStatus> newStatus, bool rotatable)
{
    enabled = schedule.enabled;
    QList<WindowDraft> drafts;
    for (const MeasureScheduleWindow& w : schedule.windows) {
        // Days are normalised before the preset is determined, so a window listing all seven under
        // full names still counts as every day.
        drafts.append(WindowDraft {w.start, w.stop, normalizeDays(w.days)});
    }
    // Must be derived from the loaded drafts, before the default is put in: an empty list means
    // allDay, whereas the default draft alone would read as daytime.
    windowPreset = presetFromWindows(drafts);
    windowDrafts = drafts.isEmpty() ? QList<WindowDraft> {defaultDraft()} : drafts;
    const MeasureScheduleTrigger& trigger = schedule.trigger;
    // A trigger type that was not recognised is shown as continuous, matching what build writes
    // for it.
    triggerType
        = trigger.type == MeasureScheduleTriggerType::unknown ? MeasureScheduleTriggerType::continuous : trigger.type;
    if (rotatable) {
        measureMode = MeasureScheduleMode::cruise;
    } else {
        // A model that does not rotate cannot keep Cruise; anything other than RoundRobin becomes
        // Sync.
        measureMode = schedule.measureMode == MeasureScheduleMode::roundRobin ? MeasureScheduleMode::roundRobin
                                                                              : MeasureScheduleMode::sync;
    }
    sleepEnabled = schedule.sleep.enabled;
    // Sleep forces catch-up on, the same rule as in setSleepEnabled and build.
    catchUp = schedule.sleep.enabled ? true : trigger.catchUp;
    status = std::move(newStatus);
    // An absent interval counts as 3600 seconds and shows as "60" minutes.
    intervalMinutes = secondsToMinutesText(trigger.everySeconds.value_or(3600));
    durationSeconds = QString::number(trigger.durationSeconds.value_or(300));
    minRunSeconds = QString::number(trigger.minRunSeconds);
    pollingInterval = QString::number(schedule.roundRobinInterval);
    wakeEarlySeconds = QString::number(schedule.sleep.wakeEarlySeconds);
    minSleepSeconds = QString::number(schedule.sleep.minSeconds);
    delaySeconds = QString::number(schedule.sleep.delaySeconds);
    fixedTimes = normalizeScheduleTimes(trigger.times);
}

QList<MeasureScheduleWindow> ScheduleEditor::buildWindows() const
{
    switch (windowPreset) {
    case WindowPreset::allDay:
        // An empty list stands for no time restriction. The drafts are kept in the editor but not
        // sent, and the same holds for the other two presets.
        return {};
    case WindowPreset::daytime:
        return {MeasureScheduleWindow {kDaytimeStart, kDaytimeStop, std::nullopt}};
    case WindowPreset::night:
        return {MeasureScheduleWindow {kNightStart, kNightStop, std::nullopt}};
    case WindowPreset::custom:
        break;
    }
    QList<MeasureScheduleWindow> out;
    for (const WindowDraft& d : windowDrafts) {
        // A draft with an invalid time is left out rather than stopping the build. If none
        // remains, saveBlock reports noWindow.
        if (!isValidTime(d.start) || !isValidTime(d.stop)) {
            continue;
        }
        MeasureScheduleWindow w {d.start, d.stop, std::nullopt};
        // Without a value here w.days stays absent, which means every day.
        if (const std::optional<QStringList> days = d.daysForJson()) {
            QList<JsonValue> list;
            for (const QString& day : *days) {
                list.append(JsonValue(Json(day.toStdString())));
            }
            w.days = list;
        }
        out.append(w);
    }
    return out;
}

// Reads the text fields without checking ranges, so invalidShownFields should be empty before the
// result is sent. The fallbacks equal the editor's initial texts.
MeasureSchedule ScheduleEditor::build(bool rotatable) const
{
    MeasureSchedule s;
    s.enabled = enabled;
    s.windows = buildWindows();
    MeasureScheduleTrigger& t = s.trigger;
    // Repeats the sleep rule so that the record keeps it even if the two flags were set directly.
    t.catchUp = sleepEnabled || catchUp;
    t.minRunSeconds = wholeOr(minRunSeconds, 60);
    switch (triggerType) {
    case MeasureScheduleTriggerType::interval:
        t.type = MeasureScheduleTriggerType::interval;
        // The field holds minutes and the record seconds: "60" becomes 3600. The fallback is in
        // minutes as well, since it is multiplied too.
        t.everySeconds = wholeOr(intervalMinutes, 60) * 60;
        t.durationSeconds = wholeOr(durationSeconds, 300);
        break;
    case MeasureScheduleTriggerType::times:
        t.type = MeasureScheduleTriggerType::times;
        t.times = normalizeScheduleTimes(fixedTimes);
        t.durationSeconds = wholeOr(durationSeconds, 300);
        break;
    case MeasureScheduleTriggerType::continuous:
    case MeasureScheduleTriggerType::unknown:
        // Interval, duration and times keep the record's own defaults here, because continuous
        // running uses none of the editor's fields for them.
        t.type = MeasureScheduleTriggerType::continuous;
        break;
    }
    s.measureMode = rotatable ? MeasureScheduleMode::cruise : measureMode;
    s.roundRobinInterval = wholeOr(pollingInterval, 5);
    s.sleep.enabled = sleepEnabled;
    s.sleep.wakeEarlySeconds = wholeOr(wakeEarlySeconds, 180);
    s.sleep.minSeconds = wholeOr(minSleepSeconds, 300);
    s.sleep.delaySeconds = wholeOr(delaySeconds, 3);
    return s;
}

std::optional<ScheduleSaveBlock> ScheduleEditor::saveBlock(const MeasureSchedule& built) const
{
    // Only custom is tested, since allDay also builds an empty list and there it is a valid
    // choice. The argument must come from build on this same editor state.
    if (windowPreset == WindowPreset::custom && built.windows.isEmpty()) {
        return ScheduleSaveBlock::noWindow;
    }
    if (triggerType == MeasureScheduleTriggerType::times && built.trigger.times.isEmpty()) {
        return ScheduleSaveBlock::noFixedTime;
    }
    return std::nullopt;
}

MeasureScheduleMode ScheduleEditor::displayMode(bool rotatable) const
{
    if (rotatable) {
        return MeasureScheduleMode::cruise;
    }
    return measureMode == MeasureScheduleMode::roundRobin ? MeasureScheduleMode::roundRobin : MeasureScheduleMode::sync;
}

void ScheduleEditor::choosePreset(WindowPreset preset)
{
    windowPreset = preset;
    // Drafts survive a change to another preset and reappear on return, so a default is added only
    // when there are none.
    if (preset == WindowPreset::custom && windowDrafts.isEmpty()) {
        windowDrafts.append(defaultDraft());
    }
}

void ScheduleEditor::addWindow()
{
    if (canAddWindow()) {
        windowDrafts.append(defaultDraft());
    }
}

void ScheduleEditor::deleteWindow(int index)
{
    // Refuses to remove the last draft, so the custom list does not become empty through this
    // method.
    if (canDeleteWindow() && index >= 0 && index < windowDrafts.size()) {
        windowDrafts.removeAt(index);
    }
}

void ScheduleEditor::toggleDay(int window, const QString& day)
{
    if (window < 0 || window >= windowDrafts.size() || dayIndex(day) < 0) {
        return;
    }
    // A draft without days expands to all seven first. Toggling "mon" on it therefore leaves the
    // six from "tue" to "sun".
    QStringList days = windowDrafts[window].normalizedDays();
    if (days.contains(day)) {
        if (days.size() == 1) {
            return; // at least one day stays selected
        }
        days.removeAll(day);
    } else {
        // Adding the seventh day stores a full list, which daysForJson later leaves out as every
        // day.
        days.append(day);
    }
    windowDrafts[window].days = sortedDays(days);
}

void ScheduleEditor::addFixedTime(const QString& text)
{
    const std::optional<QString> time = normalizeScheduleTime(text);
    if (!time) {
        return;
    }
    // The sum is normalised again to drop a repeat and restore the order. The cut comes after
    // sorting, so beyond kMaxFixedTimes it is the latest times of day that go, whichever was added
    // last.
    fixedTimes = normalizeScheduleTimes(fixedTimes + QStringList {*time}).mid(0, kMaxFixedTimes);
}

void ScheduleEditor::removeFixedTime(int index)
{
    if (index >= 0 && index < fixedTimes.size()) {
        fixedTimes.removeAt(index);
    }
}

void ScheduleEditor::setSleepEnabled(bool on)
{
    sleepEnabled = on;
    // Switching off does not restore an earlier catch-up choice; the flag stays on until changed.
    if (on) {
        catchUp = true;
    }
}

MeasureSchedule defaultSchedule(bool rotatable)
{
    MeasureSchedule s;
    // Fields not set here keep the defaults of the record type.
    s.enabled = false;
    s.measureMode = rotatable ? MeasureScheduleMode::cruise : MeasureScheduleMode::sync;
    return s;
}

bool isScheduleReplySuccess(const QString& code, const QString& msg)
{
    const QString c = code.trimmed().toLower();
    // Either text is enough: a msg of "Success" counts even when the code is something else.
    return c == QLatin1String("0") || c == QLatin1String("200") || msg.trimmed().toLower() == QLatin1String("success");
}
