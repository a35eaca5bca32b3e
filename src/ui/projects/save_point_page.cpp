#include "ui/projects/save_point_page.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "app/l10n/platform_error_text.h"
#include "app/pages/page_parts.h"
#include "app/threshold/threshold_setting.h"
#include "core/log.h"
#include "kit/kit_app_bar.h"
#include "kit/kit_button.h"
#include "kit/kit_colors.h"
#include "kit/kit_divider.h"
#include "kit/kit_layout.h"
#include "kit/kit_option_picker.h"
#include "kit/kit_resources.h"
#include "kit/kit_scroll.h"
#include "kit/kit_toast.h"
#include "platform/tb_client_service.h"
#include "platform/thingsboard_client.h"
#include "ui/projects/device_bind_page.h"
#include "ui/projects/projects_widgets.h"

#include <nlohmann/json.hpp>

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

using brenmor_client::AssetId;
using brenmor_client::Device;
using brenmor_client::MonitoringPoint;
using brenmor_client::ProjectInfo;

namespace {

constexpr int kLabelWidth = 120;
const QString kRequiredMark = QStringLiteral(" ※");
const QString kLocal = QStringLiteral("Local");
const QString kGlobal = QStringLiteral("Global");

QString deviceIdOf(const Device& device)
{
    return device.id ? device.id->id() : QString();
}

std::set<QString> typesOf(const EnabledMetrics& metrics)
{
    std::set<QString> types;
    for (const auto& entry : metrics.byDeviceType) {
        types.insert(entry.first);
    }
    return types;
}

} // namespace

