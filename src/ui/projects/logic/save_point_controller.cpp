/*
 * Holds the state behind adding or editing a monitoring point and runs its network work as
 * coroutines. Choosing a device decides which metrics and targets can be picked, so it resets
 * both, and an edit load fills the same fields from the platform. Saving gathers the fields into a
 * PointSaveForm, checks the form and then the thresholds, and passes it to a PointSaver. Since the
 * user can act or leave during a wait, replies are matched against the current device, or the
 * controller's own existence, before they change anything. An edit load should finish before the
 * first save, because the saver takes the previous device id at that moment.
 */
#include "ui/projects/logic/save_point_controller.h"

#include "app/l10n/app_l10n.h"
#include "core/log.h"
#include "platform/thingsboard_client.h"

#include <nlohmann/json.hpp>

#include <QPointer>

#include <algorithm>

using brenmor_client::AssetId;
using brenmor_client::Device;
using brenmor_client::ThingsboardClient;

namespace {

// The two values m_coordinateSystem can hold; setCoordinateSystem() turns any other text into the
// first.
const QString kLocal = QStringLiteral("Local");
const QString kGlobal = QStringLiteral("Global");

// A device without an id gives an empty string, so callers can compare ids without testing for
// null.
QString deviceIdOf(const Device& device)
{
    return device.id ? device.id->id() : QString();
}

// Takes just the keys: a type counts as enabled even when its metric list is empty.
std::set<QString> typesOf(const EnabledMetrics& metrics)
{
    std::set<QString> types;
    for (const auto& entry : metrics.byDeviceType) {
        types.insert(entry.first);
    }
    return types;
}

// The device's label when the form has none, then the save.
QCoro::Task<PointSaver::Outcome> labelAndSave(
    ThingsboardClient* client, std::shared_ptr<PointSaver> saver, PointSaveForm form)
{
    // A label already in the form is kept, and a blank device id skips the lookup, so the save
    // then goes out with an empty label.
    if (form.deviceLabel.isEmpty() && !form.deviceId.trimmed().isEmpty()) {
        QCoro::Task<QString> labelling = loadDeviceLabel(*client, form.deviceId.trimmed());
        form.deviceLabel = co_await std::move(labelling);
    }
    // The coroutine's own copy of the shared pointer keeps the saver alive across this wait, even
    // if the controller goes first.
    QCoro::Task<PointSaver::Outcome> saving = saver->save(std::move(form));
    const PointSaver::Outcome outcome = co_await std::move(saving);
    co_return outcome;
}

} // namespace

// The thresholds are built from m_metrics, not from the parameter, which has been moved from by
// then. This relies on m_metrics being declared before m_thresholds in the class.
SavePointController::SavePointController(ThingsboardClient& client, AssetId projectId, std::optional<AssetId> pointId,
    EnabledMetrics metrics, QObject* parent)
    : QObject(parent)
    , m_client(client)
    , m_projectId(std::move(projectId))
    , m_pointId(std::move(pointId))
    , m_metrics(std::move(metrics))
    , m_thresholds(new ThresholdSettingController(m_metrics.metrics, this))
    , m_devices(AsyncAction::platformText())
    , m_edit(AsyncAction::platformText())
    , m_save(AsyncAction::platformText())
{
    // The edit load is not forwarded to changed(); it reports through editLoaded() and the signals
    // readEditData() emits.
    connect(&m_devices, &AsyncAction::changed, this, &SavePointController::changed);
    connect(&m_save, &AsyncAction::changed, this, &SavePointController::changed);
}

bool SavePointController::selectedIsCamera() const
{
    return m_device && isCameraDevice(m_device->type);
}

// Empty when no device is chosen or its type has no entry; the type must match the key exactly.
std::vector<ThresholdMetric> SavePointController::deviceMetrics() const
{
    if (!m_device) {
        return {};
    }
    const auto found = m_metrics.byDeviceType.find(m_device->type);
    return found == m_metrics.byDeviceType.end() ? std::vector<ThresholdMetric> {} : found->second;
}

// The ticked set is sorted by code text, so the device's own metric list is passed along to supply
// the order.
QStringList SavePointController::orderedSelectedMetrics() const
{
    return orderedMetricCodes(deviceMetrics(), m_selected);
}

// Positions here can differ from those in m_targets: ids " a ", "" and "b" give "a" and "b", so
// index 1 means "b". chooseTarget() therefore indexes this list.
QStringList SavePointController::targetIds() const
{
    QStringList ids;
    for (const Target& target : m_targets) {
        if (!target.targetId.trimmed().isEmpty()) {
            ids << target.targetId.trimmed();
        }
    }
    return ids;
}

