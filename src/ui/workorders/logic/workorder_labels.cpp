/*
 * Turns work-order codes and values into display text, and holds the rules for picking references
 * and attachments. The label functions differ only in their tables and share one lookup. The alarm
 * subtitle and the reference selection both rest on firstNotBlank(), which treats blank text as
 * absent and returns the rest trimmed. Candidate rows are filtered and sorted apart from that, by
 * the ids and titles they already carry. Nothing here keeps state beyond constant lists built on
 * first use.
 */
#include "ui/workorders/logic/workorder_labels.h"

#include "app/l10n/app_l10n.h"
#include "app/settings/language.h"
#include "model/platform_labels.h"
#include "platform/alarm.h"
#include "platform/enum_text.h"

#include <QDateTime>
#include <QFileInfo>

#include <algorithm>
#include <set>

namespace {

using Member = QString (AppL10n::*)() const;

struct CodeLabel {
    const char* code;
    Member label;
};

// Compares exactly, case included: "OPEN" finds its label, while "open" comes back unchanged. The
// table holds member pointers rather than texts, so the label is read from the `l10n` passed in at
// each call.
QString lookup(const AppL10n& l10n, std::initializer_list<CodeLabel> table, const QString& code)
{
    for (const CodeLabel& c : table) {
        if (code == QLatin1String(c.code)) {
            return (l10n.*c.label)();
        }
    }
    return code;
}

} // namespace

const QStringList& workorderTypeCodes()
{
    // Built on the first call and kept until the program ends, so callers may hold the returned
    // reference. A code added here also needs a row in workorderTypeLabel(), or its raw code is
    // shown.
    static const QStringList codes {QStringLiteral("GENERAL"), QStringLiteral("ALARM_PROCESSING"),
        QStringLiteral("DEVICE_MAINTENANCE"), QStringLiteral("INSTALLATION_DEBUGGING")};
    return codes;
}

const QStringList& workorderStatusCodes()
{
    static const QStringList codes {QStringLiteral("OPEN"), QStringLiteral("PROCESSING"),
        QStringLiteral("WAIT_ACCEPTANCE"), QStringLiteral("CLOSED")};
    return codes;
}

QString workorderTypeLabel(const AppL10n& l10n, const QString& code)
{
    return lookup(l10n,
        {{"GENERAL", &AppL10n::workorderTypeGeneral}, {"ALARM_PROCESSING", &AppL10n::workorderTypeAlarmProcessing},
            {"DEVICE_MAINTENANCE", &AppL10n::workorderTypeDeviceMaintenance},
            {"INSTALLATION_DEBUGGING", &AppL10n::workorderTypeInstallationDebugging}},
        code);
}

QString workorderStatusLabel(const AppL10n& l10n, const QString& code)
{
    return lookup(l10n,
        {{"OPEN", &AppL10n::workorderStatusOpen}, {"PROCESSING", &AppL10n::workorderStatusProcessing},
            {"WAIT_ACCEPTANCE", &AppL10n::workorderStatusWaitAcceptance}, {"CLOSED", &AppL10n::workorderStatusClosed}},
        code);
}

QString workorderEntityTypeLabel(const AppL10n& l10n, const QString& code)
{
    return lookup(l10n,
        {{"USER", &AppL10n::workorderEntityUser}, {"PROJECT", &AppL10n::workorderEntityProject},
            {"POINT", &AppL10n::workorderEntityPoint}, {"DEVICE", &AppL10n::workorderEntityDevice},
            {"ALARM", &AppL10n::workorderEntityAlarm}},
        code);
}

QString workorderRefRoleLabel(const AppL10n& l10n, const QString& code)
{
    return lookup(l10n,
        {{"ASSIGNEE", &AppL10n::workorderRoleAssignee}, {"COLLABORATOR", &AppL10n::workorderRoleCollaborator},
            {"RELATED", &AppL10n::workorderRoleRelated}},
        code);
}

QString workorderEventTypeLabel(const AppL10n& l10n, const QString& code)
{
    return lookup(l10n,
        {{"CREATE", &AppL10n::workorderEventCreate}, {"SET_STATUS", &AppL10n::workorderEventSetStatus},
            {"ASSIGN", &AppL10n::workorderEventAssign}, {"UNASSIGN", &AppL10n::workorderEventUnassign},
            {"ADD_COLLABORATOR", &AppL10n::workorderEventAddCollaborator},
            {"REMOVE_COLLABORATOR", &AppL10n::workorderEventRemoveCollaborator},
            {"ADD_REF", &AppL10n::workorderEventAddRef}, {"REMOVE_REF", &AppL10n::workorderEventRemoveRef},
            {"COMMENT", &AppL10n::workorderEventComment}, {"UPDATE", &AppL10n::workorderEventUpdate}},
        code);
}

