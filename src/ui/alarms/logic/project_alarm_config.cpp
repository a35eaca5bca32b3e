/*
 * Holds one project's alarm thresholds and contacts while they are edited, and works out what a
 * save has to send. The constructor fills the contacts from the project record, load() replaces
 * them with what the platform returns, and the edit methods change only the local list. The JSON
 * text of the contacts as last taken over is the baseline for contactsChanged(). save() joins that
 * answer with the threshold controller's changed attributes, and answers busy while a load or
 * another save is running.
 */
#include "ui/alarms/logic/project_alarm_config.h"

#include "app/l10n/platform_error_text.h"
#include "core/error_text.h"
#include "core/log.h"
#include "platform/attribute_service.h"
#include "platform/thingsboard_client.h"
#include "platform/thingsboard_error.h"

#include <nlohmann/json.hpp>

#include <exception>

using namespace brenmor_client;

namespace {

QString trimmedId(const AlarmContact& c)
{
    return c.id.value_or(QString()).trimmed();
}

} // namespace

// m_metrics is declared before m_thresholds, so it copies the list before the controller's
// initializer moves it away. Swapping the two declarations would leave m_metrics with a moved-from
// list.
ProjectAlarmConfig::ProjectAlarmConfig(
    ThingsboardClient& client, const ProjectInfo& project, std::vector<ThresholdMetric> metrics)
    : m_client(client)
    , m_projectId(project.id)
    , m_metrics(metrics)
    , m_thresholds(std::make_unique<ThresholdSettingController>(std::move(metrics)))
{
    // Copies through JSON, so that edits never reach the project record.
    for (const AlarmContact& c : project.externalAlarmContacts.value_or(std::vector<AlarmContact> {})) {
        m_contacts.push_back(AlarmContact::fromJson(c.toJson()));
    }
    m_snapshot = contactsSnapshot(m_contacts).dump();
}

Json ProjectAlarmConfig::contactsSnapshot(const std::vector<AlarmContact>& contacts)
{
    // Starts as an array, so that no contacts give [] rather than null and deleting the last
    // contact is written as an empty list.
    Json list = Json::array();
    for (const AlarmContact& c : contacts) {
        list.push_back(c.toJson());
    }
    return list;
}

QCoro::Task<ProjectAlarmConfig::Loaded> ProjectAlarmConfig::load(std::shared_ptr<ProjectAlarmConfig> config)
{
    config->m_loading = true;
    QCoro::Task<bool> thresholds = loadThresholds(config);
    // QCoro tasks start running when they are called, so both reads are under way before the first
    // co_await below.
    QCoro::Task<bool> contacts = loadContacts(config);
    Loaded loaded;
    const bool thresholdsRead = co_await std::move(thresholds);
    const bool contactsRead = co_await std::move(contacts);
    loaded.thresholdsFailed = !thresholdsRead;
    loaded.contactsFailed = !contactsRead;
    config->m_loading = false;
    co_return loaded;
}

QCoro::Task<bool> ProjectAlarmConfig::loadThresholds(std::shared_ptr<ProjectAlarmConfig> config)
{
    if (config->m_metrics.empty()) {
        co_return true;
    }
    try {
        QCoro::Task<std::vector<AttributeKvEntry>> reading
            = config->m_client.getAttributeService().getAttributeKvEntries(
                config->m_projectId, config->m_thresholds->attributeKeys());
        const std::vector<AttributeKvEntry> entries = co_await std::move(reading);
        config->m_thresholds->applyAttributeEntries(entries);
        co_return true;
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("加载项目阈值设置失败: ") + exceptionText(e));
    }
    co_return false;
}

QCoro::Task<bool> ProjectAlarmConfig::loadContacts(std::shared_ptr<ProjectAlarmConfig> config)
{
    try {
        QCoro::Task<std::vector<AlarmContact>> reading
            = AlarmContact::queryByAssetId(config->m_client, config->m_projectId);
        std::vector<AlarmContact> contacts = co_await std::move(reading);
        // Reached only after a successful read. The list and its baseline change together, so the
        // contacts just read count as unchanged.
        config->m_contacts = std::move(contacts);
        config->m_snapshot = contactsSnapshot(config->m_contacts).dump();
        co_return true;
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("加载项目告警联系人失败: ") + exceptionText(e));
    }
    co_return false;
}

