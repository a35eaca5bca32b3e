#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

class AppL10n;

namespace brenmor_client {
struct AlarmInfo;
}

// The labels of the platform's work-order codes and the small formats and rules the
// work-order screens share. A code missing from a table is shown as the code itself.

// Codes in the order wherever they are listed.
const QStringList& workorderTypeCodes(); // "GENERAL" .. "INSTALLATION_DEBUGGING"
const QStringList& workorderStatusCodes(); // "OPEN", "PROCESSING", "WAIT_ACCEPTANCE", "CLOSED"

QString workorderTypeLabel(const AppL10n& l10n, const QString& code);
QString workorderStatusLabel(const AppL10n& l10n, const QString& code);
QString workorderEntityTypeLabel(const AppL10n& l10n, const QString& code);
QString workorderRefRoleLabel(const AppL10n& l10n, const QString& code);
QString workorderEventTypeLabel(const AppL10n& l10n, const QString& code);

// "1023 B", "1.5 KB", "1.0 MB": one decimal above a kilobyte, no thousands separators.
QString formatWorkorderFileSize(std::int64_t bytes);

// The first entry present and not blank, trimmed.
std::optional<QString> firstNotBlank(const std::vector<std::optional<QString>>& texts);

// Severity label, the originator's shown name and the creation time (local,
// "yyyy-MM-dd HH:mm"), the absent and blank ones dropped, joined with " · ".
QString workorderAlarmSubtitle(const AppL10n& l10n, const brenmor_client::AlarmInfo& alarm);

// One entity picked for a work order. Two selections are the same reference when type
// and id are equal.
struct WorkorderRefSelection {
    QString entityType; // "USER", "PROJECT", "POINT", "DEVICE" or "ALARM"
    QString id;
    QString title;
    std::optional<QString> subtitle;

    bool operator==(const WorkorderRefSelection&) const = default;
    bool sameReference(const WorkorderRefSelection& other) const
    {
        return entityType == other.entityType && id == other.id;
    }
};

// None for a blank id; the title falls back to the id; a subtitle equal to the title
// is dropped.
std::optional<WorkorderRefSelection> workorderRefSelectionFrom(const QString& id, const QString& entityType,
    const std::optional<QString>& title, const std::optional<QString>& subtitle = std::nullopt);

// The candidates of the reference sheet: absent and excluded ones dropped, the first of
// each id kept, then (except for alarms, which keep the platform's newest-first order)
// sorted by lower-cased title, then id, both by UTF-16 code units.
std::vector<WorkorderRefSelection> normaliseRefCandidates(const QString& entityType,
    const std::vector<std::optional<WorkorderRefSelection>>& rows, const QStringList& excludedIds);

// Attachments: 23 accepted extensions (case-blind), at most 200 MiB.
inline constexpr std::int64_t kWorkorderAttachmentMaxBytes = 209715200;
const QStringList& workorderAttachmentExtensions();
// The file name's extension after the last dot, lower-cased, is accepted.
bool isAcceptedAttachmentName(const QString& fileName);
enum class AttachmentCheck { accepted, unsupportedType, tooLarge };
AttachmentCheck checkWorkorderAttachment(const QString& fileName, std::int64_t size);