// The unit is chosen before rounding: 1536 / 1024 gives "1.5 KB", and 1048575 is still below the
// megabyte limit, so it gives "1024.0 KB". QString::number ignores the user's locale, so the
// decimal sign is a point.
QString formatWorkorderFileSize(std::int64_t bytes)
{
    if (bytes < 1024) {
        return QString::number(bytes) + QStringLiteral(" B");
    }
    if (bytes < 1048576) {
        return QString::number(double(bytes) / 1024.0, 'f', 1) + QStringLiteral(" KB");
    }
    return QString::number(double(bytes) / 1048576.0, 'f', 1) + QStringLiteral(" MB");
}

std::optional<QString> firstNotBlank(const std::vector<std::optional<QString>>& texts)
{
    for (const auto& t : texts) {
        if (t && !t->trimmed().isEmpty()) {
            return t->trimmed();
        }
    }
    return std::nullopt;
}

QString workorderAlarmSubtitle(const AppL10n& l10n, const brenmor_client::AlarmInfo& alarm)
{
    QStringList parts;
    const QString severity
        = alarmSeverityLabel(toAppLanguage(l10n.language()), brenmor_client::toShortString(alarm.severity));
    if (!severity.trimmed().isEmpty()) {
        parts << severity;
    }
    // Only one name is used: the display name, else the label, else the plain name.
    if (auto name = firstNotBlank({alarm.originatorDisplayName, alarm.originatorLabel, alarm.originatorName})) {
        parts << *name;
    }
    if (alarm.createdTime) {
        parts << QDateTime::fromMSecsSinceEpoch(*alarm.createdTime).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    }
    return parts.join(QStringLiteral(" · "));
}

std::optional<WorkorderRefSelection> workorderRefSelectionFrom(const QString& id, const QString& entityType,
    const std::optional<QString>& title, const std::optional<QString>& subtitle)
{
    const QString trimmedId = id.trimmed();
    if (trimmedId.isEmpty()) {
        return std::nullopt;
    }
    WorkorderRefSelection s;
    s.entityType = entityType;
    s.id = trimmedId;
    // `trimmedId` is not blank here, so a title is always found and value_or only unwraps it.
    s.title = firstNotBlank({title, trimmedId}).value_or(trimmedId);
    s.subtitle = firstNotBlank({subtitle});
    // Compared after trimming and after the title's fallback. For id " 7 ", a blank title and
    // subtitle "7", the title becomes "7" and the subtitle is dropped rather than shown twice.
    if (s.subtitle && *s.subtitle == s.title) {
        s.subtitle.reset();
    }
    return s;
}

std::vector<WorkorderRefSelection> normaliseRefCandidates(const QString& entityType,
    const std::vector<std::optional<WorkorderRefSelection>>& rows, const QStringList& excludedIds)
{
    std::vector<WorkorderRefSelection> out;
    std::set<QString> seen;
    for (const auto& row : rows) {
        // insert() reports false in `second` for an id already seen, so the first row of an id
        // wins. It runs last, after the excluded ids are turned away. Ids are compared as they
        // stand, so rows and excluded ids must both be trimmed beforehand.
        if (!row || excludedIds.contains(row->id) || !seen.insert(row->id).second) {
            continue;
        }
        out.push_back(*row);
    }
    if (entityType != QLatin1String("ALARM")) {
        // Titles differing only in case count as equal and fall to the id: "Pump" with id "b"
        // follows "pump" with id "a". Ids are unique by now, so the result does not depend on the
        // input order. Digits compare as characters, which puts "Point 10" before "Point 2".
        std::stable_sort(out.begin(), out.end(), [](const WorkorderRefSelection& a, const WorkorderRefSelection& b) {
            const int byTitle = QString::compare(a.title.toLower(), b.title.toLower(), Qt::CaseSensitive);
            if (byTitle != 0) {
                return byTitle < 0;
            }
            return QString::compare(a.id, b.id, Qt::CaseSensitive) < 0;
        });
    }
    return out;
}

const QStringList& workorderAttachmentExtensions()
{
    // Entries must be lower case and parted by single spaces: isAcceptedAttachmentName()
    // lower-cases only the file's extension before it searches this list.
    static const QStringList extensions = QStringLiteral(
        "jpg jpeg png gif webp mp4 mov avi mkv mp3 wav aac m4a ogg pdf doc docx xls xlsx ppt pptx txt csv")
                                              .split(QLatin1Char(' '));
    return extensions;
}

bool isAcceptedAttachmentName(const QString& fileName)
{
    // Only the part after the last dot counts: "photo.JPG" gives "jpg" and passes, "a.pdf.exe"
    // gives "exe" and does not. A name ending in a dot gives an empty extension, which is not in
    // the list.
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) {
        return false;
    }
    return workorderAttachmentExtensions().contains(fileName.mid(dot + 1).toLower());
}

AttachmentCheck checkWorkorderAttachment(const QString& fileName, std::int64_t size)
{
    // The type is tested first, so a file that is both too large and of another type reports
    // unsupportedType. The size limit is inclusive: 209715200 bytes pass, 209715201 do not.
    if (!isAcceptedAttachmentName(fileName)) {
        return AttachmentCheck::unsupportedType;
    }
    if (size > kWorkorderAttachmentMaxBytes) {
        return AttachmentCheck::tooLarge;
    }
    return AttachmentCheck::accepted;
}
