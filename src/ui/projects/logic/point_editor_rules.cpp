/*
 * Reads what the monitoring-point editor works with from ThingsBoard attributes, relations and
 * dictionary options, and turns it into clean values. The plain readers make no requests; the
 * coroutines fetch attribute entries and pass them through entryJson or entryText to those
 * readers. Loading a label, device choices or targets logs a request failure and gives an empty
 * result, while loading a point's edit data lets it reach the awaiting caller. The coroutines hold
 * the client by reference, so it must outlive them.
 */
#include "ui/projects/logic/point_editor_rules.h"

#include "app/l10n/platform_error_text.h"
#include "core/log.h"
#include "model/device_spec.h"
#include "platform/attribute_service.h"
#include "platform/device_service.h"
#include "platform/entity_relation_service.h"
#include "platform/monitoring_point.h"
#include "platform/thingsboard_client.h"
#include "platform/thingsboard_error.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

EnabledMetrics enabledMetrics(const std::vector<brenmor_client::SysDictOption>& options)
{
    EnabledMetrics result;
    std::set<QString> seen;
    for (const auto& option : options) {
        if (!option.enabled) {
            continue;
        }
        const QString code = option.code.trimmed();
        if (code.isEmpty()) {
            continue;
        }
        const ThresholdMetric metric {code, code};
        // The seen set guards only the overall list. A second option with the same code still goes
        // on to add its device types below, so two options for one code can serve different types.
        if (seen.insert(code).second) {
            result.metrics.push_back(metric);
        }
        if (!option.metadata || !option.metadata->deviceTypes) {
            continue;
        }
        for (const auto& type : *option.metadata->deviceTypes) {
            // The lookup creates the type's list on first use. The check that follows keeps a code
            // from appearing twice when an option repeats a type or two options name the same one.
            auto& list = result.byDeviceType[type];
            const bool known
                = std::any_of(list.begin(), list.end(), [&](const ThresholdMetric& m) { return m.code == code; });
            if (!known) {
                list.push_back(metric);
            }
        }
    }
    return result;
}

QStringList orderedMetricCodes(const std::vector<ThresholdMetric>& deviceMetrics, const std::set<QString>& selected)
{
    QStringList codes;
    // Walking the device's metrics instead of the selected set gives the dictionary order, and
    // drops selected codes the device does not offer. With metrics A, B, C and C, A, X selected,
    // the result is A, C.
    for (const auto& metric : deviceMetrics) {
        if (selected.count(metric.code) != 0 && !codes.contains(metric.code)) {
            codes << metric.code;
        }
    }
    return codes;
}

bool isCameraDevice(const QString& deviceType)
{
    return DeviceSpec::isKnownModel(deviceType.trimmed());
}

double markerCoordinate(double value)
{
    const double clamped = std::clamp(value, 0.0, 100.0);
    // Scaling by 100 before rounding keeps two decimals: 12.3456 becomes 1234.56, then 1235, then
    // 12.35. Clamping comes first, so 130 is stored as 100.
    return std::round(clamped * 100.0) / 100.0;
}

std::optional<std::pair<double, double>> readPointMarker(const Json& value, const QString& pointId)
{
    Json marker = value;
    if (value.is_string()) {
        try {
            marker = parseJson(value.get<std::string>());
        } catch (const JsonReadError&) {
            // Not JSON: the text itself is the (unreadable) marker.
        }
    }
    if (!marker.is_object()) {
        // A null marker means none is set and passes without a log line. Text that did not parse
        // is still a string here, so it is logged and gives no marker.
        if (!marker.is_null()) {
            debugLog(QStringLiteral("监测点(") + pointId + QStringLiteral(") floorPlanMarker 格式错误: ")
                + QString::fromLatin1(marker.type_name()));
        }
        return std::nullopt;
    }
    // Reads one coordinate: a missing or null one becomes 10, and any other kind than a number
    // throws. For {"x": 120} the marker is (100, 10).
    const auto coordinate = [&marker](const char* key) {
        auto it = marker.find(key);
        if (it == marker.end() || it->is_null()) {
            return 10.0;
        }
        if (!it->is_number()) {
            throw JsonReadError(std::string("floorPlanMarker.") + key, "not a number");
        }
        return markerCoordinate(it->get<double>());
    };
    const double x = coordinate("x");
    const double y = coordinate("y");
    return std::make_pair(x, y);
}

