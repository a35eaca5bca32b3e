/*
 * Builds the form that adds or edits a monitoring point and keeps it in step with a
 * SavePointController. The controller holds the device, target, metrics, coordinate system and
 * thresholds; the page keeps only the typed name and the marker, and hands both over in save().
 * Clicks call the controller, and its signals come back to render(), to rebuildMetricBoxes() or to
 * toasts. The constructor connects those signals and binds the texts before it starts the first
 * load, so that no result arrives unheard. Loads and saves run as coroutines through m_calls.
 */
#include "ui/projects/save_point_page.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "app/pages/page_parts.h"
#include "app/threshold/threshold_setting.h"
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
#include "ui/projects/device_bind_page.h"
#include "ui/projects/projects_widgets.h"

#include <nlohmann/json.hpp>

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

using brenmor_client::AssetId;
using brenmor_client::Device;
using brenmor_client::MonitoringPoint;
using brenmor_client::ProjectInfo;

namespace {

// Shared by the plain form labels and the selector rows, so that their values start in one column.
constexpr int kLabelWidth = 120;
const QString kRequiredMark = QStringLiteral(" ※");
// These two strings are both the captions of the radio buttons and the values given to and
// compared with the controller. They stay untranslated for that reason: a translated caption would
// change the stored value.
const QString kLocal = QStringLiteral("Local");
const QString kGlobal = QStringLiteral("Global");

// A device without an id gives an empty string, so two such devices count as the same one when
// openDevicePicker() looks for the current row.
QString deviceIdOf(const Device& device)
{
    return device.id ? device.id->id() : QString();
}

// Reads the metric dictionary once, while the page is being constructed; the controller works with
// that result from then on. Without a "monitoring-metric" entry, enabledMetrics() is given an
// empty list.
EnabledMetrics dictionaryMetrics(const ProjectsEnv& env)
{
    const auto& dictionaries = env.context->login->dictionaries();
    std::vector<brenmor_client::SysDictOption> options;
    if (const auto found = dictionaries.find(QStringLiteral("monitoring-metric")); found != dictionaries.end()) {
        options.assign(found->second.begin(), found->second.end());
    }
    return enabledMetrics(options);
}

} // namespace