void ProjectAlarmConfig::addContact(AlarmContact contact)
{
    m_contacts.insert(m_contacts.begin(), std::move(contact));
}

bool ProjectAlarmConfig::editContact(int index, AlarmContact edited)
{
    const QString id = trimmedId(edited);
    int at = -1;
    // The id wins over the position: with ids 7, 8, 9, an edit carrying id 8 and index 2 replaces
    // the contact at position 1. Without an id, or with one that no contact has, a valid index
    // decides.
    if (!id.isEmpty()) {
        for (std::size_t i = 0; i < m_contacts.size(); ++i) {
            if (trimmedId(m_contacts[i]) == id) {
                at = int(i);
                break;
            }
        }
    }
    if (at < 0 && index >= 0 && std::size_t(index) < m_contacts.size()) {
        at = index;
    }
    if (at < 0) {
        return false;
    }
    m_contacts[std::size_t(at)] = std::move(edited);
    return true;
}

bool ProjectAlarmConfig::removeContact(int index)
{
    if (index < 0 || std::size_t(index) >= m_contacts.size()) {
        return false;
    }
    // With ids a, b, a, removing index 0 keeps only b. A contact with a blank id takes no others
    // with it.
    const QString id = trimmedId(m_contacts[std::size_t(index)]);
    std::vector<AlarmContact> kept;
    for (std::size_t i = 0; i < m_contacts.size(); ++i) {
        if (int(i) == index || (!id.isEmpty() && trimmedId(m_contacts[i]) == id)) {
            continue;
        }
        kept.push_back(m_contacts[i]);
    }
    m_contacts = std::move(kept);
    return true;
}

bool ProjectAlarmConfig::contactsChanged() const
{
    return contactsSnapshot(m_contacts).dump() != m_snapshot;
}

QCoro::Task<ProjectAlarmConfig::Saved> ProjectAlarmConfig::save(
    std::shared_ptr<ProjectAlarmConfig> config, const AppL10n* l10n)
{
    Saved result;
    if (config->m_loading || config->m_saving) {
        co_return result;
    }
    // Invalid thresholds hold back changed contacts too. l10n is used only here, before the first
    // suspension, so it need not outlive the request.
    const ThresholdValidationResult check = config->m_thresholds->validate(config->m_metrics, *l10n);
    if (!check.valid) {
        result.outcome = Saved::Outcome::invalid;
        result.message = check.message.value_or(QString());
        co_return result;
    }
    Json attributes = config->m_thresholds->changedAttributes();
    // Indexing an array by the string key below would throw, so anything but an object becomes an
    // empty object.
    if (!attributes.is_object()) {
        attributes = Json::object();
    }
    const bool contactsChanged = config->contactsChanged();
    if (attributes.empty() && !contactsChanged) {
        result.outcome = Saved::Outcome::noChanges;
        co_return result;
    }
    if (contactsChanged) {
        attributes["externalAlarmContacts"] = contactsSnapshot(config->m_contacts);
    }
    // Set before the co_await, so that a second save() started during the wait returns busy.
    config->m_saving = true;
    try {
        QCoro::Task<bool> writing = config->m_client.getAttributeService().saveEntityAttributesV2(
            config->m_projectId, QStringLiteral("SERVER_SCOPE"), std::move(attributes));
        const bool saved = co_await std::move(writing);
        result.outcome = saved ? Saved::Outcome::saved : Saved::Outcome::refused;
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("保存项目阈值设置失败: ") + exceptionText(e));
        result.outcome = Saved::Outcome::failed;
        result.message = platformErrorText(std::current_exception());
    }
    // Reached after a normal answer and after a caught exception; left set, it would make later
    // saves answer busy.
    config->m_saving = false;
    co_return result;
}
