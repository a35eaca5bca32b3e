/*
 * Turns what the platform and the device send as text or JSON into what the firmware page shows
 * and decides: a bar percentage, picker options, a downgrade answer and the reading of a restart
 * reply. Except for StatusTracker, these are functions of their arguments and keep no state.
 * StatusTracker::apply runs once per subscription update, reads both keys through firstValue,
 * converts them with downloadProgress and statePercent, and reports in its Outcome what differs
 * from the values it held before.
 */
#include "ui/device_settings/logic/ota_rules.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace ota {

FirmwareState firmwareState(const QString& state)
{
    static const std::pair<const char*, FirmwareState> kStates[] = {{"QUEUED", FirmwareState::queued},
        {"INITIATED", FirmwareState::initiated}, {"DOWNLOADING", FirmwareState::downloading},
        {"DOWNLOADED", FirmwareState::downloaded}, {"VERIFIED", FirmwareState::verified},
        {"UPDATING", FirmwareState::updating}, {"UPDATED", FirmwareState::updated}, {"FAILED", FirmwareState::failed}};
    for (const auto& [text, value] : kStates) {
        if (state == QLatin1String(text)) {
            return value;
        }
    }
    return FirmwareState::none;
}

int statePercent(const QString& state)
{
    switch (firmwareState(state)) {
    case FirmwareState::queued:
        return 10;
    case FirmwareState::initiated:
        return 20;
    case FirmwareState::downloading:
        return 30;
    case FirmwareState::downloaded:
        return 40;
    case FirmwareState::verified:
        return 50;
    case FirmwareState::updating:
        return 60;
    case FirmwareState::updated:
    case FirmwareState::failed:
        return 100;
    case FirmwareState::none:
        break;
    }
    // `none` covers both the empty text and a text outside the table, so the text itself decides
    // here: "" gives 0, while "queued" in lower case matches no entry and gives 100.
    return state.isEmpty() ? 0 : 100;
}

int downloadProgress(const std::optional<QString>& value)
{
    if (!value) {
        return 0;
    }
    bool ok = false;
    const qlonglong number = value->trimmed().toLongLong(&ok);
    // The clamp works on the 64-bit number before the cast to int, so "5000000000" gives 100
    // instead of a narrowed value. A negative number gives 0.
    return ok ? static_cast<int>(std::clamp<qlonglong>(number, 0, 100)) : 0;
}

QList<FirmwareOption> firmwareOptions(const std::vector<brenmor_client::OtaPackageInfo>& packages)
{
    QList<FirmwareOption> out;
    for (const brenmor_client::OtaPackageInfo& p : packages) {
        // The blank test runs on the trimmed id, so an id of spaces is dropped like a missing one
        // and FirmwareOption::id stays non-empty.
        const QString id = p.id ? p.id->id().trimmed() : QString();
        if (id.isEmpty()) {
            continue;
        }
        out.append(FirmwareOption {id, p.title.trimmed(), p.version.trimmed()});
    }
    return out;
}

namespace {

// The numbers of a version text, or none when it does not start with one.
std::optional<QList<qulonglong>> versionNumbers(const QString& version)
{
    QString text = version.trimmed();
    if (text.startsWith(QLatin1Char('v'), Qt::CaseInsensitive)) {
        text.remove(0, 1);
    }
    QList<qulonglong> numbers;
    for (const QString& part : text.split(QLatin1Char('.'))) {
        qsizetype digits = 0;
        // At most 18 digits are taken because any 18-digit number fits in 64 bits, so toULongLong
        // cannot overflow. The check against 128 is needed because isDigit also accepts the digits
        // of other scripts.
        while (digits < part.size() && digits < 18 && part.at(digits).isDigit() && part.at(digits).unicode() < 128) {
            ++digits;
        }
        // A part without a leading digit ends the list: "2.x.5" gives {2}. When the first part has
        // none, as in "beta", the list stays empty and the caller gets nullopt.
        if (digits == 0) {
            break;
        }
        numbers.append(part.left(digits).toULongLong());
        if (digits < part.size()) {
            break; // "3-beta": the rest of the text is not compared
        }
    }
    if (numbers.isEmpty()) {
        return std::nullopt;
    }
    return numbers;
}

} // namespace

