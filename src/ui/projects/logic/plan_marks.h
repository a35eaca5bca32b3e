#pragma once

// The marks of a project's floor plan: the devices and monitoring points the project
// "Contains" that have a stored place on the plan (the server-scope attribute
// "floorPlanMarker" {"x", "y"}), what the mark card shows of each, and their loading.

#include "model/wy_device_status.h"
#include "platform/entity_id.h"
#include "platform/telemetry_values.h"
#include "ui/projects/logic/floor_plan_geometry.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace brenmor_client {
class ThingsboardClient;
struct Asset;
struct Device;
struct EntityRelation;
} // namespace brenmor_client

// A monitoring point's card: its name, the name of the device that measures it and the
// target key of that binding.
struct PointMarkInfo {
    QString name;
    std::optional<QString> deviceName;
    std::optional<QString> key;

    bool operator==(const PointMarkInfo&) const = default;
};

// A device's card: online state, names, model and run state.
struct DeviceMarkInfo {
    bool active = false;
    QString deviceName;
    QString deviceId; // the device's own id, used by the local device table
    QString entityId; // the platform device's id
    QString model;
    WyDeviceStatus status = WyDeviceStatus::idle;

    // `deviceName`, else `deviceId`.
    QString displayName() const { return deviceName.isEmpty() ? deviceId : deviceName; }
    bool operator==(const DeviceMarkInfo&) const = default;
};

// Nothing for an entity that is neither a device nor an asset.
using MarkInfo = std::variant<std::monostate, PointMarkInfo, DeviceMarkInfo>;

struct PlanMark {
    brenmor_client::EntityId entity {brenmor_client::EntityType::ASSET, QString()};
    MarkPosition at;
    MarkInfo info;

    bool isDevice() const { return entity.entityType() == brenmor_client::EntityType::DEVICE; }
    bool isPoint() const { return entity.entityType() == brenmor_client::EntityType::ASSET; }
    // The point's name or the device's name; empty for other entities.
    QString name() const;
    bool operator==(const PlanMark&) const = default;
};

// The readers of the stored values. Each takes an attribute's value as the platform
// client hands it (a JSON value arrives as its JSON text).
namespace markrules {

using Attributes = std::map<QString, brenmor_client::KvValue>;

// A text's form of a value: text as it is, numbers in their shortest form, flags as
// "true" / "false".
QString valueText(const brenmor_client::KvValue& value);
// The stored place: JSON text of an object whose "x" and "y" are both numbers; nothing
// otherwise (a number given as text, a flag, a missing coordinate, text that is no JSON).
std::optional<MarkPosition> readMarker(const std::optional<brenmor_client::KvValue>& value);
// Online only for the flag true or the text "true" (1 and "1" are not).
bool readActive(const std::optional<brenmor_client::KvValue>& value);
DeviceMarkInfo deviceInfo(
    const Attributes& attributes, const std::optional<brenmor_client::Device>& device, const QString& entityId);
// The label, else the name (an empty label counts as none).
QString pointName(const std::optional<brenmor_client::Asset>& asset);
// The "channel" "key" of a "Measures" relation's information, trimmed; nothing when it
// is missing or blank.
std::optional<QString> channelKey(const brenmor_client::EntityRelation& relation);
// The metric keys of a point's "fields" attribute: a JSON list gives its items as text,
// text that is no JSON is the one key; nothing stored or an empty text gives none.
QStringList fieldKeys(const std::optional<brenmor_client::KvValue>& value);
// A latest value as a number: a number as it is, a text parsed after trimming (finite
// numbers only); anything else (flags, other text) none.
std::optional<double> latestNumber(const brenmor_client::KvValue& value);
// Exactly three decimals, or "--" for none.
QString latestValueText(std::optional<double> value);

} // namespace markrules

// Loads a project's marks: the project's "Contains" relations, then for each related
// entity its marker and card data. Up to `maxInFlight` entities are read side by side
// (each one's requests in turn), so that no more requests than that are in flight; the
// marks keep the order of the relations. An entity that fails to read is logged
// ("加载点位 " + entity + " 失败: " + error) and left out; a failed relation query fails
// the load. Stops taking further entities once cancelled.
class MarkLoader {
public:
    static constexpr int kDefaultMaxInFlight = 8;

    MarkLoader(brenmor_client::ThingsboardClient& client, int maxInFlight = kDefaultMaxInFlight);
    ~MarkLoader();

    QCoro::Task<std::vector<PlanMark>> load(brenmor_client::AssetId project);
    void cancel();

    // One entity's mark, or nothing when it has no stored place; failures raise.
    static QCoro::Task<std::optional<PlanMark>> loadMark(
        brenmor_client::ThingsboardClient* client, brenmor_client::EntityId entity);

    struct State;

private:
    brenmor_client::ThingsboardClient& m_client;
    int m_maxInFlight;
    std::shared_ptr<State> m_state;
};

// The metric keys of a monitoring point and their latest values (Loading the card's
// values: the "fields" attribute, then the latest time series of those keys).
struct PointLatestValues {
    QStringList keys;
    std::map<QString, std::optional<double>> values;
};
QCoro::Task<PointLatestValues> loadLatestValues(
    brenmor_client::ThingsboardClient* client, brenmor_client::EntityId point);

// Stores a mark's place: the server-scope attribute "floorPlanMarker" {"x", "y"} as
// reals, for devices and monitoring points only (true without a request for any other
// entity). False when the platform refused the write. Logs "保存点位成功" (trace) or
// "保存点位失败: " (debug).
QCoro::Task<bool> saveMarkPosition(brenmor_client::ThingsboardClient* client, PlanMark mark);

// What the data tab keeps of its marks between loads: the list, which kinds are shown,
// the place each dragged mark had before its drag, and whether a load runs.
class PlanMarkSet {
public:
    const std::vector<PlanMark>& marks() const { return m_marks; }
    bool devicesShown() const { return m_devicesShown; }
    bool pointsShown() const { return m_pointsShown; }
    void setDevicesShown(bool shown) { m_devicesShown = shown; }
    void setPointsShown(bool shown) { m_pointsShown = shown; }
    // Counted over every mark, shown or not.
    int deviceCount() const;
    int pointCount() const;
    // Device marks while devices are shown, point marks while points are shown, marks of
    // other entities always.
    bool isShown(const PlanMark& mark) const;

    // A load starts only when none runs (a request meanwhile is dropped).
    bool beginLoad();
    bool loading() const { return m_loading; }
    // Ends the load: the marks are replaced and every drag origin is forgotten.
    void finishLoad(std::vector<PlanMark> marks);

    // A mark moved during a drag: its place before the drag is remembered once.
    void moveMark(int index, MarkPosition at);
    enum class DragEnd { nothing, restored, store };
    // The end of a drag: a mark that never moved changes nothing; one that moved less than
    // 3 shown pixels goes back to where it was; otherwise its new place is to be stored.
    DragEnd endDrag(int index, const FloorPlanGeometry& geometry);

private:
    std::vector<PlanMark> m_marks;
    std::map<int, MarkPosition> m_dragOrigins;
    bool m_devicesShown = false;
    bool m_pointsShown = true;
    bool m_loading = false;
};