SaveMonitoringPointPage::SaveMonitoringPointPage(ProjectsEnvPtr env, ProjectInfo project,
    std::optional<MonitoringPoint> point, std::function<void()> onSaved, QWidget* parent)
    : QWidget(parent)
    , m_env(std::move(env))
    , m_project(std::move(project))
    , m_point(std::move(point))
    , m_onSaved(std::move(onSaved))
    , m_thresholds(nullptr)
    , m_picker(new MarkerPickerView())
    , m_name(new QLineEdit())
    , m_save(new KitButton(KitButton::Kind::primary))
{
    const auto& dictionaries = m_env->context->login->dictionaries();
    std::vector<brenmor_client::SysDictOption> options;
    if (const auto found = dictionaries.find(QStringLiteral("monitoring-metric")); found != dictionaries.end()) {
        options.assign(found->second.begin(), found->second.end());
    }
    m_metrics = enabledMetrics(options);
    m_thresholds = new ThresholdSettingController(m_metrics.metrics, this);

    const pageparts::Scaffold s = pageparts::makeScaffold(this, true);
    const KitStyle& style = KitResources::style();
    auto* scroll = kitScrollArea(nullptr, this);
    auto* body = new QWidget();
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(12);

    column->addWidget(markerMapCard(*m_env, m_project, m_picker, &m_heading, body));

    // Name, coordinate system, device, target and metrics.
    auto* infoCard = new projects::Card(body, 12, 10);
    infoCard->body()->setSpacing(0);
    auto* infoHeader = new QHBoxLayout();
    QLabel* infoTitle = nullptr;
    infoHeader->addWidget(kit::sectionTitle(&infoTitle, infoCard), 1);
    QLabel* legend = projects::textLabel(QString(), 12, false, style.secondaryText, infoCard);
    infoHeader->addWidget(legend);
    infoCard->body()->addLayout(infoHeader);

    auto* nameRow = new QWidget(infoCard);
    auto* nameLayout = new QHBoxLayout(nameRow);
    nameLayout->setContentsMargins(0, 4, 0, 4);
    QLabel* nameLabel = projects::formLabel(kLabelWidth, nameRow);
    m_name->setParent(nameRow);
    m_name->setObjectName(QStringLiteral("pointNameField"));
    m_name->setMinimumHeight(32);
    nameLayout->addWidget(nameLabel);
    nameLayout->addWidget(m_name, 1);
    infoCard->body()->addWidget(nameRow);

    auto* systemRow = new QWidget(infoCard);
    auto* systemLayout = new QHBoxLayout(systemRow);
    systemLayout->setContentsMargins(0, 4, 0, 4);
    QLabel* systemLabel = projects::formLabel(kLabelWidth, systemRow);
    m_local = new QRadioButton(kLocal, systemRow);
    m_global = new QRadioButton(kGlobal, systemRow);
    auto* systems = new QButtonGroup(systemRow);
    systems->addButton(m_local);
    systems->addButton(m_global);
    m_local->setChecked(true);
    systemLayout->addWidget(systemLabel);
    systemLayout->addWidget(m_local);
    systemLayout->addWidget(m_global);
    systemLayout->addStretch();
    infoCard->body()->addWidget(systemRow);
    infoCard->body()->addWidget(new KitDivider(Qt::Horizontal, infoCard));
    m_deviceRow = new projects::SelectorRow(kLabelWidth, infoCard);
    m_deviceRow->setObjectName(QStringLiteral("deviceRow"));
    infoCard->body()->addWidget(m_deviceRow);

    // Shown only while a device is selected.
    m_deviceSection = new QWidget(infoCard);
    auto* deviceLayout = new QVBoxLayout(m_deviceSection);
    deviceLayout->setContentsMargins(0, 0, 0, 0);
    deviceLayout->setSpacing(0);
    deviceLayout->addWidget(new KitDivider(Qt::Horizontal, m_deviceSection));
    m_targetSection = new QWidget(m_deviceSection);
    auto* targetLayout = new QVBoxLayout(m_targetSection);
    targetLayout->setContentsMargins(0, 0, 0, 0);
    targetLayout->setSpacing(0);
    m_targetRow = new projects::SelectorRow(kLabelWidth, m_targetSection);
    m_targetRow->setObjectName(QStringLiteral("targetRow"));
    targetLayout->addWidget(m_targetRow);
    targetLayout->addWidget(new KitDivider(Qt::Horizontal, m_targetSection));
    deviceLayout->addWidget(m_targetSection);
    QLabel* metricsTitle = projects::textLabel(QString(), 14, true, style.text, m_deviceSection);
    metricsTitle->setContentsMargins(0, 8, 0, 4);
    deviceLayout->addWidget(metricsTitle);
    m_metricBoxes = new QWidget(m_deviceSection);
    m_metricLayout = new QVBoxLayout(m_metricBoxes);
    m_metricLayout->setContentsMargins(0, 0, 0, 0);
    deviceLayout->addWidget(m_metricBoxes);
    infoCard->body()->addWidget(m_deviceSection);
    column->addWidget(infoCard);

    // The thresholds of the selected device's metrics.
    auto* thresholdCard = new projects::Card(body);
    m_thresholdCard = thresholdCard;
    QLabel* thresholdTitle = nullptr;
    thresholdCard->body()->addWidget(kit::sectionTitle(&thresholdTitle, thresholdCard));
    m_table = new ThresholdSetting(m_thresholds, {}, thresholdCard);
    thresholdCard->body()->addWidget(m_table);
    column->addWidget(thresholdCard);
    column->addStretch();
    scroll->setWidget(body);
    s.body->addWidget(scroll, 1);

    auto* bottom = new QWidget(this);
    auto* bottomRow = new QHBoxLayout(bottom);
    bottomRow->setContentsMargins(12, 8, 12, 12);
    m_save->setParent(bottom);
    m_save->setObjectName(QStringLiteral("savePoint"));
    m_save->setMinimumHeight(40);
    bottomRow->addWidget(m_save);
    s.body->addWidget(bottom);

    connect(m_picker, &MarkerPickerView::positionChanged, this, [this] { render(); });
    connect(m_deviceRow, &projects::SelectorRow::clicked, this, &SaveMonitoringPointPage::openDevicePicker);
    connect(m_targetRow, &projects::SelectorRow::clicked, this, &SaveMonitoringPointPage::openTargetPicker);
    connect(m_local, &QRadioButton::toggled, this, [this](bool on) {
        if (on) {
            m_coordinateSystem = kLocal;
        }
    });
    connect(m_global, &QRadioButton::toggled, this, [this](bool on) {
        if (on) {
            m_coordinateSystem = kGlobal;
        }
    });
    connect(m_save, &QPushButton::clicked, this, &SaveMonitoringPointPage::save);
    AppLocalizer::bind(
        this, [this, bar = s.bar, infoTitle, legend, nameLabel, systemLabel, metricsTitle, thresholdTitle] {
            const AppL10n& t = AppL10n::current();
            bar->setTitle(editing() ? t.editMonitoringPoint() : t.addMonitoringPoint());
            infoTitle->setText(t.basicInfo());
            legend->setText(t.requiredFieldsLegend());
            projects::setFormLabel(nameLabel, t.monitoringPointName(), kRequiredMark);
            projects::setFormLabel(systemLabel, t.coordinateSystem());
            projects::setFormLabel(m_deviceRow->label(), t.boundDevice());
            projects::setFormLabel(m_targetRow->label(), t.monitoringTarget());
            m_name->setPlaceholderText(t.enterMonitoringPointName());
            metricsTitle->setText(t.monitoringMetrics());
            thresholdTitle->setText(t.alarmThresholdSettings());
            m_save->setText(editing() ? t.saveAction() : t.addAction());
            render();
        });

    if (m_point) {
        m_name->setText(m_point->label);
    }
    QCoro::Task<> devices = m_calls.run([&] { return loadDevices(); });
    Q_UNUSED(devices);
    if (m_point) {
        QCoro::Task<> edit = m_calls.run([&] { return loadEditData(); });
        Q_UNUSED(edit);
    }
}