bool isDowngrade(const QString& candidate, const QString& installed)
{
    const auto a = versionNumbers(candidate);
    const auto b = versionNumbers(installed);
    if (!a || !b) {
        return false;
    }
    // The first differing part decides, from left to right. Candidate "2.0.9" over installed
    // "2.0.10" is equal twice, then 9 < 10 makes it a downgrade; "2.1" and "2.1.0" are equal
    // because the missing part reads as 0.
    const qsizetype n = std::max(a->size(), b->size());
    for (qsizetype i = 0; i < n; ++i) {
        const qulonglong x = i < a->size() ? a->at(i) : 0;
        const qulonglong y = i < b->size() ? b->at(i) : 0;
        if (x != y) {
            return x < y;
        }
    }
    return false;
}

namespace {

std::optional<qlonglong> codeOf(const Json& body)
{
    if (!body.is_object()) {
        return std::nullopt;
    }
    const auto code = body.find("code");
    if (code == body.end()) {
        return std::nullopt;
    }
    if (code->is_number_integer()) {
        return code->get<qlonglong>();
    }
    if (code->is_number_float()) {
        const double value = code->get<double>();
        // Only the two success values pass as floats. Casting first would cut 200.5 to 200 and
        // make restartAccepted take it for a success.
        return value == 0.0 || value == 200.0 ? std::optional<qlonglong>(static_cast<qlonglong>(value)) : std::nullopt;
    }
    if (code->is_string()) {
        bool ok = false;
        const qlonglong value = QString::fromStdString(code->get<std::string>()).toLongLong(&ok);
        return ok ? std::optional<qlonglong>(value) : std::nullopt;
    }
    return std::nullopt;
}

} // namespace

bool restartAccepted(const Json& replyBody)
{
    const std::optional<qlonglong> code = codeOf(replyBody);
    // A reply without a readable code is not accepted: success must be stated by the device.
    return code && (*code == 0 || *code == 200);
}

std::optional<QString> restartMessage(const Json& replyBody)
{
    if (!replyBody.is_object()) {
        return std::nullopt;
    }
    const auto msg = replyBody.find("msg");
    if (msg == replyBody.end() || msg->is_null()) {
        return std::nullopt;
    }
    // A `msg` that is no string is shown as its JSON text, so the number 5 becomes "5".
    const QString text = msg->is_string() ? QString::fromStdString(msg->get<std::string>()) : toQString(dumpJson(*msg));
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

namespace {

// The first value of a key; nullptr when the update has none.
const brenmor_client::TsValue* firstValue(const brenmor_client::SubscriptionUpdate& update, const char* key)
{
    // The returned pointer points into the update's own data and must not be kept longer than the
    // update.
    const auto values = update.data.find(QString::fromLatin1(key));
    return values == update.data.end() || values->second.empty() ? nullptr : &values->second.front();
}

} // namespace

StatusTracker::Outcome StatusTracker::apply(const brenmor_client::SubscriptionUpdate& update)
{
    Outcome out;
    // An update with an error code ends here, before any value is read, so the shown state,
    // progress and percent stay as they were. Code 0 counts as no error; without a message the
    // code's number becomes the text.
    if (update.errorCode && *update.errorCode != 0) {
        out.error = update.errorMsg.value_or(QString::number(*update.errorCode));
        return out;
    }
    if (const brenmor_client::TsValue* value = firstValue(update, "fwDownloadProgress")) {
        const int progress = downloadProgress(value->value);
        if (progress != m_progress) {
            m_progress = progress;
            out.changed = true;
        }
    }
    if (const brenmor_client::TsValue* value = firstValue(update, "fw_state")) {
        const QString state = value->value.value_or(QString()).trimmed();
        // State and percent are compared separately: an empty state after "DOWNLOADING" keeps that
        // text in m_state but takes m_percent from 30 to 0.
        if (!state.isEmpty() && state != m_state) {
            m_state = state;
            out.changed = true;
        }
        const int percent = statePercent(state);
        if (percent != m_percent) {
            m_percent = percent;
            out.changed = true;
        }
        // The prompt does not depend on `changed`, so a second "UPDATED" with a later time asks
        // again. With the page opened at 1000, a value of time 900 does not ask, 1500 asks, 1500
        // repeated does not, and 1600 does.
        if (state == QLatin1String("UPDATED") && value->ts > m_pageOpenMs && value->ts > m_lastHandledUpdate) {
            m_lastHandledUpdate = value->ts;
            out.restartPrompt = true;
        }
    }
    return out;
}

} // namespace ota
