/*
 * Shows the details of one mark on a floor plan, either a monitoring point or a device, and offers
 * the actions that fit it. The constructor builds the rows and buttons for the kind held in the
 * mark's variant, and for a point it also starts loading the latest values, which renderValues()
 * redraws on each signal from the controller. Deleting and unbinding share one path, runChange():
 * ask, call, close the sheet, tell the user, reload. The flag m_busy keeps these actions and
 * opening a device from overlapping. Because the card can disappear during any wait, the
 * coroutines test a guarded pointer before using members again.
 */
#include "ui/projects/mark_info_card.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "core/log.h"
#include "core/path_component.h"
#include "kit/flow_layout.h"
#include "kit/kit_bottom_sheet.h"
#include "kit/kit_button.h"
#include "kit/kit_colors.h"
#include "kit/kit_confirm.h"
#include "kit/kit_layout.h"
#include "kit/kit_resources.h"
#include "kit/kit_scroll.h"
#include "kit/kit_toast.h"
#include "platform/tb_client_service.h"
#include "platform/thingsboard_client.h"
#include "ui/projects/point_detail_page.h"
#include "ui/projects/projects_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace brenmor_client;

namespace {

QString statusLabel(WyDeviceStatus status)
{
    const AppL10n& t = AppL10n::current();
    switch (status) {
    case WyDeviceStatus::idle:
        return t.statusIdle();
    case WyDeviceStatus::initializing:
        return t.statusInitializing();
    case WyDeviceStatus::measuring:
        return t.statusMeasuring();
    case WyDeviceStatus::testing:
        return t.statusTesting();
    case WyDeviceStatus::accuracyCalibration:
        return t.statusAccuracyCalibrating();
    }
    // Reached only by a value outside the enumerators, which is then shown as idle.
    return t.statusIdle();
}

// A small filled dot.
class Dot : public QWidget {
public:
    Dot(const QColor& colour, QWidget* parent)
        : QWidget(parent)
        , m_colour(colour)
    {
        // A fixed size keeps the header layout from stretching the circle into an ellipse.
        setFixedSize(8, 8);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Without this the default pen would draw an outline around the dot.
        p.setPen(Qt::NoPen);
        p.setBrush(m_colour);
        p.drawEllipse(rect());
    }

private:
    QColor m_colour;
};

// The card's middle: asks for room for its rows and a few value tiles, and scrolls when
// a small window gives it less.
class MiddleScroll : public QScrollArea {
public:
    MiddleScroll(int preferredHeight, QWidget* parent)
        : QScrollArea(parent)
        , m_preferredHeight(preferredHeight)
    {
    }

    // The preferred height is a lower bound: with 230 preferred, a content hint of 180 gives 230
    // and one of 300 stays 300.
    QSize sizeHint() const override
    {
        const QSize hint = QScrollArea::sizeHint();
        return {hint.width(), std::max(hint.height(), m_preferredHeight)};
    }
    // The low minimum of 48 lets the layout shrink this area, and so scroll it, before it squeezes
    // the header or the buttons.
    QSize minimumSizeHint() const override { return {QScrollArea::minimumSizeHint().width(), 48}; }

private:
    int m_preferredHeight;
};

} // namespace