// Without a failure handler here, a failed load leaves the earlier choices in place and
// devicesLoaded() is not emitted.
QCoro::Task<> SavePointController::loadDevices()
{
    ThingsboardClient* client = &m_client;
    const AssetId projectId = m_projectId;
    const std::set<QString> types = typesOf(m_metrics);
    QCoro::Task<bool> loading = m_devices.run<std::vector<DeviceChoice>>(
        [client, projectId, types] { return loadDeviceChoices(*client, projectId, types); },
        [this](std::vector<DeviceChoice> choices) {
            // Stored before the signals, so that a slot reading deviceChoices() sees the new list.
            m_choices = std::move(choices);
            emit changed();
            emit devicesLoaded();
        });
    co_await std::move(loading);
}

QCoro::Task<> SavePointController::loadEditData()
{
    // When a point is being added there is nothing to read, and editLoaded() is not emitted.
    if (!m_pointId) {
        co_return;
    }
    const QString pointId = m_pointId->id();
    // editLoaded(nullopt) also follows the early returns of readEditData(), for instance for a
    // point that has no device.
    QCoro::Task<bool> loading = m_edit.run([this] { return readEditData(); }, [this] { emit editLoaded(std::nullopt); },
        [this, pointId](const QString& failure) {
            debugLog(QStringLiteral("加载监测点数据失败(pointId=") + pointId + QStringLiteral("): ") + failure);
            emit editLoaded(failure);
        });
    co_await std::move(loading);
}

// Applies the stored values in stages, with a wait before the label and another before the
// targets. The device must be set before the metrics are ticked, because deviceMetrics() depends
// on its type.
QCoro::Task<> SavePointController::readEditData()
{
    // Turns null when the controller is destroyed; members may be touched after a wait only once
    // this has been tested.
    QPointer<SavePointController> self(this);
    ThingsboardClient* client = &m_client;
    QCoro::Task<PointEditData> reading = loadPointEditData(*client, *m_pointId, m_thresholds->attributeKeys());
    PointEditData data = co_await std::move(reading);
    if (!self) {
        co_return;
    }
    // The marker is only announced, not kept: the caller hands the position back in save().
    if (data.marker) {
        emit markerLoaded(MarkPosition {data.marker->first, data.marker->second});
    }
    // Held as stored for now; it is checked against the offered targets once those have arrived.
    m_targetId = data.targetId;
    setCoordinateSystem(data.coordinateSystem);
    m_thresholds->applyAttributeEntries(data.entries);
    m_previousDeviceId = data.previousDeviceId;
    if (!data.device) {
        co_return;
    }
    const Device device = *data.device;
    QCoro::Task<QString> labelling = loadDeviceLabel(*client, deviceIdOf(device));
    const QString label = co_await std::move(labelling);
    if (!self) {
        co_return;
    }
    m_device = device;
    m_deviceLabel = label;
    for (const ThresholdMetric& metric : deviceMetrics()) {
        // A stored field that the device's type does not offer stays unticked.
        if (data.bindingFields.contains(metric.code)) {
            m_selected.insert(metric.code);
        }
    }
    emit metricsChanged();
    // Only a camera has targets, so a target id stored with another kind of device is dropped.
    if (!selectedIsCamera()) {
        m_targetId.reset();
        m_targets.clear();
        m_targetsLoading = false;
        co_return;
    }
    m_targetsLoading = true;
    emit changed();
    const QString deviceId = deviceIdOf(device);
    QCoro::Task<std::vector<Target>> fetching = fetchDeviceTargets(*client, deviceId, device.name);
    std::vector<Target> targets = co_await std::move(fetching);
    if (!self) {
        co_return;
    }
    // A target list for a device the user has replaced meanwhile is dropped.
    if (m_device && deviceIdOf(*m_device) == deviceId) {
        m_targets = std::move(targets);
        m_targetsLoading = false;
        if (m_targetId) {
            const QString wanted = m_targetId->trimmed();
            const auto match = std::find_if(m_targets.begin(), m_targets.end(),
                [&wanted](const Target& t) { return t.targetId.trimmed() == wanted; });
            // Compared without surrounding spaces: a stored " T1 " matches an offered "T1" and is
            // kept as "T1". An id no longer offered leaves no target chosen.
            m_targetId = match == m_targets.end() ? std::nullopt : std::optional<QString>(wanted);
        }
    }
}

QCoro::Task<> SavePointController::chooseDevice(int index)
{
    if (index < 0 || index >= static_cast<int>(m_choices.size())) {
        co_return;
    }
    // A copy, because loadDevices() may replace m_choices while the targets are being fetched.
    const DeviceChoice choice = m_choices[static_cast<std::size_t>(index)];
    if (m_device && deviceIdOf(*m_device) == deviceIdOf(choice.device)) {
        co_return; // the same device keeps its metrics and target
    }
    m_device = choice.device;
    m_deviceLabel = choice.label;
    m_targetId.reset();
    m_targets.clear();
    // Set before the signals, so that listeners already see a camera's targets as loading.
    m_targetsLoading = selectedIsCamera();
    m_selected.clear();
    emit metricsChanged();
    emit changed();
    if (m_targetsLoading) {
        QCoro::Task<> targets = loadTargets(deviceIdOf(choice.device), choice.device.name);
        co_await std::move(targets);
    }
}