SaveMonitoringPointPage::~SaveMonitoringPointPage()
{
    m_thresholds->dispose();
}

QString SaveMonitoringPointPage::markerHeading() const
{
    return m_heading->text();
}

QCheckBox* SaveMonitoringPointPage::metricBox(const QString& code) const
{
    for (QCheckBox* box : m_boxes) {
        if (box->text() == code) {
            return box;
        }
    }
    return nullptr;
}

std::vector<ThresholdMetric> SaveMonitoringPointPage::selectedDeviceMetrics() const
{
    if (!m_device) {
        return {};
    }
    const auto found = m_metrics.byDeviceType.find(m_device->type);
    return found == m_metrics.byDeviceType.end() ? std::vector<ThresholdMetric> {} : found->second;
}

QStringList SaveMonitoringPointPage::orderedSelectedMetrics() const
{
    return orderedMetricCodes(selectedDeviceMetrics(), m_selected);
}

bool SaveMonitoringPointPage::selectedIsCamera() const
{
    return m_device && isCameraDevice(m_device->type);
}

QCoro::Task<> SaveMonitoringPointPage::loadDevices()
{
    QPointer<SaveMonitoringPointPage> self(this);
    ProjectsEnvPtr env = m_env;
    m_devicesLoading = true;
    render();
    QCoro::Task<std::vector<DeviceChoice>> loading
        = loadDeviceChoices(env->context->login->client(), m_project.id, typesOf(m_metrics));
    std::vector<DeviceChoice> choices = co_await std::move(loading);
    if (!self) {
        co_return;
    }
    m_choices = std::move(choices);
    m_devicesLoading = false;
    render();
    emit devicesLoaded();
}