// The controller is built from m_project and m_mark, since the parameters have been moved from by
// then. Actions are passed on as callbacks, so the card itself knows nothing of the plan behind
// it.
MarkInfoCard::MarkInfoCard(
    ProjectsEnvPtr env, ProjectInfo project, PlanMark mark, QWidget* tab, Actions actions, QWidget* parent)
    : QWidget(parent)
    , m_env(std::move(env))
    , m_project(std::move(project))
    , m_mark(std::move(mark))
    , m_tab(tab)
    , m_actions(std::move(actions))
    , m_controller(m_env->context->login, m_project.id, m_mark.entity,
          {m_env->context->isDeviceSaved, m_env->context->saveDevice})
    , m_title(projects::textLabel(QString(), 17, true, KitResources::style().text, this))
    , m_rows(new QVBoxLayout())
{
    const AppL10n& t = AppL10n::current();
    const KitStyle& style = KitResources::style();
    // At most one of these two pointers is set. With neither, the card has an empty title, no rows
    // and only the close button.
    const auto* point = std::get_if<PointMarkInfo>(&m_mark.info);
    const auto* device = std::get_if<DeviceMarkInfo>(&m_mark.info);
    setMinimumWidth(320);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(10);

    auto* header = new QHBoxLayout();
    header->setSpacing(8);
    if (device) {
        const QColor online = device->active ? kitColor(KitColor::indicatorOk) : kitColor(KitColor::indicatorOff);
        header->addWidget(new Dot(online, this));
        header->addWidget(projects::textLabel(device->active ? t.online() : t.offline(), 13, false, online, this));
    }
    m_title->setText(point ? point->name : device ? device->displayName() : QString());
    m_title->setMinimumWidth(0);
    // Ignoring the text's own width lets a long name be cut off instead of widening the card; the
    // tooltip below carries the full name.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_title->setToolTip(m_title->text());
    header->addWidget(m_title, 1);
    QToolButton* close = projects::iconButton(projects::icons::close, style.secondaryText, 20, this);
    close->setObjectName(QStringLiteral("closeCard"));
    close->setToolTip(t.close());
    connect(close, &QToolButton::clicked, this, &MarkInfoCard::closeSheet);
    header->addWidget(close);
    column->addLayout(header);

    // The sheet keeps the card within 85 % of the window; in a small window the middle
    // gives way first.
    auto* scroll = new MiddleScroll(point ? 230 : 110, this);
    kitSetUpScrollArea(scroll);
    // Has no parent yet; the scroll area takes ownership in setWidget() below.
    auto* middle = new QWidget();
    auto* middleColumn = new QVBoxLayout(middle);
    middleColumn->setContentsMargins(0, 0, 0, 0);
    middleColumn->setSpacing(6);
    QLabel* section = nullptr;
    middleColumn->addWidget(kit::sectionTitle(&section, middle));
    m_rows->setSpacing(4);
    middleColumn->addLayout(m_rows);
    if (point) {
        section->setText(t.basicInfo());
        m_rows->addWidget(infoRow(t.boundDevice(), point->deviceName.value_or(QString())));
        // A blank target leaves its row out, whereas a missing device name still gets a row,
        // marked as not applicable.
        if (point->key && !point->key->trimmed().isEmpty()) {
            m_rows->addWidget(infoRow(t.monitoringTarget(), *point->key));
        }
        QLabel* dataSection = nullptr;
        middleColumn->addWidget(kit::sectionTitle(&dataSection, middle));
        dataSection->setText(t.monitoringData());
        // Created for points only; renderValues() and valueTexts() take its absence to mean that
        // the card shows no values.
        m_valuesBox = new QWidget(middle);
        new FlowLayout(m_valuesBox, 8, 8);
        middleColumn->addWidget(m_valuesBox);
    } else if (device) {
        section->setText(t.deviceInfo());
        m_rows->addWidget(infoRow(t.deviceType(), device->model));
        m_rows->addWidget(infoRow(t.deviceStatus(), statusLabel(device->status)));
    }
    // Takes up the spare height so that the rows stay together at the top.
    middleColumn->addStretch();
    scroll->setWidget(middle);
    column->addWidget(scroll, 1);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    if (point || device) {
        m_view = new KitButton(KitButton::Kind::primary, t.viewMonitoringData(), this);
        m_view->setObjectName(QStringLiteral("viewData"));
        buttons->addWidget(m_view, 1);
        connect(m_view, &QPushButton::clicked, this, &MarkInfoCard::viewData);
    }
    if (point) {
        m_edit = new KitButton(KitButton::Kind::light, t.editAction(), this);
        m_edit->setObjectName(QStringLiteral("editPoint"));
        m_delete = new KitButton(KitButton::Kind::danger, t.deleteAction(), this);
        m_delete->setObjectName(QStringLiteral("deletePoint"));
        buttons->addWidget(m_edit, 1);
        buttons->addWidget(m_delete);
        connect(m_edit, &QPushButton::clicked, this, &MarkInfoCard::edit);
        connect(m_delete, &QPushButton::clicked, this, &MarkInfoCard::remove);
    } else if (device) {
        m_unbind = new KitButton(KitButton::Kind::danger, t.unbind(), this);
        m_unbind->setObjectName(QStringLiteral("unbindDevice"));
        buttons->addWidget(m_unbind);
        connect(m_unbind, &QPushButton::clicked, this, &MarkInfoCard::remove);
    }
    column->addLayout(buttons);

    // Connected before the load below starts, so that its first signal is not missed.
    connect(&m_controller, &MarkInfoCardController::valuesLoading, this, [this] { renderValues(); });
    connect(&m_controller, &MarkInfoCardController::valuesLoaded, this, [this] {
        renderValues();
        emit valuesLoaded();
    });
    if (point) {
        // A QCoro task starts at once and runs on after its handle is destroyed, so the
        // constructor does not wait for the values.
        QCoro::Task<> loading = m_calls.run([&] { return m_controller.loadValues(); });
        Q_UNUSED(loading);
    }
}

