#pragma once

#include "platform/alarm.h"
#include "platform/entity_id.h"
#include "platform/entity_query.h"
#include "platform/project_info.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <set>
#include <variant>
#include <vector>

class AppL10n;

// The rules of the alarm center, the alarm card and the alarm contacts that need no
// display.

// ---------------------------------------------------------------------------------------
// Alarm center

inline constexpr int kAlarmPageSize = 20;

// One page of the project's alarms, newest first: the project's related entities, the
// status filter as its status list ("ANY" for all), the severity and the trimmed
// search only when set.
brenmor_client::AlarmDataQuery alarmCenterQuery(const brenmor_client::AssetId& projectId, int pageKey,
    std::optional<brenmor_client::AlarmStatus> statusFilter,
    std::optional<brenmor_client::AlarmSeverity> severityFilter, const QString& search);

// A drop-down value: empty means all; an unknown name is all too.
std::optional<brenmor_client::AlarmStatus> alarmStatusFilterFromValue(const QString& value);
std::optional<brenmor_client::AlarmSeverity> alarmSeverityFilterFromValue(const QString& value);

// ---------------------------------------------------------------------------------------
// Alarm card

QString alarmStatusText(const AppL10n& l10n, brenmor_client::AlarmStatus status);

// A start, end, acknowledgement or clearing time: absent when missing or not after one
// day past the epoch (a zero from the platform).
std::optional<std::int64_t> alarmDetailTime(const std::optional<std::int64_t>& ms);

// "Acknowledge" is offered only for an active, unacknowledged alarm.
bool canAcknowledgeAlarm(const brenmor_client::AlarmInfo& alarm);

// The text form of details.data when present and not null.
std::optional<QString> alarmDetailsDataText(const brenmor_client::AlarmInfo& alarm);

// ---------------------------------------------------------------------------------------
// Alarm contacts

// The severities the contact editor offers, in this fixed order.
const std::vector<brenmor_client::AlarmSeverity>& offeredContactSeverities();
// The picker's confirmed list: the offered severities in the working set, in order.
std::vector<brenmor_client::AlarmSeverity> confirmedContactSeverities(
    const std::set<brenmor_client::AlarmSeverity>& working);

enum class AlarmContactProblem { noName, noPhoneOrEmail, invalidPhone, invalidEmail, noSeverity };

// What the editor refuses, in this order: no name, neither a phone nor an e-mail, a
// phone that is no phone number (digits, at least 5 and at most 15, with spaces, "-",
// "(", ")" between them and "+" only in front), an e-mail that is no address (one "@"
// between a local part and a domain with a dot, no spaces), no severity. The texts are
// trimmed first; an empty phone or e-mail is not checked.
std::optional<AlarmContactProblem> alarmContactEntryProblem(const QString& name, const QString& phone,
    const QString& email, const std::vector<brenmor_client::AlarmSeverity>& severities);

// The editor's confirmation: name required, then a phone or an e-mail. The id is the
// given contact's (trimmed, when not empty), else the clock in microseconds; the
// creation time and the enabled flag are kept, else the clock in ms and true; an empty
// severity list is absent.
std::variant<brenmor_client::AlarmContact, AlarmContactProblem> buildAlarmContact(
    const std::optional<brenmor_client::AlarmContact>& given, const QString& name, const QString& phone,
    const QString& email, const std::vector<brenmor_client::AlarmSeverity>& severities, std::int64_t clockMicros);

// The local search: name, phone or e-mail, trimmed and lower-cased, contains the
// trimmed, lower-cased query; an empty query matches all.
bool alarmContactMatches(const brenmor_client::AlarmContact& contact, const QString& query);

// The name in the delete question: as held ("" stays empty), "-" when absent.
QString alarmContactDeleteName(const brenmor_client::AlarmContact& contact);