QCoro::Task<> SaveMonitoringPointPage::loadEditData()
{
    QPointer<SaveMonitoringPointPage> self(this);
    ProjectsEnvPtr env = m_env;
    const AssetId pointId = m_point->id;
    std::optional<QString> failure;
    try {
        QCoro::Task<PointEditData> reading
            = loadPointEditData(env->context->login->client(), pointId, m_thresholds->attributeKeys());
        PointEditData data = co_await std::move(reading);
        if (!self) {
            co_return;
        }
        if (data.marker) {
            m_picker->setPosition(MarkPosition {data.marker->first, data.marker->second});
        }
        m_targetId = data.targetId;
        setCoordinateSystem(data.coordinateSystem);
        m_thresholds->applyAttributeEntries(data.entries);
        m_previousDeviceId = data.previousDeviceId;
        if (data.device) {
            const Device device = *data.device;
            QCoro::Task<QString> labelling = loadDeviceLabel(env->context->login->client(), deviceIdOf(device));
            const QString label = co_await std::move(labelling);
            if (!self) {
                co_return;
            }
            m_device = device;
            m_deviceLabel = label;
            for (const ThresholdMetric& metric : selectedDeviceMetrics()) {
                if (data.bindingFields.contains(metric.code)) {
                    m_selected.insert(metric.code);
                }
            }
            rebuildMetricBoxes();
            if (!selectedIsCamera()) {
                m_targetId.reset();
                m_targets.clear();
                m_targetsLoading = false;
            } else {
                m_targetsLoading = true;
                render();
                const QString deviceId = deviceIdOf(device);
                QCoro::Task<std::vector<Target>> fetching
                    = fetchDeviceTargets(env->context->login->client(), deviceId, device.name);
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
                        m_targetId = match == m_targets.end() ? std::nullopt : std::optional<QString>(wanted);
                    }
                }
            }
        }
    } catch (...) {
        failure = platformErrorText(std::current_exception());
    }
    if (failure) {
        debugLog(QStringLiteral("加载监测点数据失败(pointId=") + pointId.id() + QStringLiteral("): ") + *failure);
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        KitToast::show(this, AppL10n::current().failedToLoadDataError(*failure), KitToast::Kind::failure);
    }
    render();
    emit editLoaded();
}

void SaveMonitoringPointPage::setCoordinateSystem(const QString& system)
{
    m_coordinateSystem = system == kGlobal ? kGlobal : kLocal;
    (m_coordinateSystem == kGlobal ? m_global : m_local)->setChecked(true);
}

void SaveMonitoringPointPage::rebuildMetricBoxes()
{
    for (QCheckBox* box : m_boxes) {
        delete box;
    }
    m_boxes.clear();
    const std::vector<ThresholdMetric> metrics = selectedDeviceMetrics();
    for (const ThresholdMetric& metric : metrics) {
        auto* box = new QCheckBox(metric.code, m_metricBoxes);
        box->setChecked(m_selected.count(metric.code) > 0);
        const QString code = metric.code;
        connect(box, &QCheckBox::toggled, this, [this, code](bool on) {
            if (on) {
                m_selected.insert(code);
            } else {
                m_selected.erase(code);
            }
        });
        m_metricLayout->addWidget(box);
        m_boxes.push_back(box);
    }
    m_table->setMetrics(metrics);
}

void SaveMonitoringPointPage::render()
{
    const AppL10n& t = AppL10n::current();
    m_heading->setText(markerMapHeading(m_picker->position()));
    if (m_device) {
        const QString shown = m_deviceLabel.isEmpty() ? m_device->name.trimmed() : m_deviceLabel;
        m_deviceRow->setValue(shown, false);
    } else {
        m_deviceRow->setValue(m_devicesLoading ? t.loadingDots() : t.pleaseSelect(), true);
    }
    m_deviceSection->setVisible(m_device.has_value());
    m_targetSection->setVisible(selectedIsCamera());
    const QString target = m_targetId ? m_targetId->trimmed() : QString();
    if (!target.isEmpty()) {
        m_targetRow->setValue(target, false);
    } else {
        m_targetRow->setValue(m_targetsLoading ? t.loadingDots() : t.pleaseSelect(), true);
    }
    m_thresholdCard->setVisible(!selectedDeviceMetrics().empty());
    m_save->setEnabled(!m_saving);
}