QCoro::Task<> SavePointController::loadTargets(QString deviceId, QString deviceName)
{
    QPointer<SavePointController> self(this);
    QCoro::Task<std::vector<Target>> fetching = fetchDeviceTargets(m_client, deviceId, deviceName);
    std::vector<Target> targets = co_await std::move(fetching);
    // If B is chosen while A's targets load, A's reply ends here. The loading flag is left alone,
    // since it now belongs to B.
    if (!self || !m_device || deviceIdOf(*m_device) != deviceId) {
        co_return; // another device was chosen meanwhile
    }
    m_targets = std::move(targets);
    m_targetsLoading = false;
    emit changed();
}

void SavePointController::chooseTarget(int index)
{
    const QStringList ids = targetIds();
    if (index < 0 || index >= ids.size()) {
        return;
    }
    m_targetId = ids.at(index);
    emit changed();
}

// Emits no signal, and does not check the code against deviceMetrics().
void SavePointController::setMetricSelected(const QString& code, bool selected)
{
    if (selected) {
        m_selected.insert(code);
    } else {
        m_selected.erase(code);
    }
}

void SavePointController::setCoordinateSystem(const QString& system)
{
    // The match is exact: "global" in lower case gives "Local".
    const QString chosen = system == kGlobal ? kGlobal : kLocal;
    if (chosen == m_coordinateSystem) {
        return;
    }
    m_coordinateSystem = chosen;
    emit coordinateSystemChanged();
}

PointSaveForm SavePointController::form(QString name, MarkPosition marker) const
{
    PointSaveForm form;
    form.name = name.trimmed();
    form.markerX = marker.x;
    form.markerY = marker.y;
    // Kept apart from the id, which is empty for a chosen device that has none.
    form.deviceSelected = m_device.has_value();
    if (m_device) {
        form.deviceId = deviceIdOf(*m_device);
        form.deviceType = m_device->type;
        form.deviceName = m_device->name;
        form.deviceLabel = m_deviceLabel;
        form.qdx = selectedIsCamera();
    }
    // A target goes into the form only for a camera, and a blank one counts as none.
    if (form.qdx && m_targetId && !m_targetId->trimmed().isEmpty()) {
        form.targetId = m_targetId->trimmed();
    }
    form.metrics = orderedSelectedMetrics();
    form.coordinateSystem = m_coordinateSystem;
    return form;
}

QCoro::Task<> SavePointController::save(QString name, MarkPosition marker)
{
    if (m_save.busy()) {
        co_return;
    }
    const AppL10n& t = AppL10n::current();
    PointSaveForm form = this->form(std::move(name), marker);
    if (const std::optional<PointFormProblem> problem = checkPointForm(form)) {
        const QString text = *problem == PointFormProblem::noName ? t.enterMonitoringPointName()
            : *problem == PointFormProblem::noDevice              ? t.selectBoundDevice()
            : *problem == PointFormProblem::noMetrics             ? t.selectOneMetric()
                                                                  : t.selectMonitoringTarget();
        emit invalid(text);
        co_return;
    }
    // Runs after the form check, so a missing name or device is reported before a threshold
    // problem.
    const ThresholdValidationResult check = m_thresholds->validate(deviceMetrics(), t);
    if (!check.valid) {
        emit invalid(check.message.value_or(t.invalidThresholdSettings()));
        co_return;
    }
    form.changedThresholds = m_thresholds->changedAttributes();
    // Created once: the point id and previous device given to the first save also serve later
    // ones.
    if (!m_saver) {
        m_saver = std::make_shared<PointSaver>(m_client, m_projectId, m_pointId, m_previousDeviceId);
    }
    // Serves both a thrown error and a refusal. It holds its own copy of the form, so the log
    // describes what was sent, not what has been edited since.
    const auto failed = [this, form](const QString& failure) {
        debugLog((adding() ? QStringLiteral("创建") : QStringLiteral("更新")) + QStringLiteral("监测点失败(projectId=")
            + m_projectId.id() + QStringLiteral(", pointId=") + (m_pointId ? m_pointId->id() : QStringLiteral("null"))
            + QStringLiteral(", deviceType=") + form.deviceType + QStringLiteral(", device=") + form.deviceName
            + QStringLiteral(", target=") + form.targetId.value_or(QString()) + QStringLiteral(", metrics=")
            + QString::number(form.metrics.size()) + QStringLiteral("): ") + failure);
        emit saveEnded(failure);
    };
    ThingsboardClient* client = &m_client;
    std::shared_ptr<PointSaver> saver = m_saver;
    QCoro::Task<bool> saving
        = m_save.run<PointSaver::Outcome>([client, saver, form] { return labelAndSave(client, saver, form); },
            [this, failed](PointSaver::Outcome outcome) {
                // A refusal arrives as a normal result, so it has to be turned into a failure
                // here.
                if (outcome == PointSaver::Outcome::refused) {
                    failed(AppL10n::current().platformRefusedChange());
                } else {
                    emit saveEnded(std::nullopt);
                }
            },
            failed);
    co_await std::move(saving);
}