QString readCoordinateSystem(const QString& text)
{
    const QString trimmed = text.trimmed();
    // The comparison is case-sensitive, so "global" and an empty text both become "Local".
    return trimmed == QStringLiteral("Global") ? trimmed : QStringLiteral("Local");
}

std::vector<Target> readDeviceTargets(const Json& value, const QString& deviceName)
{
    Json list = value;
    if (value.is_string()) {
        try {
            list = parseJson(value.get<std::string>());
        } catch (const JsonReadError& e) {
            debugLog(
                QStringLiteral("解析设备(") + deviceName + QStringLiteral(")标靶JSON失败: ") + toQString(e.reason()));
            return {};
        }
    }
    if (list.is_object()) {
        // An object without "targets" yields null here, which the array check below logs and turns
        // into an empty list.
        list = list.value("targets", Json());
    }
    if (!list.is_array()) {
        debugLog(QStringLiteral("解析设备(") + deviceName + QStringLiteral(")标靶数据失败: targets字段格式错误(")
            + QString::fromLatin1(list.type_name()) + QStringLiteral(")"));
        return {};
    }
    std::vector<Target> targets;
    for (const Json& element : list) {
        if (!element.is_object()) {
            debugLog(QStringLiteral("解析设备(") + deviceName + QStringLiteral(")标靶失败: not an object but ")
                + QString::fromLatin1(element.type_name()));
            continue;
        }
        // The try block sits inside the loop so that one unreadable target is logged and skipped
        // while the others are kept.
        try {
            targets.push_back(Target::fromJson(element));
        } catch (const JsonReadError& e) {
            debugLog(QStringLiteral("解析设备(") + deviceName + QStringLiteral(")标靶失败: ") + toQString(e.path())
                + QStringLiteral(": ") + toQString(e.reason()));
        }
    }
    // The ids are compared as text, so "T10" comes before "t2". Targets whose ids differ only in
    // case or outer spaces keep their order from the list.
    std::stable_sort(targets.begin(), targets.end(), [](const Target& a, const Target& b) {
        return a.targetId.trimmed().toLower() < b.targetId.trimmed().toLower();
    });
    return targets;
}

// Each level is checked for presence and type before it is read, so a missing or differently
// shaped part gives an empty key instead of an exception.
QString bindingTargetKey(const Json& additionalInfo)
{
    if (!additionalInfo.is_object()) {
        return {};
    }
    auto channel = additionalInfo.find("channel");
    if (channel == additionalInfo.end() || !channel->is_object()) {
        return {};
    }
    auto key = channel->find("key");
    if (key == channel->end() || !key->is_string()) {
        return {};
    }
    return toQString(key->get<std::string>()).trimmed();
}

namespace {

// An attribute value as JSON: a text as text, a JSON entry decoded.
Json entryJson(const brenmor_client::AttributeKvEntry& entry)
{
    const auto& value = entry.getValue();
    // A JSON entry is passed on as its text; readPointMarker and readDeviceTargets parse strings
    // themselves. This check comes first because std::get needs the value to hold a QString for
    // this type.
    if (entry.kv.dataType() == brenmor_client::DataType::JSON) {
        return Json(toStdString(std::get<QString>(value)));
    }
    if (const auto* text = std::get_if<QString>(&value)) {
        return Json(toStdString(*text));
    }
    if (const auto* whole = std::get_if<std::int64_t>(&value)) {
        return Json(*whole);
    }
    if (const auto* real = std::get_if<double>(&value)) {
        return Json(*real);
    }
    // Text, whole numbers and reals are handled above, so the value must be a bool here; std::get
    // throws for any other alternative.
    return Json(std::get<bool>(value));
}

QString entryText(const brenmor_client::AttributeKvEntry& entry)
{
    const Json value = entryJson(entry);
    // A string is taken as it is, since dumping it would add JSON quotes. Other values are dumped,
    // so a number 7 reads as "7".
    return value.is_string() ? toQString(value.get<std::string>()) : toQString(dumpJson(value));
}

} // namespace

