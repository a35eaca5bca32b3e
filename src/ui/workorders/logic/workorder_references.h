#pragma once

#include "platform/workorder.h"

#include <QCoroTask>
#include <QString>

#include <optional>
#include <vector>

namespace brenmor_client {
class ThingsboardClient;
}

// Finding the project a work order's point reference opens in.

// The trimmed id of the first RELATED PROJECT reference with a non-blank id.
std::optional<QString> workorderRelatedProjectId(const std::vector<brenmor_client::WorkorderEntityRef>& refs);

// The project to open a point in: the work order's related project when it contains
// the point; otherwise the point's own project (the point itself when it is a project,
// else the first "MonitoringProject" that contains it); when none is found, the related
// project; nothing when there is neither. Request failures raise.
QCoro::Task<std::optional<QString>> projectIdForPoint(
    brenmor_client::ThingsboardClient& client, std::optional<QString> relatedProjectId, QString pointId);