void SaveMonitoringPointPage::openDevicePicker()
{
    const AppL10n& t = AppL10n::current();
    if (m_devicesLoading) {
        KitToast::show(this, t.deviceListLoading());
        return;
    }
    if (m_choices.empty()) {
        KitToast::show(this, t.noDevicesInProject());
        return;
    }
    QStringList names;
    int current = 0;
    for (std::size_t i = 0; i < m_choices.size(); ++i) {
        names << m_choices[i].displayName;
        if (m_device && deviceIdOf(m_choices[i].device) == deviceIdOf(*m_device)) {
            current = static_cast<int>(i);
        }
    }
    projects::pickRow(this, t.selectDevice(), names, current, &SaveMonitoringPointPage::chooseDevice);
}

void SaveMonitoringPointPage::chooseDevice(int index)
{
    if (index < 0 || index >= static_cast<int>(m_choices.size())) {
        return;
    }
    const DeviceChoice& choice = m_choices[static_cast<std::size_t>(index)];
    if (m_device && deviceIdOf(*m_device) == deviceIdOf(choice.device)) {
        return; // the same device keeps its metrics and target
    }
    m_device = choice.device;
    m_deviceLabel = choice.label;
    m_targetId.reset();
    m_targets.clear();
    m_targetsLoading = selectedIsCamera();
    m_selected.clear();
    rebuildMetricBoxes();
    render();
    if (m_targetsLoading) {
        QCoro::Task<> targets = m_calls.run([&] { return loadTargets(deviceIdOf(choice.device), choice.device.name); });
        Q_UNUSED(targets);
    }
}

QCoro::Task<> SaveMonitoringPointPage::loadTargets(QString deviceId, QString deviceName)
{
    QPointer<SaveMonitoringPointPage> self(this);
    ProjectsEnvPtr env = m_env;
    QCoro::Task<std::vector<Target>> fetching = fetchDeviceTargets(env->context->login->client(), deviceId, deviceName);
    std::vector<Target> targets = co_await std::move(fetching);
    if (!self || !m_device || deviceIdOf(*m_device) != deviceId) {
        co_return; // another device was chosen meanwhile
    }
    m_targets = std::move(targets);
    m_targetsLoading = false;
    render();
}

void SaveMonitoringPointPage::openTargetPicker()
{
    const AppL10n& t = AppL10n::current();
    if (!m_device) {
        KitToast::show(this, t.selectDeviceFirst());
        return;
    }
    if (!selectedIsCamera()) {
        return;
    }
    if (m_targetsLoading) {
        KitToast::show(this, t.targetListLoading());
        return;
    }
    QStringList ids;
    int current = 0;
    const QString held = m_targetId ? m_targetId->trimmed() : QString();
    for (const Target& target : m_targets) {
        const QString id = target.targetId.trimmed();
        if (id.isEmpty()) {
            continue;
        }
        if (!held.isEmpty() && id == held) {
            current = static_cast<int>(ids.size());
        }
        ids << id;
    }
    if (ids.isEmpty()) {
        KitToast::show(this, t.noTargetsForDevice());
        return;
    }
    projects::pickRow(this, t.selectTarget(), ids, current, &SaveMonitoringPointPage::chooseTarget);
}

void SaveMonitoringPointPage::chooseTarget(int index)
{
    QStringList ids;
    for (const Target& target : m_targets) {
        if (!target.targetId.trimmed().isEmpty()) {
            ids << target.targetId.trimmed();
        }
    }
    if (index < 0 || index >= ids.size()) {
        return;
    }
    m_targetId = ids.at(index);
    render();
}