// The sheet is given after construction; until then closeSheet() does nothing.
void MarkInfoCard::setSheet(KitBottomSheet* sheet)
{
    m_sheet = sheet;
}

// Returns a row without a parent, which the layout it is added to takes over. The same text is
// also recorded as "label: value" for infoRows(), so each call adds one entry there.
QWidget* MarkInfoCard::infoRow(const QString& label, const QString& value)
{
    const QString shown = value.isEmpty() ? AppL10n::current().notApplicable() : value;
    m_rowTexts << label + QStringLiteral(": ") + shown;
    auto* row = new QWidget();
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->addWidget(projects::textLabel(label, 14, false, KitResources::style().secondaryText, row));
    layout->addStretch();
    auto* valueLabel = projects::textLabel(shown, 14, false, KitResources::style().text, row);
    valueLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(valueLabel);
    return row;
}

QString MarkInfoCard::titleText() const
{
    return m_title->text();
}

QStringList MarkInfoCard::infoRows() const
{
    return m_rowTexts;
}

// Returns what the values box shows at the moment, which may be the loading or no-data note
// instead of values.
QStringList MarkInfoCard::valueTexts() const
{
    QStringList out;
    if (!m_valuesBox) {
        return out;
    }
    // The search has to be recursive, since the value labels sit inside tiles while the notes lie
    // directly in the box.
    for (QLabel* label : m_valuesBox->findChildren<QLabel*>(QStringLiteral("valueText"))) {
        // The label's own text may be HTML, so the readable form is kept in this property.
        out << label->property("plain").toString();
    }
    return out;
}

