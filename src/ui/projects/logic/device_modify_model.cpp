/*
 * Checks the modify form, saves its changes in a fixed order and loads the choices the form
 * offers. A save writes the name first, then moves the device if the project changed, then assigns
 * the department if that changed. DeviceModifier remembers the project and department last
 * written, so a later save on the same object sends only what differs from them. The loader
 * collects projects for everyone and departments for platform administrators, and turns a failure
 * of either read into a flag.
 */
#include "ui/projects/logic/device_modify_model.h"

#include "app/l10n/platform_error_text.h"
#include "core/log.h"
#include "platform/asset_service.h"
#include "platform/attribute_service.h"
#include "platform/entity_query_service.h"
#include "platform/entity_relation_service.h"
#include "platform/nop_service.h"
#include "platform/tb_client_service.h"
#include "platform/thingsboard_client.h"
#include "platform/thingsboard_error.h"

#include <nlohmann/json.hpp>

using namespace brenmor_client;

// Returns at the first failing test, so a form with a blank name and no project reports only the
// name. A name of spaces alone counts as blank.
std::optional<DeviceModifyProblem> checkDeviceModifyForm(const DeviceModifyForm& form, const QString& deviceId)
{
    if (form.name.trimmed().isEmpty()) {
        return DeviceModifyProblem::noName;
    }
    if (form.projectId.isEmpty()) {
        return DeviceModifyProblem::noProject;
    }
    if (deviceId.isEmpty()) {
        return DeviceModifyProblem::noDeviceId;
    }
    return std::nullopt;
}

DeviceModifier::DeviceModifier(ThingsboardClient& client, QString deviceId, QString projectId, bool canAssignCustomer,
    std::optional<QString> loadedDepartmentId)
    : m_client(client)
    , m_deviceId(std::move(deviceId))
    , m_projectId(std::move(projectId))
    , m_canAssignCustomer(canAssignCustomer)
    , m_loadedDepartmentId(std::move(loadedDepartmentId))
{
}

// Runs in two stages: write the new relation, then look up what points at the device and delete
// the old project relations. Because the lookup comes after the write, its result can include the
// new relation, which the loop has to skip.
QCoro::Task<> DeviceModifier::moveToProject(QString projectId)
{
    EntityRelationService& relations = m_client.getEntityRelationService();
    const DeviceId device(m_deviceId);
    EntityRelation contains;
    contains.from = AssetId(projectId);
    contains.to = device;
    contains.type = QStringLiteral("Contains");
    QCoro::Task<> relating = relations.saveRelation(contains);
    co_await std::move(relating);

    QCoro::Task<std::vector<EntityRelation>> finding = relations.findByTo(device, QStringLiteral("Contains"));
    const std::vector<EntityRelation> found = co_await std::move(finding);
    for (const auto& relation : found) {
        // Leaves alone relations from anything but an asset, and the one just written.
        if (relation.from.entityType() != EntityType::ASSET || relation.from.id() == projectId) {
            continue;
        }
        // The try sits inside the loop, so one unreadable asset or failed delete does not stop the
        // remaining relations from being handled.
        try {
            QCoro::Task<std::optional<Asset>> reading = m_client.getAssetService().getAsset(relation.from.id());
            const std::optional<Asset> asset = co_await std::move(reading);
            // The type is known only after reading the asset; an asset that is missing or of
            // another type keeps its relation.
            if (asset && asset->type == QStringLiteral("MonitoringProject")) {
                QCoro::Task<> deleting = relations.deleteRelation(relation.from, QStringLiteral("Contains"), device);
                co_await std::move(deleting);
            }
        } catch (...) {
            debugLog(QStringLiteral("删除旧项目关系失败(") + relation.from.id() + QStringLiteral("): ")
                + platformErrorText(std::current_exception()));
        }
    }
}

QCoro::Task<DeviceModifier::Outcome> DeviceModifier::save(DeviceModifyForm form)
{
    Json values = Json::object();
    values["deviceName"] = toStdString(form.name.trimmed());
    QCoro::Task<bool> writing = m_client.getAttributeService().saveEntityAttributesV2(
        DeviceId(m_deviceId), QStringLiteral("SERVER_SCOPE"), std::move(values));
    const bool written = co_await std::move(writing);
    if (!written) {
        co_return Outcome::refused;
    }
    if (form.projectId != m_projectId) {
        QCoro::Task<> moving = moveToProject(form.projectId);
        co_await std::move(moving);
        // Set only once the move has finished. If it raises, the old id stays and the next save
        // tries the move again.
        m_projectId = form.projectId;
    }
    // An absent or empty department is skipped, so saving cannot clear an assignment. When none
    // was loaded, any non-empty choice counts as different.
    if (m_canAssignCustomer && form.departmentId && !form.departmentId->isEmpty()
        && form.departmentId != m_loadedDepartmentId) {
        QCoro::Task<> assigning = m_client.getNopService().assignEntitiesToDepartment(
            QStringList {m_deviceId}, EntityType::DEVICE, *form.departmentId);
        co_await std::move(assigning);
        // Remembered after the assignment succeeds, so saving the same form again does not repeat
        // it.
        m_loadedDepartmentId = form.departmentId;
    }
    co_return Outcome::saved;
}

QString initialDeviceName(const QString& displayName, const Device& device)
{
    const QString trimmed = displayName.trimmed();
    return trimmed.isEmpty() ? device.name : trimmed;
}

QCoro::Task<DeviceModifyChoices> loadDeviceModifyChoices(TbClientService& login, Device device)
{
    DeviceModifyChoices choices;
    auto syncing = login.syncCurrentUser();
    // Awaited before the administrator check below, and outside the try blocks, so a failure here
    // raises instead of setting a flag.
    co_await std::move(syncing);
    ThingsboardClient& client = login.client();
    try {
        auto stream = ProjectInfo::loadProjects(client.getEntityQueryService());
        for (auto it = co_await stream.begin(); it != stream.end(); co_await ++it) {
            choices.projects.push_back(*it);
        }
        // The stable sort keeps projects with equal names in the order the stream gave them.
        std::stable_sort(choices.projects.begin(), choices.projects.end(),
            [](const ProjectInfo& a, const ProjectInfo& b) { return a.name < b.name; });
    } catch (...) {
        debugLog(QStringLiteral("加载项目列表失败: ") + platformErrorText(std::current_exception()));
        // Drops projects already read before the failure, so a set flag always comes with an empty
        // list.
        choices.projects.clear();
        choices.projectsFailed = true;
    }
    if (!login.isPlatformAdmin()) {
        co_return choices;
    }
    try {
        if (device.id && !device.id->id().isEmpty()) {
            QCoro::Task<std::optional<NopDepartment>> owning
                = client.getNopService().getEntityOwnerDepartment(*device.id);
            // The owner is read before the list within the same try: if this read fails, the list
            // is not requested and departmentsFailed is set. If only the list fails, the owner's
            // id and name stay filled in.
            const std::optional<NopDepartment> owner = co_await std::move(owning);
            if (owner) {
                choices.departmentId = owner->id;
                choices.departmentName = owner->name;
            }
        }
        QCoro::Task<std::vector<NopDepartment>> listing = client.getNopService().getDepartments();
        choices.departments = co_await std::move(listing);
    } catch (...) {
        debugLog(QStringLiteral("加载客户列表失败: ") + platformErrorText(std::current_exception()));
        choices.departments.clear();
        choices.departmentsFailed = true;
    }
    co_return choices;
}