QCoro::Task<QString> loadDeviceLabel(brenmor_client::ThingsboardClient& client, QString deviceId)
{
    if (deviceId.isEmpty()) {
        co_return QString();
    }
    try {
        QCoro::Task<std::vector<brenmor_client::AttributeKvEntry>> reading
            = client.getAttributeService().getAttributeKvEntries(
                brenmor_client::DeviceId(deviceId), {QStringLiteral("deviceName")});
        const auto entries = co_await std::move(reading);
        for (const auto& entry : entries) {
            if (entry.getKey() == QStringLiteral("deviceName")) {
                co_return entryText(entry).trimmed();
            }
        }
    } catch (...) {
        debugLog(QStringLiteral("获取设备显示名失败(deviceId=") + deviceId + QStringLiteral("): ")
            + platformErrorText(std::current_exception()));
    }
    co_return QString();
}

QCoro::Task<std::vector<DeviceChoice>> loadDeviceChoices(
    brenmor_client::ThingsboardClient& client, brenmor_client::AssetId projectId, std::set<QString> typesWithMetrics)
{
    using namespace brenmor_client;
    std::vector<DeviceChoice> choices;
    try {
        QCoro::Task<std::vector<EntityRelation>> finding
            = client.getEntityRelationService().findByFrom(projectId, QStringLiteral("Contains"));
        const std::vector<EntityRelation> relations = co_await std::move(finding);
        std::set<QString> seen;
        for (const auto& relation : relations) {
            // The type test runs first, so only device ids enter the seen set. A device with
            // several "Contains" relations is fetched and offered once.
            if (relation.to.entityType() != EntityType::DEVICE || !seen.insert(relation.to.id()).second) {
                continue;
            }
            const QString id = relation.to.id();
            // Devices are read one after another, each in its own try block: a failure costs only
            // that device, while the outer block handles a failed relation query.
            try {
                QCoro::Task<std::optional<Device>> reading = client.getDeviceService().getDevice(id);
                const std::optional<Device> device = co_await std::move(reading);
                // A device that is gone or whose type has no metrics is left out before its label
                // is requested, which saves that second request.
                if (!device || typesWithMetrics.count(device->type) == 0) {
                    continue;
                }
                QCoro::Task<QString> labelling = loadDeviceLabel(client, id);
                const QString label = co_await std::move(labelling);
                const QString shown = label.isEmpty() ? device->name.trimmed() : label;
                if (!shown.isEmpty()) {
                    // The label is stored even when empty, so a reader of the choice can tell a
                    // real label from the record name shown in its place.
                    choices.push_back({*device, shown, label});
                }
            } catch (...) {
                debugLog(QStringLiteral("获取设备失败(deviceId=") + id + QStringLiteral("): ")
                    + platformErrorText(std::current_exception()));
            }
        }
    } catch (...) {
        debugLog(QStringLiteral("获取项目设备列表失败(projectId=") + projectId.id() + QStringLiteral("): ")
            + platformErrorText(std::current_exception()));
        co_return std::vector<DeviceChoice> {};
    }
    // Names that are equal once lower-cased keep the order in which the relations came.
    std::stable_sort(choices.begin(), choices.end(),
        [](const DeviceChoice& a, const DeviceChoice& b) { return a.displayName.toLower() < b.displayName.toLower(); });
    co_return choices;
}