// Rebuilds the box from the controller's state on every call: a loading note, a no-data note, or
// one tile per key in the order of the keys.
void MarkInfoCard::renderValues()
{
    if (!m_valuesBox) {
        return;
    }
    auto* flow = static_cast<FlowLayout*>(m_valuesBox->layout());
    flow->clear();
    const AppL10n& t = AppL10n::current();
    const KitStyle& style = KitResources::style();
    const auto note = [&](const QString& text) {
        QLabel* label = projects::textLabel(text, 13, false, kitColor(KitColor::mutedText), m_valuesBox);
        label->setObjectName(QStringLiteral("valueText"));
        label->setProperty("plain", text);
        flow->addWidget(label);
    };
    // Tested first, so that values from an earlier load are not shown while a new one runs.
    if (m_controller.loadingValues()) {
        note(t.loading());
        return;
    }
    const PointLatestValues& values = m_controller.values();
    if (values.keys.isEmpty()) {
        note(t.noMonitoringData());
        return;
    }
    for (const QString& key : std::as_const(values.keys)) {
        auto it = values.values.find(key);
        // A key may be listed without a value; it still gets a tile, and latestValueText() decides
        // what stands in for the number.
        const std::optional<double> value = it == values.values.end() ? std::nullopt : it->second;
        auto* tile = new projects::Card(m_valuesBox, 8, 8);
        tile->body()->setSpacing(2);
        tile->body()->addWidget(projects::textLabel(key, 12, false, style.secondaryText, tile));
        const QString number = markrules::latestValueText(value);
        auto* valueLabel = projects::textLabel(QString(), 16, true, style.text, tile);
        valueLabel->setTextFormat(Qt::RichText);
        // The label is rich text so that the unit can be smaller than the number; the number is
        // escaped to keep it from being read as markup.
        valueLabel->setText(number.toHtmlEscaped() + QStringLiteral("<span style=\"font-size:12px; color:")
            + style.secondaryText.name() + QStringLiteral("; font-weight:normal\"> mm</span>"));
        valueLabel->setObjectName(QStringLiteral("valueText"));
        // For a key "X" and the number text "1.5" this reads "X: 1.5 mm".
        valueLabel->setProperty("plain", key + QStringLiteral(": ") + number + QStringLiteral(" mm"));
        tile->body()->addWidget(valueLabel);
        flow->addWidget(tile);
    }
}

void MarkInfoCard::closeSheet()
{
    if (m_sheet) {
        m_sheet->dismiss();
    }
}

// A point opens its detail page directly. A device must first be saved locally, which takes a
// request, so that branch runs as a coroutine and respects m_busy.
void MarkInfoCard::viewData()
{
    if (std::holds_alternative<PointMarkInfo>(m_mark.info)) {
        closeSheet();
        m_env->context->push(new PointDetailPage(m_env, m_project, {m_mark.entity.id()}));
        return;
    }
    if (!m_busy) {
        QCoro::Task<> opening = m_calls.run([&] { return runOpenDevice(); });
        Q_UNUSED(opening);
    }
}

void MarkInfoCard::edit()
{
    // The sheet goes first, so that whatever the edit action opens does not appear beneath it.
    closeSheet();
    if (m_actions.edit) {
        m_actions.edit();
    }
}

// Serves both the delete and the unbind button; the kind of mark decides which flow runs.
void MarkInfoCard::remove()
{
    if (m_busy) {
        return;
    }
    if (std::holds_alternative<PointMarkInfo>(m_mark.info)) {
        // The flow sets m_busy before its first wait, so a second click finds the flag already
        // set.
        QCoro::Task<> deleting = m_calls.run([&] { return runDelete(); });
        Q_UNUSED(deleting);
    } else if (std::holds_alternative<DeviceMarkInfo>(m_mark.info)) {
        QCoro::Task<> unbinding = m_calls.run([&] { return runUnbind(); });
        Q_UNUSED(unbinding);
    }
}

QCoro::Task<> MarkInfoCard::runOpenDevice()
{
    QPointer<MarkInfoCard> self(this);
    // A copy, still usable after the sheet has been closed.
    const DeviceMarkInfo device = std::get<DeviceMarkInfo>(m_mark.info);
    // The platform's "deviceId" becomes the device's local key and folder name.
    if (!isSafePathComponent(device.deviceId)) {
        // Only the first 64 characters are logged, so an overlong id cannot flood the log.
        debugLog(QStringLiteral("Refused device id from the platform: ") + device.deviceId.left(64));
        // Shown on the tab when it still exists, because a toast on the card would vanish with the
        // sheet.
        KitToast::show(m_tab ? m_tab.data() : this, AppL10n::current().unknownDeviceUuid(), KitToast::Kind::failure);
        co_return;
    }
    // Held locally because the last steps run after closeSheet(), when the card's members should
    // no longer be relied on.
    ProjectsEnvPtr env = m_env;
    // Set only after the id check, whose early return would otherwise leave the card blocked.
    m_busy = true;
    QCoro::Task<bool> saving = m_controller.saveDevice(device.deviceId, device.entityId);
    const bool saved = co_await std::move(saving);
    if (!self) {
        co_return;
    }
    m_busy = false;
    if (!saved) {
        KitToast::showFailure(m_tab ? m_tab.data() : this);
        co_return;
    }
    // Announced while the card is still open; closing the sheet comes after.
    emit actionFinished();
    closeSheet();
    // Set before the page opens, so that the entity id is already in place for it.
    env->context->setPlatformEntityId(device.entityId);
    env->context->openDevicePage(device.deviceId);
}