// The controller's arguments are read from m_env, m_project and m_point, not from the parameters,
// which have been moved from by then. The picker, name field and save button are created here
// without a parent and placed in the layout further down.
SaveMonitoringPointPage::SaveMonitoringPointPage(ProjectsEnvPtr env, ProjectInfo project,
    std::optional<MonitoringPoint> point, std::function<void()> onSaved, QWidget* parent)
    : QWidget(parent)
    , m_env(std::move(env))
    , m_project(std::move(project))
    , m_point(std::move(point))
    , m_onSaved(std::move(onSaved))
    , m_controller(m_env->context->login->client(), m_project.id,
          m_point ? std::optional<AssetId>(m_point->id) : std::nullopt, dictionaryMetrics(*m_env))
    , m_picker(new MarkerPickerView())
    , m_name(new QLineEdit())
    , m_save(new KitButton(KitButton::Kind::primary))
{
    const pageparts::Scaffold s = pageparts::makeScaffold(this, true);
    const KitStyle& style = KitResources::style();
    auto* scroll = kitScrollArea(nullptr, this);
    auto* body = new QWidget();
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(12);

    // Takes the address of m_heading to fill it in. render() and markerHeading() use that label
    // without a null check, so the card has to exist before the first render().
    column->addWidget(markerMapCard(*m_env, m_project, m_picker, &m_heading, body));

    // Name, coordinate system, device, target and metrics.
    auto* infoCard = new projects::Card(body, 12, 10);
    infoCard->body()->setSpacing(0);
    auto* infoHeader = new QHBoxLayout();
    // The title and caption labels stay local variables because only the localizer callback at the
    // end needs them; the widget tree owns them.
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
    // The group makes the two buttons exclusive: checking one unchecks the other, so one switch
    // emits `toggled` from both.
    auto* systems = new QButtonGroup(systemRow);
    systems->addButton(m_local);
    systems->addButton(m_global);
    // Checked before the `toggled` handlers are connected, so this initial state is not sent to
    // the controller as a choice.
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
    // Nested in the device section, so the target row shows only when a device is selected and
    // that device is a camera.
    m_targetSection = new QWidget(m_deviceSection);
    auto* targetLayout = new QVBoxLayout(m_targetSection);
    targetLayout->setContentsMargins(0, 0, 0, 0);
    targetLayout->setSpacing(0);
    m_targetRow = new projects::SelectorRow(kLabelWidth, m_targetSection);
    m_targetRow->setObjectName(QStringLiteral("targetRow"));
    targetLayout->addWidget(m_targetRow);
    // The divider belongs to the target section so that it disappears together with the row.
    targetLayout->addWidget(new KitDivider(Qt::Horizontal, m_targetSection));
    deviceLayout->addWidget(m_targetSection);
    QLabel* metricsTitle = projects::textLabel(QString(), 14, true, style.text, m_deviceSection);
    metricsTitle->setContentsMargins(0, 8, 0, 4);
    deviceLayout->addWidget(metricsTitle);
    // Stays empty until the controller reports metrics; rebuildMetricBoxes() fills it.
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
    // The table works on the controller's own threshold state, so save() has nothing to collect
    // from it. Its metrics come later, through setMetrics() in rebuildMetricBoxes().
    m_table = new ThresholdSetting(m_controller.thresholds(), {}, thresholdCard);
    thresholdCard->body()->addWidget(m_table);
    column->addWidget(thresholdCard);
    column->addStretch();
    scroll->setWidget(body);
    // The stretch gives the scroll area the spare height; the save button sits outside it and
    // stays in view while the form scrolls.
    s.body->addWidget(scroll, 1);

    auto* bottom = new QWidget(this);
    auto* bottomRow = new QHBoxLayout(bottom);
    bottomRow->setContentsMargins(12, 8, 12, 12);
    m_save->setParent(bottom);
    m_save->setObjectName(QStringLiteral("savePoint"));
    m_save->setMinimumHeight(40);
    bottomRow->addWidget(m_save);
    s.body->addWidget(bottom);

    // Moving the marker only refreshes the heading. The position is not copied to the controller
    // until save().
    connect(m_picker, &MarkerPickerView::positionChanged, this, [this] { render(); });
    connect(m_deviceRow, &projects::SelectorRow::clicked, this, &SaveMonitoringPointPage::openDevicePicker);
    connect(m_targetRow, &projects::SelectorRow::clicked, this, &SaveMonitoringPointPage::openTargetPicker);
    // Only the button that became checked reports. On a switch to Global, this handler gets
    // `false` and does nothing, while the one below gets `true` and sets the system.
    connect(m_local, &QRadioButton::toggled, this, [this](bool on) {
        if (on) {
            m_controller.setCoordinateSystem(kLocal);
        }
    });
    connect(m_global, &QRadioButton::toggled, this, [this](bool on) {
        if (on) {
            m_controller.setCoordinateSystem(kGlobal);
        }
    });
    connect(m_save, &QPushButton::clicked, this, &SaveMonitoringPointPage::save);
    connect(&m_controller, &SavePointController::changed, this, [this] { render(); });
    // Kept apart from `changed` because rebuilding deletes the check boxes. Ticking a box calls
    // the controller from inside that box's own signal, and a rebuild on every change could delete
    // the box while it is still emitting.
    connect(&m_controller, &SavePointController::metricsChanged, this, [this] { rebuildMetricBoxes(); });
    // A value other than "Global" checks Local. Checking a button calls setCoordinateSystem()
    // again through `toggled`, but setChecked() on a button that is already checked emits nothing,
    // so the round ends there.
    connect(&m_controller, &SavePointController::coordinateSystemChanged, this,
        [this] { (m_controller.coordinateSystem() == kGlobal ? m_global : m_local)->setChecked(true); });
    connect(&m_controller, &SavePointController::markerLoaded, this,
        [this](MarkPosition at) { m_picker->setPosition(at); });
    connect(&m_controller, &SavePointController::devicesLoaded, this, &SaveMonitoringPointPage::devicesLoaded);
    // A failed load shows a toast but leaves the page open, and `editLoaded` is emitted either
    // way.
    connect(&m_controller, &SavePointController::editLoaded, this, [this](const std::optional<QString>& failure) {
        if (failure) {
            KitToast::show(this, AppL10n::current().failedToLoadDataError(*failure), KitToast::Kind::failure);
        }
        render();
        emit editLoaded();
    });
    connect(&m_controller, &SavePointController::invalid, this,
        [this](const QString& text) { KitToast::show(this, text); });
    // render() comes first so that the save button follows the ended save. `saveFinished` is
    // emitted for failures too. A failure then returns early, which keeps the page and its input
    // for another try; only a success goes on to m_onSaved and back().
    connect(&m_controller, &SavePointController::saveEnded, this, [this](const std::optional<QString>& failure) {
        render();
        emit saveFinished();
        const AppL10n& t = AppL10n::current();
        const bool adding = m_controller.adding();
        if (failure) {
            KitToast::show(
                this, adding ? t.createPointFailed(*failure) : t.updatePointFailed(*failure), KitToast::Kind::failure);
            return;
        }
        KitToast::show(this, adding ? t.pointCreated() : t.pointUpdated(), KitToast::Kind::success);
        // Calling an empty std::function throws, so a caller that passed none is skipped.
        if (m_onSaved) {
            m_onSaved();
        }
        m_env->context->back();
    });
    // The labels are captured as pointer copies, since the constructor's local variables are gone
    // when the callback runs later. It ends with render() because the placeholders of the selector
    // rows are translated there.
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

    // The name comes from the point passed in, so it is there before loadEditData() answers and
    // stays if that load fails.
    if (m_point) {
        m_name->setText(m_point->label);
    }
    // Destroying the local task does not stop a QCoro coroutine; the outcome arrives through the
    // controller's signals. This load and the one for the edit data are started one after the
    // other, and the constructor waits for neither.
    QCoro::Task<> devices = m_calls.run([&] { return m_controller.loadDevices(); });
    Q_UNUSED(devices);
    if (m_point) {
        QCoro::Task<> edit = m_calls.run([&] { return m_controller.loadEditData(); });
        Q_UNUSED(edit);
    }
}

