/*
 * Defines the alarm records as plain values with member-wise equality, along with their enums and
 * the texts these have in JSON. AlarmInfo extends Alarm, and each has a protected pair of helpers,
 * so a derived record can read and print the inherited fields before its own. Nothing here is
 * virtual: the static type of a variable decides which toString runs.
 */
#pragma once

#include "core/json.h"
#include "core/json_read.h"
#include "core/optional_json.h"
#include "platform/base_data.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace brenmor_client {

// A declaration is enough here because the form is only passed by reference.
class TextForm;

enum class AlarmSeverity { CRITICAL, MAJOR, MINOR, WARNING, INDETERMINATE };
enum class AlarmStatus { ACTIVE_UNACK, ACTIVE_ACK, CLEARED_UNACK, CLEARED_ACK };
enum class AlarmSearchStatus { ANY, ACTIVE, CLEARED, ACK, UNACK };

// Keep the texts in enumerator order, one for each value: MINOR is 2, and texts[2] is "MINOR".
template <> struct EnumTexts<AlarmSeverity> {
    static constexpr const char* name = "AlarmSeverity";
    static constexpr std::array<const char*, 5> texts = {"CRITICAL", "MAJOR", "MINOR", "WARNING", "INDETERMINATE"};
};

template <> struct EnumTexts<AlarmStatus> {
    static constexpr const char* name = "AlarmStatus";
    static constexpr std::array<const char*, 4> texts = {"ACTIVE_UNACK", "ACTIVE_ACK", "CLEARED_UNACK", "CLEARED_ACK"};
};

template <> struct EnumTexts<AlarmSearchStatus> {
    static constexpr const char* name = "AlarmSearchStatus";
    static constexpr std::array<const char*, 5> texts = {"ANY", "ACTIVE", "CLEARED", "ACK", "UNACK"};
};

AlarmSeverity alarmSeverityFromString(const QString& text);
AlarmStatus alarmStatusFromString(const QString& text);

// An alarm raised by the platform against an originator entity.
struct Alarm : BaseData<AlarmId> {
    std::optional<TenantId> tenantId;
    std::optional<CustomerId> customerId;
    QString type;
    // Stands in until a read fills it: a DEVICE with an empty id, which lets an Alarm be built
    // without arguments.
    EntityId originator {EntityType::DEVICE, QString()};
    // This default and the next never outlast a successful read, since both fields are required
    // there.
    AlarmSeverity severity = AlarmSeverity::INDETERMINATE;
    AlarmStatus status = AlarmStatus::ACTIVE_UNACK;
    bool acknowledged = false;
    bool cleared = false;
    std::optional<UserId> assigneeId;
    std::optional<std::int64_t> startTs;
    std::optional<std::int64_t> endTs;
    std::optional<std::int64_t> ackTs;
    std::optional<std::int64_t> clearTs;
    std::optional<std::int64_t> assignTs;
    std::optional<bool> propagate;
    std::optional<bool> propagateToOwner;
    std::optional<bool> propagateToTenant;
    QStringList propagateRelationTypes;
    OptionalJson details; // any JSON value except null

    bool operator==(const Alarm&) const = default;

    static Alarm fromJson(const Json& json);
    // Absent ids, times and propagation flags are written as null; only absent
    // details are left out.
    Json toJson() const;
    QString toString() const;

protected:
    void readAlarmFields(const JsonObjectReader& r);
    void addAlarmFields(TextForm& form) const;
};

// The user an alarm is assigned to (read only).
struct AlarmAssignee {
    std::optional<UserId> id;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    QString email;

    bool operator==(const AlarmAssignee&) const = default;

    // A nested read passes its own path; the default serves an assignee that is read alone.
    static AlarmAssignee fromJson(const Json& json, const std::string& path = "AlarmAssignee");
    QString toString() const;
};

// An alarm with the names of its originator and its assignee. Written as an Alarm.
struct AlarmInfo : Alarm {
    std::optional<QString> originatorName;
    std::optional<QString> originatorLabel;
    std::optional<QString> originatorDisplayName;
    std::optional<AlarmAssignee> assignee;

    // Covers the Alarm base too, so two infos with equal names but a different status are not
    // equal.
    bool operator==(const AlarmInfo&) const = default;

    static AlarmInfo fromJson(const Json& json);
    QString toString() const;

protected:
    void readAlarmInfoFields(const JsonObjectReader& r);
    void addAlarmInfoFields(TextForm& form) const;
};

} // namespace brenmor_client
