#pragma once

#include "platform/entity_id.h"
#include "platform/monitoring_point.h"

#include <QCoroTask>
#include <QString>

#include <vector>

namespace brenmor_client {
class ThingsboardClient;
}

// One monitoring point of a project's asset management list.
struct AssetPointItem {
    brenmor_client::MonitoringPoint point;
    QString deviceLabel = QStringLiteral("-"); // the stored label, else the measuring device's name
    QString targetKey = QStringLiteral("-"); // channel.key of the binding

    bool operator==(const AssetPointItem&) const = default;
};

// The project's points, newest first, each with its device label and target key. A
// point whose stored device label is empty or "-" takes the name of the first device
// that "Measures" it (fetched once per load per device); a failed relation read keeps
// what was found. A failed point load raises.
QCoro::Task<std::vector<AssetPointItem>> loadProjectPoints(
    brenmor_client::ThingsboardClient& client, brenmor_client::AssetId projectId);

// The items whose label, name, device label, target key or a metric code contains the
// keyword (trimmed, lower-cased; empty: all).
std::vector<AssetPointItem> filterPoints(const std::vector<AssetPointItem>& items, const QString& keyword);