// The destructor's body runs before the members are destroyed and before QWidget deletes the
// children, so dispose() is called while the controller and the table that shares its thresholds
// both still exist.
SaveMonitoringPointPage::~SaveMonitoringPointPage()
{
    m_controller.thresholds()->dispose();
}

QString SaveMonitoringPointPage::markerHeading() const
{
    return m_heading->text();
}

// Matches on the box's caption, which rebuildMetricBoxes() sets to the metric's code. Gives
// nullptr when the current device has no such metric.
QCheckBox* SaveMonitoringPointPage::metricBox(const QString& code) const
{
    for (QCheckBox* box : m_boxes) {
        if (box->text() == code) {
            return box;
        }
    }
    return nullptr;
}

// Goes through the controller rather than the radio buttons; they follow from
// `coordinateSystemChanged`.
void SaveMonitoringPointPage::setCoordinateSystem(const QString& system)
{
    m_controller.setCoordinateSystem(system);
}

// Replaces all boxes with one for each metric of the current device, in the controller's order.
// Deleting a widget also takes it out of its layout, so m_metricLayout needs no clearing of its
// own.
void SaveMonitoringPointPage::rebuildMetricBoxes()
{
    for (QCheckBox* box : m_boxes) {
        delete box;
    }
    m_boxes.clear();
    const std::vector<ThresholdMetric> metrics = m_controller.deviceMetrics();
    for (const ThresholdMetric& metric : metrics) {
        auto* box = new QCheckBox(metric.code, m_metricBoxes);
        // Set before the connection below, so restoring the selection is not reported back as a
        // user's tick.
        box->setChecked(m_controller.selectedMetrics().count(metric.code) > 0);
        // `metric` refers into a local vector, while the handler lives as long as the box, so the
        // handler needs its own copy of the code.
        const QString code = metric.code;
        connect(box, &QCheckBox::toggled, this, [this, code](bool on) { m_controller.setMetricSelected(code, on); });
        m_metricLayout->addWidget(box);
        m_boxes.push_back(box);
    }
    // The table is given all the device's metrics, whether ticked or not.
    m_table->setMetrics(metrics);
}

