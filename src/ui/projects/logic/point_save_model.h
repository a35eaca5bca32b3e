#pragma once

#include "core/json.h"
#include "core/optional_json.h"
#include "platform/asset.h"
#include "platform/entity_id.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

namespace brenmor_client {
class ThingsboardClient;
}

// What the monitoring-point editor holds when the user saves.
struct PointSaveForm {
    QString name;
    double markerX = 10.0;
    double markerY = 10.0;
    bool deviceSelected = false;
    // The bound device: its platform id, record type, record name and label.
    QString deviceId;
    QString deviceType;
    QString deviceName;
    QString deviceLabel;
    bool qdx = false; // a known camera model: it has targets and the channel form
    std::optional<QString> targetId;
    // The selected metric codes in dictionary order.
    QStringList metrics;
    QString coordinateSystem = QStringLiteral("Local"); // "Local" or "Global"
    // The changed threshold attributes (key -> value), in key order.
    OptionalJson changedThresholds;
};

// The first check a form fails: name (trimmed), device, metrics, then the target of a
// camera. The thresholds are checked by their controller after these.
enum class PointFormProblem { noName, noDevice, noMetrics, noTarget };
std::optional<PointFormProblem> checkPointForm(const PointSaveForm& form);

// The "Measures" relation's additionalInfo: for a camera {"channel": {"key", "fields"
// (a list for "Local", {code + "3d": code} for "Global"), "prefix": "", "separator": "."}},
// for any other device {"device": {"fields": [...]}}.
Json measuresInfo(const PointSaveForm& form);
// The point's server-scope attributes, in the order they are written.
Json pointAttributes(const PointSaveForm& form);

// Saves one monitoring point of a project. The order keeps every step retryable:
//  1. the asset: created ("pt-" name, type "MonitoringPoint", the trimmed name as label)
//     and kept, so that a retry after a later failure updates it; an existing one is read
//     and its label changed;
//  2. "Contains" from the project, once, right after the asset was created;
//  3. the attributes in one request (refused: `refused`, nothing after it is written);
//  4. "Measures" from the selected device;
//  5. when the device changed, the previous device's "Measures" is deleted last, so a
//     failure before leaves the point bound to the previous device.
// Other failures raise (ThingsboardError, or std::runtime_error with the texts
// "Selected device ID is empty", "Failed to create monitoring point",
// "Monitoring point does not exist").
class PointSaver {
public:
    PointSaver(brenmor_client::ThingsboardClient& client, brenmor_client::AssetId projectId,
        std::optional<brenmor_client::AssetId> pointId, QString boundDeviceId);

    enum class Outcome { saved, refused };
    QCoro::Task<Outcome> save(PointSaveForm form);

    bool isNew() const { return !m_pointId.has_value(); }
    const std::optional<brenmor_client::AssetId>& pointId() const { return m_pointId; }
    const QString& boundDeviceId() const { return m_boundDeviceId; }

private:
    QCoro::Task<> saveAsset(QString label);
    QCoro::Task<> unbindPrevious(QString previousDeviceId);

    brenmor_client::ThingsboardClient& m_client;
    brenmor_client::AssetId m_projectId;
    std::optional<brenmor_client::AssetId> m_pointId;
    QString m_boundDeviceId;
    bool m_containsWritten = false;
};
