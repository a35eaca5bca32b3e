#pragma once

#include "core/json.h"
#include "platform/ota_package_info.h"
#include "platform/telemetry_ws_messages.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// The firmware update page's rules without widgets.
namespace ota {

// The states a device reports in "fw_state" (compared exactly, upper case) with their
// share of the bar: QUEUED 10, INITIATED 20, DOWNLOADING 30, DOWNLOADED 40, VERIFIED 50,
// UPDATING 60, UPDATED and FAILED 100; any other text 100, the empty text 0.
enum class FirmwareState { none, queued, initiated, downloading, downloaded, verified, updating, updated, failed };
FirmwareState firmwareState(const QString& state);
int statePercent(const QString& state);

// A "fwDownloadProgress" value: a whole number clamped to 0..100; 0 for none or for
// anything else ("37.5" and "x" give 0, "150" gives 100).
int downloadProgress(const std::optional<QString>& value);

// One firmware package of the picker.
struct FirmwareOption {
    QString id; // trimmed, never empty
    QString title;
    QString version;

    QString label() const { return title + QLatin1Char(' ') + version; }
    bool operator==(const FirmwareOption&) const = default;
};
// The options of a page of packages, in order; a package without an id or with a blank
// one is left out; the texts are trimmed.
QList<FirmwareOption> firmwareOptions(const std::vector<brenmor_client::OtaPackageInfo>& packages);

// Whether installing firmware `candidate` over `installed` goes back to an older version.
// Versions compare by their dot-separated numbers ("2.0.10" after "2.0.9"; a leading "v"
// and anything after a part's digits are ignored; missing parts count as 0). A version
// that does not start with a number is not compared: no downgrade is claimed.
bool isDowngrade(const QString& candidate, const QString& installed);

// Whether a restart reply is a success: `code` 0 or 200, as a number or as text.
bool restartAccepted(const Json& replyBody);
// The success text of a restart reply: its `msg` as text when not empty, else none.
std::optional<QString> restartMessage(const Json& replyBody);

// The firmware state as the page follows it from the subscription of "fw_state" and
// "fwDownloadProgress".
class StatusTracker {
public:
    struct Outcome {
        bool changed = false; // redraw
        bool restartPrompt = false; // ask whether to restart now
        std::optional<QString> error; // an update with an error code: its message
    };

    explicit StatusTracker(std::int64_t pageOpenMs)
        : m_pageOpenMs(pageOpenMs)
    {
    }

    const QString& state() const { return m_state; }
    int progress() const { return m_progress; }
    int percent() const { return m_percent; }

    // Applies one update. An empty state leaves the shown state and sets the bar to 0. A
    // state exactly "UPDATED" whose time is later than the page's opening and than the
    // last one that asked raises the restart prompt, once per time.
    Outcome apply(const brenmor_client::SubscriptionUpdate& update);

private:
    std::int64_t m_pageOpenMs;
    QString m_state;
    int m_progress = 0;
    int m_percent = 0;
    std::int64_t m_lastHandledUpdate = 0;
};

} // namespace ota