void SaveMonitoringPointPage::save()
{
    if (m_saving) {
        return;
    }
    const AppL10n& t = AppL10n::current();
    PointSaveForm form;
    form.name = m_name->text().trimmed();
    const MarkPosition at = m_picker->position();
    form.markerX = at.x;
    form.markerY = at.y;
    form.deviceSelected = m_device.has_value();
    if (m_device) {
        form.deviceId = deviceIdOf(*m_device);
        form.deviceType = m_device->type;
        form.deviceName = m_device->name;
        form.deviceLabel = m_deviceLabel;
        form.qdx = selectedIsCamera();
    }
    if (form.qdx && m_targetId && !m_targetId->trimmed().isEmpty()) {
        form.targetId = m_targetId->trimmed();
    }
    form.metrics = orderedSelectedMetrics();
    form.coordinateSystem = m_coordinateSystem;
    if (const std::optional<PointFormProblem> problem = checkPointForm(form)) {
        const QString text = *problem == PointFormProblem::noName ? t.enterMonitoringPointName()
            : *problem == PointFormProblem::noDevice              ? t.selectBoundDevice()
            : *problem == PointFormProblem::noMetrics             ? t.selectOneMetric()
                                                                  : t.selectMonitoringTarget();
        KitToast::show(this, text);
        return;
    }
    const ThresholdValidationResult check = m_thresholds->validate(selectedDeviceMetrics(), t);
    if (!check.valid) {
        KitToast::show(this, check.message.value_or(t.invalidThresholdSettings()));
        return;
    }
    form.changedThresholds = m_thresholds->changedAttributes();
    QCoro::Task<> saving = m_calls.run([&] { return runSave(std::move(form)); });
    Q_UNUSED(saving);
}

QCoro::Task<> SaveMonitoringPointPage::runSave(PointSaveForm form)
{
    QPointer<SaveMonitoringPointPage> self(this);
    ProjectsEnvPtr env = m_env;
    if (!m_saver) {
        m_saver = std::make_shared<PointSaver>(env->context->login->client(), m_project.id,
            m_point ? std::optional<AssetId>(m_point->id) : std::nullopt, m_previousDeviceId);
    }
    std::shared_ptr<PointSaver> saver = m_saver;
    const bool adding = !m_point.has_value();
    m_saving = true;
    render();
    std::optional<QString> failure;
    try {
        if (form.deviceLabel.isEmpty() && !form.deviceId.trimmed().isEmpty()) {
            QCoro::Task<QString> labelling = loadDeviceLabel(env->context->login->client(), form.deviceId.trimmed());
            form.deviceLabel = co_await std::move(labelling);
        }
        QCoro::Task<PointSaver::Outcome> saving = saver->save(form);
        const PointSaver::Outcome outcome = co_await std::move(saving);
        if (outcome == PointSaver::Outcome::refused) {
            failure = AppL10n::current().platformRefusedChange();
        }
    } catch (...) {
        failure = platformErrorText(std::current_exception());
    }
    if (failure) {
        debugLog((adding ? QStringLiteral("创建") : QStringLiteral("更新")) + QStringLiteral("监测点失败(projectId=")
            + m_project.id.id() + QStringLiteral(", pointId=") + (m_point ? m_point->id.id() : QStringLiteral("null"))
            + QStringLiteral(", deviceType=") + form.deviceType + QStringLiteral(", device=") + form.deviceName
            + QStringLiteral(", target=") + form.targetId.value_or(QString()) + QStringLiteral(", metrics=")
            + QString::number(form.metrics.size()) + QStringLiteral("): ") + *failure);
    }
    if (!self) {
        co_return;
    }
    m_saving = false;
    render();
    emit saveFinished();
    const AppL10n& t = AppL10n::current();
    if (failure) {
        KitToast::show(
            this, adding ? t.createPointFailed(*failure) : t.updatePointFailed(*failure), KitToast::Kind::failure);
        co_return;
    }
    KitToast::show(this, adding ? t.pointCreated() : t.pointUpdated(), KitToast::Kind::success);
    if (m_onSaved) {
        m_onSaved();
    }
    env->context->back();
}
