/*
 * Builds the rows of a project's monitoring point list and narrows them by a search keyword.
 * loadProjectPoints() reads the points, then takes them one after another and reads their
 * relations to fill in a device label and a target key, each "-" when nothing is found. A failure
 * at one point's relations or at one device is logged and costs just that detail. filterPoints()
 * works on finished rows and makes no request.
 */
#include "ui/projects/logic/asset_point_list.h"

#include "app/l10n/platform_error_text.h"
#include "core/log.h"
#include "platform/device_service.h"
#include "platform/entity_relation_service.h"
#include "platform/thingsboard_client.h"
#include "platform/thingsboard_error.h"
#include "ui/projects/logic/point_editor_rules.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>

using namespace brenmor_client;

namespace {

// The "-" placeholder counts as missing, just like an empty label. The caller trims the stored
// label first, so one made of blanks is missing too.
bool unknownLabel(const QString& label)
{
    return label.isEmpty() || label == QStringLiteral("-");
}

} // namespace

QCoro::Task<std::vector<AssetPointItem>> loadProjectPoints(ThingsboardClient& client, AssetId projectId)
{
    QCoro::Task<std::vector<MonitoringPoint>> loading = MonitoringPoint::loadPointsForProject(projectId, client);
    const std::vector<MonitoringPoint> points = co_await std::move(loading);
    std::map<QString, QString> deviceNames; // this load's cache of device names
    std::vector<AssetPointItem> items;
    for (const auto& point : points) {
        AssetPointItem item;
        item.point = point;
        QString label = point.deviceName.value_or(QString()).trimmed();
        // One try spans the whole relation loop: a label or key found before the throw is kept,
        // and the point is still added to the list below.
        try {
            QCoro::Task<std::vector<EntityRelation>> finding
                = client.getEntityRelationService().findByTo(point.id, QStringLiteral("Measures"));
            const std::vector<EntityRelation> relations = co_await std::move(finding);
            for (const auto& relation : relations) {
                if (relation.from.entityType() != EntityType::DEVICE) {
                    continue;
                }
                const QString deviceId = relation.from.id();
                // Tested again for each relation: a device with a blank name or a failed read
                // leaves the label unknown, so the next device gets its turn. Once a name is
                // found, no further device is read for this point.
                if (unknownLabel(label)) {
                    auto cached = deviceNames.find(deviceId);
                    if (cached != deviceNames.end()) {
                        label = cached->second;
                    } else {
                        // Has its own try so that a failed device read does not end the loop; the
                        // target key of the same relation is still examined.
                        try {
                            QCoro::Task<std::optional<Device>> reading = client.getDeviceService().getDevice(deviceId);
                            const std::optional<Device> device = co_await std::move(reading);
                            const QString name = device ? device->name.trimmed() : QString();
                            if (!name.isEmpty()) {
                                // Only a usable name is cached. A device whose read failed or
                                // whose name is blank is asked again at the next point that needs
                                // it.
                                deviceNames[deviceId] = name;
                                label = name;
                            }
                        } catch (...) {
                            debugLog(QStringLiteral("加载监测点设备(") + deviceId + QStringLiteral(")失败: ")
                                + platformErrorText(std::current_exception()));
                        }
                    }
                }
                // The first non-empty key wins. It may come from another relation than the one
                // that gave the label.
                if (item.targetKey == QStringLiteral("-") && relation.additionalInfo) {
                    const QString key = bindingTargetKey(*relation.additionalInfo);
                    if (!key.isEmpty()) {
                        item.targetKey = key;
                    }
                }
            }
        } catch (...) {
            debugLog(QStringLiteral("读取监测点(") + point.id.id() + QStringLiteral(")关系失败: ")
                + platformErrorText(std::current_exception()));
        }
        item.deviceLabel = label.isEmpty() ? QStringLiteral("-") : label;
        items.push_back(std::move(item));
    }
    // Descending by creation time; points created at the same time keep the order in which they
    // were loaded.
    std::stable_sort(items.begin(), items.end(),
        [](const AssetPointItem& a, const AssetPointItem& b) { return a.point.createdTime > b.point.createdTime; });
    co_return items;
}

std::vector<AssetPointItem> filterPoints(const std::vector<AssetPointItem>& items, const QString& keyword)
{
    // Both sides are lower-cased, so the match ignores case: " Ab " becomes "ab" and finds
    // "Lab-2".
    const QString key = keyword.trimmed().toLower();
    if (key.isEmpty()) {
        return items;
    }
    std::vector<AssetPointItem> shown;
    for (const auto& item : items) {
        bool match = item.point.label.toLower().contains(key) || item.point.name.toLower().contains(key)
            || item.deviceLabel.toLower().contains(key) || item.targetKey.toLower().contains(key);
        for (const auto& code : item.point.fields) {
            match = match || code.toLower().contains(key);
        }
        if (match) {
            shown.push_back(item);
        }
    }
    return shown;
}