// Only describes the change; runChange() carries it out.
QCoro::Task<> MarkInfoCard::runDelete()
{
    const AppL10n& t = AppL10n::current();
    Change change;
    change.title = t.confirmDelete();
    change.text = t.deletePointText(m_title->text());
    change.confirmText = t.deleteAction();
    // Unbinding leaves this flag at its default, so the two questions can be presented
    // differently.
    change.danger = true;
    // Stored, not started: runChange() calls it only after the user has agreed and the card is
    // known to exist, which is what makes capturing this valid.
    change.call = [this] { return m_controller.deletePoint(); };
    change.succeeded = t.deletedSuccessfully();
    change.failed = t.failedLower();
    QCoro::Task<> changing = runChange(std::move(change));
    co_await std::move(changing);
}

// Differs from runDelete() only in its texts, the request it makes and the missing danger flag.
QCoro::Task<> MarkInfoCard::runUnbind()
{
    const AppL10n& t = AppL10n::current();
    Change change;
    change.title = t.confirmUnbind();
    change.text = t.unbindDeviceText(m_title->text());
    change.confirmText = t.confirm();
    change.call = [this] { return m_controller.unbindDevice(); };
    change.succeeded = t.unboundSuccessfully();
    change.failed = t.unbindFailed();
    QCoro::Task<> changing = runChange(std::move(change));
    co_await std::move(changing);
}

// The steps shared by delete and unbind. Declining ends it quietly, a failed request leaves the
// sheet open for another try, and a success closes the sheet before the reload.
QCoro::Task<> MarkInfoCard::runChange(Change change)
{
    QPointer<MarkInfoCard> self(this);
    // The question and the toasts belong to the tab, which stays when the sheet closes; without a
    // tab nothing is asked or changed.
    QPointer<QWidget> tab = m_tab;
    if (!tab) {
        co_return;
    }
    // Set while the question is still open, so that a second click cannot bring up another one.
    m_busy = true;
    QCoro::Task<bool> asking = kitConfirm(tab, change.title, change.text, change.confirmText, change.danger);
    const bool confirmed = co_await std::move(asking);
    if (!self) {
        co_return;
    }
    // Stays set for the request if the user agreed, and is released if not.
    m_busy = confirmed;
    if (!confirmed) {
        co_return;
    }
    // Copied before the request, because the reload is started after the sheet has been closed.
    Actions actions = m_actions;
    QCoro::Task<bool> calling = change.call();
    const bool changed = co_await std::move(calling);
    // Gone with the page or the card: nothing more to show.
    if (!self) {
        co_return;
    }
    if (!changed) {
        // Released only on failure; after a success the card is closing and accepts no further
        // action.
        m_busy = false;
        if (tab) {
            KitToast::show(tab, change.failed, KitToast::Kind::failure);
        }
        co_return;
    }
    // The change has been made on the platform by now; with the tab gone there is just nothing
    // left to update.
    if (!tab) {
        co_return;
    }
    closeSheet();
    KitToast::show(tab, change.succeeded, KitToast::Kind::success);
    // The reload callback is optional; without it the flow ends with the toast.
    if (actions.reload) {
        QCoro::Task<> reloading = actions.reload();
        co_await std::move(reloading);
    }
}
