/*
 * Builds a project's device list one request at a time: the relation query yields the device ids,
 * then each id costs a device read and an attribute read, and the finished items are sorted at the
 * end. Errors are contained at two levels, so a failed attribute read still yields a fallback
 * item, while a failed device read is logged and drops only that device. Filtering and time
 * formatting are plain synchronous helpers that work on the loaded items without contacting the
 * platform.
 */
#include "ui/projects/logic/asset_device_list.h"

#include "app/l10n/platform_error_text.h"
#include "core/log.h"
#include "platform/attribute_service.h"
#include "platform/device_service.h"
#include "platform/entity_relation_service.h"
#include "platform/thingsboard_client.h"
#include "platform/thingsboard_error.h"

#include <nlohmann/json.hpp>

#include <QDateTime>

#include <algorithm>
#include <map>
#include <set>

using namespace brenmor_client;

namespace {

// The text of an attribute value: a text as it is, a number or flag in its text form.
QString valueText(const KvValue& value)
{
    if (const auto* text = std::get_if<QString>(&value)) {
        return *text;
    }
    if (const auto* whole = std::get_if<std::int64_t>(&value)) {
        return QString::number(*whole);
    }
    if (const auto* real = std::get_if<double>(&value)) {
        // The default format keeps six significant digits, so 1234567.0 becomes "1.23457e+06".
        return QString::number(*real);
    }
    // Reached only when the value is no text, integer or double; std::get throws if it is not a
    // bool either.
    return std::get<bool>(value) ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

// The coroutine keeps only a reference to the client across its suspensions, so the client must
// outlive the returned task.
QCoro::Task<std::vector<AssetDeviceItem>> loadProjectDevices(ThingsboardClient& client, AssetId projectId)
{
    QCoro::Task<std::vector<EntityRelation>> finding
        = client.getEntityRelationService().findByFrom(projectId, QStringLiteral("Contains"));
    const std::vector<EntityRelation> relations = co_await std::move(finding);
    std::vector<QString> ids;
    std::set<QString> seen;
    for (const auto& relation : relations) {
        // The type test runs first, so only device ids enter the set. Relations to device A, an
        // asset, device B and A again give the ids A, B.
        if (relation.to.entityType() == EntityType::DEVICE && seen.insert(relation.to.id()).second) {
            ids.push_back(relation.to.id());
        }
    }
    std::vector<AssetDeviceItem> items;
    for (const QString& id : ids) {
        try {
            QCoro::Task<std::optional<Device>> reading = client.getDeviceService().getDevice(id);
            std::optional<Device> device = co_await std::move(reading);
            if (!device) {
                continue;
            }
            AssetDeviceItem item;
            item.device = *device;
            // A missing creation time becomes 0, which sorts after every positive time and is
            // formatted as "-".
            item.createdTime = device->createdTime.value_or(0);
            try {
                QCoro::Task<std::vector<AttributeKvEntry>> attributes
                    = client.getAttributeService().getAttributeKvEntries(DeviceId(id),
                        {QStringLiteral("deviceId"), QStringLiteral("deviceName"), QStringLiteral("wyDeviceStatus"),
                            QStringLiteral("active")});
                const std::vector<AttributeKvEntry> entries = co_await std::move(attributes);
                std::map<QString, KvValue> values;
                for (const auto& entry : entries) {
                    // If a key occurs twice, the later entry wins.
                    values.insert_or_assign(entry.getKey(), entry.getValue());
                }
                const auto text = [&values](const char* key) {
                    auto it = values.find(QString::fromLatin1(key));
                    // A missing attribute gives an empty string, so the checks below treat missing
                    // and blank alike.
                    return it == values.end() ? QString() : valueText(it->second).trimmed();
                };
                auto active = values.find(QStringLiteral("active"));
                // Accepts the flag true or exactly the text "true"; a number 1, "True" or a
                // missing attribute leaves the device offline.
                item.online = active != values.end()
                    && ((std::holds_alternative<bool>(active->second) && std::get<bool>(active->second))
                        || (std::holds_alternative<QString>(active->second)
                            && std::get<QString>(active->second) == QStringLiteral("true")));
                item.deviceId = text("deviceId");
                if (item.deviceId.isEmpty()) {
                    // Moves on to the next id and so bypasses the push_back below, unlike the
                    // catch branch, which falls through to it.
                    continue;
                }
                if (!text("deviceName").isEmpty()) {
                    item.deviceName = text("deviceName");
                }
                const QString status = text("wyDeviceStatus");
                item.status = status.isEmpty() ? WyDeviceStatus::idle : wyDeviceStatusFromWire(status);
            } catch (...) {
                debugLog(QStringLiteral("读取设备(") + device->name + QStringLiteral(")属性失败: ")
                    + platformErrorText(std::current_exception()));
                // Every field the try block may have set is overwritten, since it can throw
                // halfway, for instance after online was already set.
                item.deviceId = device->name;
                item.deviceName.reset();
                item.online = false;
                item.status = WyDeviceStatus::idle;
            }
            items.push_back(std::move(item));
        } catch (...) {
            debugLog(QStringLiteral("加载设备(") + id + QStringLiteral(")失败: ")
                + platformErrorText(std::current_exception()));
        }
    }
    // Stable, so devices with equal creation times stay in relation order.
    std::stable_sort(items.begin(), items.end(),
        [](const AssetDeviceItem& a, const AssetDeviceItem& b) { return a.createdTime > b.createdTime; });
    co_return items;
}

std::vector<AssetDeviceItem> filterDevices(const std::vector<AssetDeviceItem>& items, const QString& keyword)
{
    const QString key = keyword.trimmed().toLower();
    if (key.isEmpty()) {
        return items;
    }
    std::vector<AssetDeviceItem> shown;
    for (const auto& item : items) {
        // A missing name is searched as empty text, which cannot match because the key is not
        // empty here.
        if (item.deviceName.value_or(QString()).toLower().contains(key) || item.deviceId.toLower().contains(key)
            || item.deviceModel().toLower().contains(key)) {
            shown.push_back(item);
        }
    }
    return shown;
}

QString formatCreatedTime(std::int64_t ms)
{
    if (ms <= 0) {
        return QStringLiteral("-");
    }
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy/MM/dd HH:mm"));
}