QCoro::Task<std::vector<Target>> fetchDeviceTargets(
    brenmor_client::ThingsboardClient& client, QString deviceId, QString deviceName)
{
    const QString name = deviceName.trimmed();
    // Without an id there is nothing to ask for, so the empty list is returned before any request
    // is made.
    if (deviceId.isEmpty()) {
        debugLog(QStringLiteral("获取标靶失败：设备(") + name + QStringLiteral(") id为空"));
        co_return std::vector<Target> {};
    }
    try {
        QCoro::Task<std::vector<brenmor_client::AttributeKvEntry>> reading
            = client.getAttributeService().getAttributeKvEntries(
                brenmor_client::DeviceId(deviceId), {QStringLiteral("targets")});
        const auto entries = co_await std::move(reading);
        for (const auto& entry : entries) {
            if (entry.getKey() == QStringLiteral("targets")) {
                // The entry may be JSON text or a plain string; readDeviceTargets parses either
                // one. A device without the attribute falls through to the empty list at the end.
                co_return readDeviceTargets(entryJson(entry), name);
            }
        }
    } catch (...) {
        debugLog(QStringLiteral("获取设备(") + name + QStringLiteral(")标靶列表失败: ")
            + platformErrorText(std::current_exception()));
    }
    co_return std::vector<Target> {};
}

QCoro::Task<PointEditData> loadPointEditData(
    brenmor_client::ThingsboardClient& client, brenmor_client::AssetId pointId, QStringList thresholdKeys)
{
    using namespace brenmor_client;
    // There is no try block in this coroutine, so a failed request or a marker coordinate that is
    // not a number reaches the caller and no half-filled data is returned.
    PointEditData data;
    QStringList keys {
        QStringLiteral("floorPlanMarker"), QStringLiteral("targetId"), QStringLiteral("coordinateSystem")};
    // The threshold keys share the request with the point's own keys. The full answer stays in
    // data.entries, so it also holds the marker, target and coordinate system entries.
    keys << thresholdKeys;
    QCoro::Task<std::vector<AttributeKvEntry>> reading
        = client.getAttributeService().getAttributeKvEntries(pointId, keys);
    data.entries = co_await std::move(reading);
    for (const auto& entry : data.entries) {
        if (entry.getKey() == QStringLiteral("floorPlanMarker")) {
            if (auto marker = readPointMarker(entryJson(entry), pointId.id())) {
                data.marker = marker;
            }
        } else if (entry.getKey() == QStringLiteral("targetId")) {
            const QString target = entryText(entry).trimmed();
            // A blank stored target leaves targetId unset rather than set to an empty string.
            if (!target.isEmpty()) {
                data.targetId = target;
            }
        } else if (entry.getKey() == QStringLiteral("coordinateSystem")) {
            data.coordinateSystem = readCoordinateSystem(entryText(entry));
        }
    }
    QCoro::Task<std::vector<MonitoringPointDeviceBinding>> binding
        = MonitoringPoint::loadDevicesFormMonitoringPoint(pointId, client);
    const std::vector<MonitoringPointDeviceBinding> bindings = co_await std::move(binding);
    // An unbound point is a normal result: the attributes read so far are returned, with no device
    // and an empty previousDeviceId.
    if (bindings.empty()) {
        debugLog(QStringLiteral("编辑监测点(") + pointId.id() + QStringLiteral(") 未找到绑定设备关系(Measures)"));
        co_return data;
    }
    const MonitoringPointDeviceBinding& first = bindings.front();
    // This must follow the attribute loop, because the binding's key overrides the stored
    // targetId. With "T1" stored and "T2" in the binding the result is "T2"; a blank key keeps
    // "T1".
    if (!first.key.trimmed().isEmpty()) {
        data.targetId = first.key.trimmed();
    }
    // Set before the device is fetched, so the bound id is kept even when the device itself no
    // longer exists.
    data.previousDeviceId = first.deviceId.id();
    data.bindingFields = first.fields;
    QCoro::Task<std::optional<Device>> device = client.getDeviceService().getDevice(first.deviceId.id());
    data.device = co_await std::move(device);
    // A missing device is only logged. The caller still gets the point's data and must check
    // device before using it.
    if (!data.device) {
        debugLog(QStringLiteral("编辑监测点(") + pointId.id() + QStringLiteral(") 获取绑定设备失败(deviceId=")
            + first.deviceId.id() + QStringLiteral(")"));
    }
    co_return data;
}