// Copies the state of the controller and the picker into the widgets and can be run at any time
// once they exist. It leaves the name field alone, so a refresh does not disturb typing, and does
// not touch the metric boxes.
void SaveMonitoringPointPage::render()
{
    const AppL10n& t = AppL10n::current();
    m_heading->setText(markerMapHeading(m_picker->position()));
    const std::optional<Device>& device = m_controller.device();
    if (device) {
        const QString& label = m_controller.deviceLabel();
        // A device without a label of its own is shown by its trimmed name.
        const QString shown = label.isEmpty() ? device->name.trimmed() : label;
        m_deviceRow->setValue(shown, false);
    } else {
        m_deviceRow->setValue(m_controller.devicesLoading() ? t.loadingDots() : t.pleaseSelect(), true);
    }
    m_deviceSection->setVisible(device.has_value());
    m_targetSection->setVisible(m_controller.selectedIsCamera());
    const std::optional<QString>& targetId = m_controller.targetId();
    // An id made only of spaces counts as no target. For example, " T1 " is shown as "T1", while "
    // " gives the grey placeholder.
    const QString target = targetId ? targetId->trimmed() : QString();
    if (!target.isEmpty()) {
        m_targetRow->setValue(target, false);
    } else {
        m_targetRow->setValue(m_controller.targetsLoading() ? t.loadingDots() : t.pleaseSelect(), true);
    }
    m_thresholdCard->setVisible(!m_controller.deviceMetrics().empty());
    m_save->setEnabled(!m_controller.saving());
}

// Loading is checked before emptiness, as a list still on its way would otherwise be reported as a
// project without devices.
void SaveMonitoringPointPage::openDevicePicker()
{
    const AppL10n& t = AppL10n::current();
    if (m_controller.devicesLoading()) {
        KitToast::show(this, t.deviceListLoading());
        return;
    }
    const std::vector<DeviceChoice>& choices = m_controller.deviceChoices();
    if (choices.empty()) {
        KitToast::show(this, t.noDevicesInProject());
        return;
    }
    const std::optional<Device>& device = m_controller.device();
    QStringList names;
    // Row 0 is the current one when no device is selected or the selected one is not listed. With
    // choices A, B and C and C selected, the loop ends with 2. Ids are compared, not names, as
    // names may repeat.
    int current = 0;
    for (std::size_t i = 0; i < choices.size(); ++i) {
        names << choices[i].displayName;
        if (device && deviceIdOf(choices[i].device) == deviceIdOf(*device)) {
            current = static_cast<int>(i);
        }
    }
    // The names were added in the order of deviceChoices(), so the picked row is an index into
    // that list. A choice made after the page is gone is dropped by pickRow().
    projects::pickRow(this, t.selectDevice(), names, current, &SaveMonitoringPointPage::chooseDevice);
}

void SaveMonitoringPointPage::chooseDevice(int index)
{
    QCoro::Task<> choosing = m_calls.run([&] { return m_controller.chooseDevice(index); });
    Q_UNUSED(choosing);
}

void SaveMonitoringPointPage::openTargetPicker()
{
    const AppL10n& t = AppL10n::current();
    if (!m_controller.device()) {
        KitToast::show(this, t.selectDeviceFirst());
        return;
    }
    // No toast here: the target row is hidden for other devices, so this is reached only by a
    // direct call.
    if (!m_controller.selectedIsCamera()) {
        return;
    }
    if (m_controller.targetsLoading()) {
        KitToast::show(this, t.targetListLoading());
        return;
    }
    const QStringList ids = m_controller.targetIds();
    const std::optional<QString>& targetId = m_controller.targetId();
    const QString held = targetId ? targetId->trimmed() : QString();
    // lastIndexOf() gives -1 for an id that is not listed, and max() turns that into row 0. With
    // ids "a", "b", "b" and "b" held, the last one, row 2, is current. An empty list also gives 0,
    // and the check below then returns before it is used.
    const int current = held.isEmpty() ? 0 : std::max(0, static_cast<int>(ids.lastIndexOf(held)));
    if (ids.isEmpty()) {
        KitToast::show(this, t.noTargetsForDevice());
        return;
    }
    projects::pickRow(this, t.selectTarget(), ids, current, &SaveMonitoringPointPage::chooseTarget);
}

void SaveMonitoringPointPage::chooseTarget(int index)
{
    m_controller.chooseTarget(index);
}

// The name and the marker are read when the save starts. Input that the controller turns down
// comes back through `invalid` as a toast, and the page stays as it is.
void SaveMonitoringPointPage::save()
{
    QCoro::Task<> saving = m_calls.run([&] { return m_controller.save(m_name->text(), m_picker->position()); });
    Q_UNUSED(saving);
}
