#pragma once

#include "ui/workorders/logic/workorder_labels.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class AppL10n;

namespace brenmor_client {
class ThingsboardClient;
}

// The candidates the reference sheet offers for an entity type, one page from the
// platform: users of the departments (20), projects, points and devices (50, by label or
// name), a project's points (filtered here), a project's alarms (50, newest first);
// alarms without a project and other types give none. Normalised as
// normaliseRefCandidates says. Request failures raise.
QCoro::Task<std::vector<WorkorderRefSelection>> loadWorkorderRefCandidates(brenmor_client::ThingsboardClient& client,
    const AppL10n* l10n, QString entityType, std::optional<QString> projectId, QString search, QStringList excludedIds);
