/*
 * Lists the fusions of a device as cards and edits a single one on a second page. FusionManagePage
 * filters its controller's items by role and search text and builds the cards anew on each change;
 * edit pushes a FusionSavePage, waits until that page is destroyed and reloads if it saved.
 * FusionSavePage holds the pairs and the typed angles itself, while its controller holds devices,
 * targets and busy flags, and rebuild draws the form from both. The coroutines check a QPointer
 * after a wait before using the page again. registerFusionViews supplies the navigation functions
 * that both pages share.
 */
#include "ui/projects/fusion_pages.h"

#include "app/device_page/device_views.h"
#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "kit/flow_layout.h"
#include "kit/kit_button.h"
#include "kit/kit_confirm.h"
#include "kit/kit_option_picker.h"
#include "kit/kit_resources.h"
#include "kit/kit_scroll.h"
#include "kit/kit_styles.h"
#include "kit/kit_switch.h"
#include "kit/kit_toast.h"
#include "platform/tb_client_service.h"
#include "state/wy_device_bloc.h"
#include "ui/projects/projects_env.h"
#include "ui/projects/projects_widgets.h"

#include "core/async/waits.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int kMaxWidth = 760;

// A scrolling column at most kMaxWidth wide, centred; its layout is returned.
QVBoxLayout* centredColumn(QVBoxLayout* outer)
{
    auto* scroll = kitScrollArea(nullptr);
    auto* content = new QWidget();
    auto* centre = new QHBoxLayout(content);
    auto* column = new QWidget();
    // The limit sits on an inner widget, so the scroll area itself still fills the whole width.
    column->setMaximumWidth(kMaxWidth);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(12);
    centre->addWidget(column);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);
    return layout;
}

// Deletes the widgets that are direct items of the layout. A nested layout would be deleted
// without the widgets it places, so anything put in here has to be a widget, with rows wrapped in
// a holder.
void clearLayout(QVBoxLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Out of the tree now, deleted once the event that led here has finished.
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
}

QLabel* badge(const QString& text, const QColor& color)
{
    QLabel* label = projects::textLabel(text, 11, true, KitResources::style().surface);
    label->setAlignment(Qt::AlignCenter);
    label->setMinimumSize(20, 20);
    label->setContentsMargins(4, 0, 4, 0);
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The radius is half the minimum side of 20, so a short text sits in a circle and a longer one
    // in a pill.
    label->setStyleSheet(kitRoundedFillStyle(color, 10));
    return label;
}

QLabel* tag(const QString& text, const QColor& color)
{
    QLabel* label = projects::textLabel(text, 12, false, color);
    label->setStyleSheet(QStringLiteral("border:1px solid %1;border-radius:3px;padding:1px 6px;").arg(color.name()));
    return label;
}

// A device name on one line that gives way (cut at the edge) when the row is narrow.
QLabel* nameLabel(const QString& text, int pixelSize)
{
    QLabel* label = projects::textLabel(text, pixelSize, true, KitResources::style().text);
    // The text's own width is ignored in the layout, so a long name can't push its neighbours out
    // of the row. The tooltip still gives it in full.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setMinimumWidth(24);
    label->setToolTip(text);
    return label;
}

// A flat text button in the given colour.
QPushButton* linkButton(const QString& text, const QColor& color)
{
    auto* button = new QPushButton(text);
    button->setCursor(Qt::PointingHandCursor);
    button->setFlat(true);
    button->setStyleSheet(
        QStringLiteral("QPushButton{background:transparent;color:%1;border:none;padding:6px 12px;}").arg(color.name()));
    return button;
}

// A real without trailing zeros ("12.5", "0").
QString plainNumber(double value)
{
    // Fifteen significant digits hide binary rounding, so 0.1 + 0.2 reads 0.3. From 1e+15 on the
    // text turns to exponent form.
    return QString::number(value, 'g', 15);
}

// Shows the page and finishes once it is destroyed, giving what the flag holds by then. The flag
// is shared because the page that sets it is gone when it is read, and the links are a copy so
// that they last through the wait.
QCoro::Task<bool> pushForResult(FusionLinks links, QWidget* page, std::shared_ptr<bool> saved)
{
    // Taken before the push: if the page is already gone when push returns, there is nothing left
    // to wait for.
    QPointer<QWidget> guard(page);
    links.push(page);
    if (guard) {
        QCoro::Task<> closed = untilDestroyed(page);
        co_await std::move(closed);
    }
    co_return *saved;
}

QString problemText(const fusion::FormError& error)
{
    const AppL10n& t = AppL10n::current();
    switch (error.problem) {
    case fusion::FormProblem::noMaster:
        return t.fusionNeedMaster();
    case fusion::FormProblem::noSlave:
        return t.fusionNeedSlave();
    case fusion::FormProblem::sameDevices:
        return t.fusionSameDevices();
    case fusion::FormProblem::noPairs:
        return t.fusionNeedPair();
    case fusion::FormProblem::distanceNotPositive:
        return t.fusionDistanceInvalid();
    // The one text that names its pair, by the master's and the slave's target key.
    case fusion::FormProblem::noTriangle:
        return t.fusionNoTriangle(error.targetKey, error.peerTargetKey);
    case fusion::FormProblem::heightInvalid:
        return t.fusionHeightInvalid();
    case fusion::FormProblem::windowNotPositive:
        return t.fusionWindowInvalid();
    case fusion::FormProblem::angleNotNumber:
        return t.fusionAngleNotNumber();
    case fusion::FormProblem::angleOutOfRange:
        return t.fusionAngleOutOfRange();
    }
    // Reached only for a value outside the listed problems.
    return {};
}

} // namespace

// ---------------------------------------------------------------------------
// The list

FusionManagePage::FusionManagePage(FusionLinks links, QWidget* parent)
    : QWidget(parent)
    , m_links(std::move(links))
    , m_search(new QLineEdit())
    , m_add(new KitButton(KitButton::Kind::primary))
    , m_device(projects::textLabel(QString(), 15, true, KitResources::style().text))
    , m_asMaster(new KitButton(KitButton::Kind::primary))
    , m_asSlave(new KitButton(KitButton::Kind::text))
    , m_cards(new QVBoxLayout())
    , m_controller(m_links.platform, m_links.deviceId, m_links.readSavedDevice,
          [self = QPointer<FusionManagePage>(this)] { return self ? self->ownName() : QString(); })
{
    setObjectName(QStringLiteral("fusionManagePage"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* band = new QWidget();
    // A plain widget doesn't paint its background by itself, so the colour set below would not
    // show without this.
    band->setAutoFillBackground(true);
    QPalette palette = band->palette();
    palette.setColor(QPalette::Window, KitResources::style().surface);
    band->setPalette(palette);
    auto* bandRow = new QHBoxLayout(band);
    bandRow->setContentsMargins(12, 8, 12, 8);
    m_search->setClearButtonEnabled(true);
    bandRow->addWidget(m_search, 1);
    bandRow->addWidget(m_add);
    outer->addWidget(band);

    QVBoxLayout* column = centredColumn(outer);
    column->addWidget(m_device);
    auto* roles = new QHBoxLayout();
    roles->addWidget(m_asMaster, 1);
    roles->addWidget(m_asSlave, 1);
    column->addLayout(roles);
    column->addLayout(m_cards);
    column->addStretch(1);

    // Typing filters the items already loaded and sends no request.
    connect(m_search, &QLineEdit::textChanged, this, [this] { rebuild(); });
    connect(m_asMaster, &QPushButton::clicked, this, [this] { setRole(fusion::Role::master); });
    connect(m_asSlave, &QPushButton::clicked, this, [this] { setRole(fusion::Role::slave); });
    connect(m_add, &QPushButton::clicked, this, [this] {
        // Without data the editor opens for a new fusion.
        QCoro::Task<> adding = m_calls.run([&] { return edit(std::nullopt); });
        Q_UNUSED(adding);
    });
    connect(&m_controller, &FusionManageController::changed, this, [this] { rebuild(); });
    connect(&m_controller, &FusionManageController::calibrated, this, [this](bool sent) {
        if (sent) {
            KitToast::show(this, AppL10n::current().fusionCalibrationSent(), KitToast::Kind::success);
        } else {
            KitToast::show(this, AppL10n::current().fusionCalibrationNotSent(), KitToast::Kind::failure);
        }
    });
    connect(&m_controller, &FusionManageController::calibrationFailed, this, [this](const QString& error) {
        KitToast::show(this, AppL10n::current().fusionCalibrationFailed(error), KitToast::Kind::failure);
    });
    connect(&m_controller, &FusionManageController::removed, this,
        [this] { KitToast::show(this, AppL10n::current().fusionDeleted(), KitToast::Kind::success); });
    connect(&m_controller, &FusionManageController::removeFailed, this, [this](const QString& error) {
        KitToast::show(this, AppL10n::current().fusionDeleteFailed(error), KitToast::Kind::failure);
    });
    // The attributes are optional. Their changes renew just the heading, not the cards.
    if (m_links.attributes) {
        connect(m_links.attributes, &WyDeviceBloc::stateChanged, this,
            [this] { m_device->setText(QStringLiteral("▣ ") + ownName()); });
    }
    AppLocalizer::bind(this, [this] {
        const AppL10n& t = AppL10n::current();
        m_search->setPlaceholderText(t.fusionSearchHint());
        m_add->setText(t.fusionAdd());
        m_asMaster->setText(t.fusionAsMaster());
        m_asSlave->setText(t.fusionAsSlave());
        m_device->setText(QStringLiteral("▣ ") + ownName());
        // The cards hold translated texts as well, so they are built again.
        rebuild();
    });
    // Started after the signals are connected, so that the first result finds its handlers.
    QCoro::Task<> loading = m_calls.run([&] { return load(); });
    Q_UNUSED(loading);
}

// Falls back to the device id while the attributes are absent or hold an empty name. The
// controller gets this through a callback with a QPointer, which yields an empty text once the
// page is gone.
QString FusionManagePage::ownName() const
{
    if (m_links.attributes && m_links.attributes->state().deviceAttribute) {
        const QString name = m_links.attributes->state().deviceAttribute->deviceName;
        if (!name.isEmpty()) {
            return name;
        }
    }
    return m_links.deviceId;
}

// Hands on the controller's task without being a coroutine itself. The list is redrawn through the
// controller's changed signal, not from here.
QCoro::Task<> FusionManagePage::load()
{
    return m_controller.load();
}

void FusionManagePage::setRole(fusion::Role role)
{
    // Only the filter changes, so the loaded items are kept and no new request is sent.
    m_role = role;
    rebuild();
}

// Filters afresh from the controller's items at each call, so there is no second list to keep in
// step.
std::vector<FusionItem> FusionManagePage::shown() const
{
    return fusion::filterItems(m_controller.items(), m_controller.currentId(), m_role, m_search->text());
}

// Drops every card and builds new ones, so nothing may keep a pointer to a card beyond the next
// change or keystroke in the search field.
void FusionManagePage::rebuild()
{
    const bool master = m_role == fusion::Role::master;
    m_asMaster->setKind(master ? KitButton::Kind::primary : KitButton::Kind::text);
    m_asSlave->setKind(master ? KitButton::Kind::text : KitButton::Kind::primary);
    clearLayout(m_cards);
    const std::vector<FusionItem> items = shown();
    const AppL10n& t = AppL10n::current();
    const QColor muted = KitResources::style().secondaryText;
    if (items.empty()) {
        QLabel* none = projects::textLabel(t.fusionNoMatching(), 14, false, muted);
        none->setObjectName(QStringLiteral("fusionEmpty"));
        none->setAlignment(Qt::AlignCenter);
        m_cards->addWidget(none);
        // An empty list shows just this text, without the footer.
        return;
    }
    for (const FusionItem& item : items) {
        m_cards->addWidget(card(item));
    }
    QLabel* footer = projects::textLabel(t.fusionNoMore(), 12, false, muted);
    footer->setAlignment(Qt::AlignCenter);
    m_cards->addWidget(footer);
}

QWidget* FusionManagePage::card(const FusionItem& item)
{
    const AppL10n& t = AppL10n::current();
    const KitStyle& style = KitResources::style();
    auto* frame = new projects::Card();
    frame->setObjectName(QStringLiteral("fusionCard"));
    auto* names = new QHBoxLayout();
    names->addWidget(badge(t.fusionBadgeMaster(), style.brand));
    names->addWidget(nameLabel(item.masterName, 14), 1);
    names->addWidget(projects::textLabel(QStringLiteral("→"), 14, false, style.secondaryText));
    names->addWidget(badge(t.fusionBadgeSlave(), style.success));
    names->addWidget(nameLabel(item.slaveName, 14), 1);
    frame->body()->addLayout(names);
    auto* numbers = new QWidget();
    auto* numberFlow = new FlowLayout(numbers, 10, 4);
    numberFlow->setContentsMargins(0, 0, 0, 0);
    // The distance and the height are reals and lose trailing zeros, so 12.50 reads 12.5; the
    // window is printed as it is.
    for (const QString& text : {t.fusionDistance(plainNumber(item.data.deviceDistance)),
             t.fusionHeight(plainNumber(item.data.heightDiff)), t.fusionWindow(QString::number(item.data.aggWindow))}) {
        numberFlow->addWidget(projects::textLabel(text, 12, false, style.secondaryText));
    }
    frame->body()->addWidget(numbers);
    auto* targets = new QWidget();
    auto* targetFlow = new FlowLayout(targets, 6, 4);
    targetFlow->setContentsMargins(0, 0, 0, 0);
    targetFlow->addWidget(projects::textLabel(t.fusionTargets(), 12, false, style.secondaryText));
    for (const QString& key : item.targetKeys) {
        targetFlow->addWidget(tag(key, style.primary));
    }
    frame->body()->addWidget(targets);
    auto* actions = new QHBoxLayout();
    actions->addStretch(1);
    QPushButton* calibrateButton = linkButton(t.fusionCalibrate(), style.primary);
    QPushButton* editButton = linkButton(t.fusionEdit(), style.primary);
    QPushButton* deleteButton = linkButton(t.fusionDelete(), style.danger);
    // Object names stay the same in every language, unlike the button texts.
    calibrateButton->setObjectName(QStringLiteral("fusionCalibrate"));
    editButton->setObjectName(QStringLiteral("fusionEdit"));
    deleteButton->setObjectName(QStringLiteral("fusionDelete"));
    actions->addWidget(calibrateButton);
    actions->addWidget(editButton);
    actions->addWidget(deleteButton);
    frame->body()->addLayout(actions);
    // The handlers hold their own copy of the item, since the controller's list can be replaced
    // while the card still stands.
    connect(calibrateButton, &QPushButton::clicked, this, [this, item] {
        QCoro::Task<> running = m_calls.run([&] { return calibrate(item); });
        Q_UNUSED(running);
    });
    connect(editButton, &QPushButton::clicked, this, [this, item] {
        QCoro::Task<> running = m_calls.run([&] { return edit(item.data); });
        Q_UNUSED(running);
    });
    connect(deleteButton, &QPushButton::clicked, this, [this, item] {
        QCoro::Task<> running = m_calls.run([&] { return remove(item); });
        Q_UNUSED(running);
    });
    return frame;
}

QCoro::Task<> FusionManagePage::calibrate(FusionItem item)
{
    // The page may be closed while the question is open, which is why this is checked first after
    // the wait.
    QPointer<FusionManagePage> self(this);
    const QString masterId = item.data.masterId.trimmed();
    // A blank id ends the action before the question is asked.
    if (masterId.isEmpty()) {
        KitToast::show(this, AppL10n::current().fusionMasterIdEmpty(), KitToast::Kind::failure);
        co_return;
    }
    QCoro::Task<bool> asking = kitConfirm(this, AppL10n::current().fusionCalibrateTitle(),
        AppL10n::current().fusionCalibrateText(), AppL10n::current().confirm(), false);
    const bool yes = co_await std::move(asking);
    if (!self || !yes) {
        co_return;
    }
    // The outcome comes back through calibrated or calibrationFailed, which the constructor turned
    // into toasts, so there is nothing to handle here.
    QCoro::Task<> sending = m_controller.calibrate(masterId);
    co_await std::move(sending);
}

QCoro::Task<> FusionManagePage::remove(FusionItem item)
{
    QPointer<FusionManagePage> self(this);
    // Used only up to the question. After the wait the texts are fetched again, as the language
    // may have changed by then.
    const AppL10n& t = AppL10n::current();
    QCoro::Task<bool> asking = kitConfirm(
        this, t.fusionDeleteTitle(), t.fusionDeleteText(item.masterName, item.slaveName), t.fusionDelete(), true);
    const bool yes = co_await std::move(asking);
    if (!self || !yes) {
        co_return;
    }
    const QString masterId = item.data.masterId.trimmed();
    const QString slaveId = item.data.slaveId.trimmed();
    // Both ids are needed to name the fusion. They are trimmed first, so blanks alone count as
    // empty.
    if (masterId.isEmpty() || slaveId.isEmpty()) {
        KitToast::show(this, AppL10n::current().fusionDeviceIdEmpty(), KitToast::Kind::failure);
        co_return;
    }
    // Success and failure are shown through the controller's removed and removeFailed signals.
    QCoro::Task<> removing = m_controller.remove(masterId, slaveId);
    co_await std::move(removing);
}

QCoro::Task<> FusionManagePage::edit(std::optional<FusionData> data)
{
    QPointer<FusionManagePage> self(this);
    // Set by the editor's callback and read after the editor is gone, so the coroutine and the
    // callback share its ownership.
    auto saved = std::make_shared<bool>(false);
    auto* body = new FusionSavePage(m_links, std::move(data), [saved] { *saved = true; });
    // The title function may be asked after the editor has been deleted; it then answers with the
    // title for adding.
    QPointer<FusionSavePage> guard(body);
    // The frame is optional: without one the editor itself is the page that gets pushed and waited
    // for.
    QWidget* page = m_links.frame
        ? m_links.frame([guard] { return guard ? guard->title() : AppL10n::current().fusionAdd(); }, body)
        : body;
    QCoro::Task<bool> pushing = pushForResult(m_links, page, saved);
    const bool changed = co_await std::move(pushing);
    // Closing the editor without a save leaves the list as it is, with no reload.
    if (!self || !changed) {
        co_return;
    }
    QCoro::Task<> reloading = load();
    co_await std::move(reloading);
}

// ---------------------------------------------------------------------------
// The editor

FusionSavePage::FusionSavePage(
    FusionLinks links, std::optional<FusionData> initial, std::function<void()> onSaved, QWidget* parent)
    : QWidget(parent)
    , m_links(std::move(links))
    , m_initial(std::move(initial))
    , m_onSaved(std::move(onSaved))
    , m_distance(new QLineEdit())
    , m_height(new QLineEdit(QStringLiteral("0")))
    , m_window(new QLineEdit(QStringLiteral("3000")))
    , m_master(new projects::SelectorRow(0))
    , m_slave(new projects::SelectorRow(0))
    , m_locked(nullptr)
    , m_targets(new QVBoxLayout())
    , m_save(new KitButton(KitButton::Kind::primary))
    , m_controller(m_links.platform, m_links.deviceId, m_links.readSavedDevice, m_initial)
{
    setObjectName(QStringLiteral("fusionSavePage"));
    const KitStyle& style = KitResources::style();
    const AppL10n& t = AppL10n::current();
    // Replaces the starting texts, height 0 and window 3000, with the stored values. The pairs
    // have to be set before syncAngles, which takes the angle texts from them.
    if (m_initial) {
        m_distance->setText(fusion::formatNumber(m_initial->deviceDistance));
        m_height->setText(fusion::formatNumber(m_initial->heightDiff));
        m_window->setText(QString::number(m_initial->aggWindow));
        m_pairs = m_initial->pairs;
        syncAngles();
    }
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout* column = centredColumn(outer);

    auto* masterCard = new projects::Card();
    masterCard->body()->addWidget(projects::textLabel(t.fusionMasterDevice(), 15, true, style.text));
    masterCard->body()->addWidget(m_master);
    column->addWidget(masterCard);
    auto* slaveCard = new projects::Card();
    slaveCard->body()->addWidget(projects::textLabel(t.fusionSlaveDevice(), 15, true, style.text));
    slaveCard->body()->addWidget(m_slave);
    column->addWidget(slaveCard);
    // An existing fusion keeps its two devices, so both rows are disabled and a note tells why.
    // pickDevice refuses in this mode too.
    if (editMode()) {
        m_master->setEnabled(false);
        m_slave->setEnabled(false);
        m_locked = projects::textLabel(t.fusionLockedDevices(), 12, false, style.secondaryText);
        m_locked->setWordWrap(true);
        column->addWidget(m_locked);
    }

    auto* params = new projects::Card();
    params->body()->addWidget(projects::textLabel(t.fusionParameters(), 15, true, style.text));
    // Adds one labelled row to the parameters card, with the unit after the field. Only the
    // distance is marked as required.
    const auto addRow = [&](const QString& label, bool required, QLineEdit* field, const QString& unit) {
        auto* row = new QHBoxLayout();
        QLabel* name = projects::formLabel(180);
        projects::setFormLabel(name, label, required ? QStringLiteral(" ※") : QString());
        row->addWidget(name);
        field->setPlaceholderText(t.pleaseEnter());
        field->setAlignment(Qt::AlignRight);
        row->addWidget(field, 1);
        row->addWidget(projects::textLabel(unit, 13, false, style.secondaryText));
        params->body()->addLayout(row);
    };
    addRow(t.fusionDeviceDistance(), true, m_distance, QStringLiteral("m"));
    addRow(t.fusionDeviceHeight(), false, m_height, QStringLiteral("m"));
    addRow(t.fusionAggWindow(), false, m_window, t.fusionMillisecondsUnit());
    column->addWidget(params);

    auto* targets = new projects::Card();
    targets->body()->addWidget(projects::textLabel(t.fusionTargetPairs(), 15, true, style.text));
    targets->body()->addLayout(m_targets);
    column->addWidget(targets);
    column->addStretch(1);

    auto* band = new QWidget();
    auto* bandRow = new QHBoxLayout(band);
    bandRow->setContentsMargins(12, 8, 12, 8);
    bandRow->addWidget(m_save);
    outer->addWidget(band);

    m_master->setObjectName(QStringLiteral("fusionMaster"));
    m_slave->setObjectName(QStringLiteral("fusionSlave"));
    m_save->setObjectName(QStringLiteral("fusionSave"));
    connect(m_master, &projects::SelectorRow::clicked, this, [this] { pickDevice(true); });
    connect(m_slave, &projects::SelectorRow::clicked, this, [this] { pickDevice(false); });
    connect(m_save, &QPushButton::clicked, this, [this] {
        QCoro::Task<> saving = m_calls.run([&] { return save(); });
        Q_UNUSED(saving);
    });
    // Each change in the controller redraws the form, so the busy flags need no handling of their
    // own.
    connect(&m_controller, &FusionSaveController::changed, this, [this] { rebuild(); });
    connect(&m_controller, &FusionSaveController::devicesFailed, this,
        [this] { KitToast::show(this, AppL10n::current().fusionLoadDevicesFailed(), KitToast::Kind::failure); });
    connect(&m_controller, &FusionSaveController::targetsLoaded, this, [this](bool preservePairs) {
        // Pairs name targets of the two devices, so they are kept only when the load was started
        // to preserve them.
        if (!preservePairs) {
            m_pairs.clear();
            syncAngles();
        }
        // The half-made choice is dropped on every load, since its targets may be missing from the
        // new lists.
        m_pendingMaster.reset();
        m_pendingSlave.reset();
    });
    connect(&m_controller, &FusionSaveController::saveFailed, this, [this](const QString& error) {
        KitToast::show(this,
            editMode() ? AppL10n::current().fusionUpdateFailed(error) : AppL10n::current().fusionSaveFailed(error),
            KitToast::Kind::failure);
    });
    // Draws the form once before any device is known, so that the hints show while the list loads.
    rebuild();
    QCoro::Task<> loading = m_calls.run([&] { return loadDevices(); });
    Q_UNUSED(loading);
}

QString FusionSavePage::title() const
{
    return editMode() ? AppL10n::current().fusionEditTitle() : AppL10n::current().fusionAdd();
}

// Gives the id itself while the list is still loading or when it lacks the device, so a stored
// fusion shows something from the start.
QString FusionSavePage::deviceName(const QString& id) const
{
    for (const FusionDeviceOption& option : m_controller.deviceOptions()) {
        if (option.id == id) {
            return option.name;
        }
    }
    return id;
}

// Positions follow m_pairs, because rebuild adds one field for each pair in order. The result is
// null out of range, and for every position while a hint stands in place of the pairs.
QLineEdit* FusionSavePage::angleField(int position) const
{
    return position >= 0 && position < m_angleFields.size() ? m_angleFields[position].data() : nullptr;
}

// Leaves exactly one text for each pair key: a typed text is kept, a new pair gets its stored
// angle and texts of removed pairs are dropped. With texts for A and C and pairs A and B, A keeps
// its text, B gets its own angle and C disappears. Call it after every change to m_pairs.
void FusionSavePage::syncAngles()
{
    QMap<QString, QString> kept;
    for (const FusionPair& pair : m_pairs) {
        kept.insert(pair.key(), m_angles.value(pair.key(), fusion::formatNumber(pair.rotationAxisXAngle)));
    }
    m_angles = kept;
}

QCoro::Task<> FusionSavePage::loadDevices()
{
    return m_controller.loadDevices();
}

// With preservePairs false, the targetsLoaded handler clears the pairs when the answer arrives.
QCoro::Task<> FusionSavePage::loadTargets(bool preservePairs)
{
    return m_controller.loadTargets(preservePairs);
}

void FusionSavePage::pickDevice(bool master)
{
    const AppL10n& t = AppL10n::current();
    // Each check ends with its own message, so the picker opens only with a loaded list that isn't
    // empty.
    if (editMode()) {
        KitToast::show(this, t.fusionLockedDevices());
        return;
    }
    if (m_controller.loadingDevices()) {
        KitToast::show(this, t.fusionDeviceListLoading());
        return;
    }
    const std::vector<FusionDeviceOption>& options = m_controller.deviceOptions();
    if (options.empty()) {
        KitToast::show(this, t.fusionNoDevices());
        return;
    }
    QStringList names;
    // The picker starts at the first row when nothing is chosen or the chosen device isn't in the
    // list.
    int current = 0;
    const std::optional<QString>& id = master ? masterId() : slaveId();
    for (std::size_t i = 0; i < options.size(); ++i) {
        names << options[i].name;
        if (id && options[i].id == *id) {
            current = static_cast<int>(i);
        }
    }
    QPointer<FusionSavePage> self(this);
    KitOptionPicker::pick(
        this, master ? t.fusionPickMaster() : t.fusionPickSlave(), names, current, [self, master](int row) {
            // The answer may come after the page has closed or the list has changed, so the page
            // and the row are both checked against the present state.
            if (self && row >= 0 && row < static_cast<int>(self->deviceOptions().size())) {
                self->chooseDevice(master, self->deviceOptions()[static_cast<std::size_t>(row)].id);
            }
        });
}

void FusionSavePage::chooseDevice(bool master, const QString& id)
{
    // One device can't be both master and slave; the earlier choice stays as it was.
    const std::optional<QString>& other = master ? slaveId() : masterId();
    if (other && *other == id) {
        KitToast::show(this, AppL10n::current().fusionSameDevices());
        return;
    }
    const std::optional<QString>& side = master ? masterId() : slaveId();
    // Picking the same device again must not go on, as that would throw away the pairs made so
    // far.
    if (side && *side == id) {
        return;
    }
    m_controller.setDevice(master, id);
    // The pairs belong to the former combination of devices, so they go at once and not only when
    // the new targets arrive.
    m_pairs.clear();
    syncAngles();
    QCoro::Task<> loading = m_calls.run([&] { return loadTargets(false); });
    Q_UNUSED(loading);
}

void FusionSavePage::pickTarget(bool master)
{
    const AppL10n& t = AppL10n::current();
    if (!masterId() || !slaveId()) {
        KitToast::show(this, t.fusionSelectBothFirst());
        return;
    }
    if (m_controller.loadingTargets()) {
        KitToast::show(this, t.fusionTargetsBusy());
        return;
    }
    // A master target already in a pair is no longer offered, while all slave targets stay on
    // offer. Whether the two may be joined is left to addPair.
    const std::vector<fusion::TargetOption> options
        = master ? fusion::freeMasterTargets(m_controller.masterTargets(), m_pairs) : m_controller.slaveTargets();
    if (options.empty()) {
        KitToast::show(this, master ? t.fusionNoMasterTargets() : t.fusionNoSlaveTargets());
        return;
    }
    QStringList keys;
    int current = 0;
    const std::optional<QString>& pending = master ? m_pendingMaster : m_pendingSlave;
    for (std::size_t i = 0; i < options.size(); ++i) {
        keys << options[i].id;
        if (pending && options[i].id == *pending) {
            current = static_cast<int>(i);
        }
    }
    QPointer<FusionSavePage> self(this);
    // The callback holds the keys that were shown, so a row still means the same key if the lists
    // change while the picker is open.
    KitOptionPicker::pick(this, master ? t.fusionPickMasterTarget() : t.fusionPickSlaveTarget(), keys, current,
        [self, master, keys](int row) {
            if (self && row >= 0 && row < keys.size()) {
                self->chooseTarget(master, keys[row]);
            }
        });
}

void FusionSavePage::chooseTarget(bool master, const QString& key)
{
    (master ? m_pendingMaster : m_pendingSlave) = key;
    // Needed for the row to show the new key and for the add button to appear.
    rebuild();
}

void FusionSavePage::addPendingPair()
{
    const fusion::AddPairOutcome outcome = fusion::addPair(
        m_pairs, m_pendingMaster, m_pendingSlave, m_controller.masterTargets(), m_controller.slaveTargets());
    // Both choices stay in place here, so that one side can be changed and tried again.
    if (outcome == fusion::AddPairOutcome::alreadyAdded) {
        KitToast::show(this, AppL10n::current().fusionAlreadyAdded());
        return;
    }
    // Any other outcome passes without a message and leaves the form as it is.
    if (outcome == fusion::AddPairOutcome::added) {
        m_pendingMaster.reset();
        m_pendingSlave.reset();
        // back() counts on addPair having appended the new pair. Writing "0" first overrides a
        // text still stored under the same key, and syncAngles then keeps it.
        m_angles.insert(m_pairs.back().key(), QStringLiteral("0"));
        syncAngles();
        rebuild();
    }
}

void FusionSavePage::removePair(int position)
{
    // The position comes from a card made by the last rebuild, so it is checked against the pairs
    // as they are now.
    if (position < 0 || position >= static_cast<int>(m_pairs.size())) {
        return;
    }
    // The key has to be read before the pair is erased.
    m_angles.remove(m_pairs[static_cast<std::size_t>(position)].key());
    m_pairs.erase(m_pairs.begin() + position);
    syncAngles();
    // Later pairs have moved down by one, and only new cards carry the right positions: with three
    // pairs, removing the first turns 1 and 2 into 0 and 1.
    rebuild();
}

void FusionSavePage::rebuild()
{
    const AppL10n& t = AppL10n::current();
    const KitStyle& style = KitResources::style();
    // Shows the chosen device by name, else a placeholder that tells a list still loading from a
    // choice not yet made.
    const auto showDevice = [&](projects::SelectorRow* row, const std::optional<QString>& id, const QString& empty) {
        if (id) {
            row->setValue(deviceName(*id), false);
        } else {
            row->setValue(m_controller.loadingDevices() ? t.fusionLoadingDevices() : empty, true);
        }
    };
    const std::optional<QString>& masterId = m_controller.masterId();
    const std::optional<QString>& slaveId = m_controller.slaveId();
    const std::vector<fusion::TargetOption>& masterTargets = m_controller.masterTargets();
    const std::vector<fusion::TargetOption>& slaveTargets = m_controller.slaveTargets();
    const bool saving = m_controller.saving();
    const bool loadingTargets = m_controller.loadingTargets();
    showDevice(m_master, masterId, t.fusionSelectMaster());
    showDevice(m_slave, slaveId, t.fusionSelectSlave());
    m_save->setText((editMode() ? t.fusionUpdate() : t.fusionSave()) + (saving ? QStringLiteral("...") : QString()));
    // Blocked while anything is loading or being saved, so the form can't be sent with half its
    // data.
    m_save->setEnabled(!saving && !m_controller.loadingDevices() && !loadingTargets);

    clearLayout(m_targets);
    // The old fields go away with their cards; pairCard fills the list again in the order of the
    // pairs.
    m_angleFields.clear();
    const auto hint = [&](const QString& text) {
        QLabel* label = projects::textLabel(text, 13, false, style.secondaryText);
        label->setObjectName(QStringLiteral("fusionTargetsHint"));
        label->setWordWrap(true);
        m_targets->addWidget(label);
    };
    // From here on each state that can't show pairs leaves a single hint and returns, so the code
    // below can count on two different devices and loaded targets.
    if (!masterId || !slaveId) {
        hint(t.fusionSelectBothFirst());
        return;
    }
    if (*masterId == *slaveId) {
        hint(t.fusionSameDevices());
        return;
    }
    if (loadingTargets) {
        hint(t.fusionLoadingTargets());
        return;
    }
    // Existing pairs are still shown when both target lists are empty, so a stored fusion stays
    // visible.
    if (masterTargets.empty() && slaveTargets.empty() && m_pairs.empty()) {
        hint(t.fusionNoTargets());
        return;
    }
    for (int i = 0; i < static_cast<int>(m_pairs.size()); ++i) {
        m_targets->addWidget(pairCard(i));
    }
    auto* row = new QHBoxLayout();
    const auto selector = [&](bool master) {
        auto* box = new QVBoxLayout();
        QLabel* title = projects::textLabel(
            master ? t.fusionMasterTarget() : t.fusionSlaveTarget(), 13, false, style.secondaryText);
        title->setWordWrap(true); // two halves side by side: long titles take two lines
        box->addWidget(title);
        auto* pick = new projects::SelectorRow(0);
        // A side with nothing left to choose gets a disabled row. For the master this happens once
        // each of its targets is in a pair, even though the slave side can still be open.
        const bool any = master ? !fusion::freeMasterTargets(masterTargets, m_pairs).empty() : !slaveTargets.empty();
        const std::optional<QString>& pending = master ? m_pendingMaster : m_pendingSlave;
        // A pending key is shown even if the side has no free targets.
        if (pending) {
            pick->setValue(*pending, false);
        } else {
            pick->setValue(any ? t.pleaseSelect() : t.fusionNoAvailableTargets(), true);
        }
        pick->setEnabled(any);
        connect(pick, &projects::SelectorRow::clicked, this, [this, master] { pickTarget(master); });
        box->addWidget(pick);
        row->addLayout(box, 1);
    };
    selector(true);
    selector(false);
    // The row is wrapped in a widget because clearLayout deletes only widgets; as a bare layout it
    // would leave its labels and selectors behind.
    auto* holder = new QWidget();
    holder->setLayout(row);
    m_targets->addWidget(holder);
    // Offered only with both sides chosen, so addPendingPair is reached with a complete choice.
    if (m_pendingMaster && m_pendingSlave) {
        auto* add = new KitButton(KitButton::Kind::light, t.fusionPairAdd());
        add->setObjectName(QStringLiteral("fusionAddPair"));
        connect(add, &QPushButton::clicked, this, [this] { addPendingPair(); });
        m_targets->addWidget(add);
    }
}

// Builds the card for one pair and wires its controls by position. It needs both devices to be
// set, which rebuild makes sure of by returning earlier otherwise.
QWidget* FusionSavePage::pairCard(int position)
{
    const AppL10n& t = AppL10n::current();
    const KitStyle& style = KitResources::style();
    const FusionPair& pair = m_pairs[static_cast<std::size_t>(position)];
    auto* frame = new projects::Card();
    auto* header = new QHBoxLayout();
    // Equal keys are written once: a and a give "a", while a and b give "a / b".
    const QString keys = pair.targetKey == pair.peerTargetKey
        ? pair.targetKey
        : pair.targetKey + QStringLiteral(" / ") + pair.peerTargetKey;
    header->addWidget(projects::textLabel(t.fusionPairTarget(keys), 14, true, style.text));
    header->addWidget(
        pair.isCalibrated() ? tag(t.fusionCalibrated(), style.success) : tag(t.fusionNotCalibrated(), style.warning), 0,
        Qt::AlignVCenter);
    header->addStretch(1);
    QPushButton* remove = linkButton(t.fusionRemove(), style.primary);
    connect(remove, &QPushButton::clicked, this, [this, position] { removePair(position); });
    header->addWidget(remove);
    frame->body()->addLayout(header);
    auto* halves = new QHBoxLayout();
    // Adds one side of the pair: the first set of values (c1TD, c1TH) for the master and the
    // second (c2TD, c2TH) for the slave.
    const auto half = [&](bool master) {
        auto* box = new QVBoxLayout();
        auto* name = new QHBoxLayout();
        name->addWidget(
            master ? badge(t.fusionBadgeMaster(), style.brand) : badge(t.fusionBadgeSlave(), style.success));
        name->addWidget(nameLabel(deviceName(master ? *masterId() : *slaveId()), 13), 1);
        box->addLayout(name);
        box->addWidget(projects::textLabel(t.fusionPairDistance(fusion::formatNumber(master ? pair.c1TD : pair.c2TD)),
            12, false, style.secondaryText));
        box->addWidget(projects::textLabel(
            t.fusionPairHeight(fusion::formatNumber(master ? pair.c1TH : pair.c2TH)), 12, false, style.secondaryText));
        halves->addLayout(box, 1);
    };
    half(true);
    half(false);
    frame->body()->addLayout(halves);
    auto* controls = new QHBoxLayout();
    controls->addWidget(projects::textLabel(t.fusionRotation(), 13, false, style.text));
    // Filled from the typed texts and not from the pair's number, so an unfinished or invalid
    // entry survives a rebuild.
    auto* angle = new QLineEdit(m_angles.value(pair.key()));
    angle->setPlaceholderText(QStringLiteral("0-360"));
    angle->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    angle->setMaximumWidth(120);
    m_angleFields.append(angle);
    const QString key = pair.key();
    // Stores every text but passes only numbers from 0 to 360 on to the pair. Typing 4, 40, 400
    // leaves the text at "400" and the pair at 40; validateForm gets the text too, so the entry
    // isn't lost. There is no rebuild here, as that would delete the field being typed in.
    connect(angle, &QLineEdit::textChanged, this, [this, key, position](const QString& text) {
        m_angles.insert(key, text);
        const std::optional<double> value = fusion::typedReal(text);
        if (value && *value >= 0 && *value <= 360 && position < static_cast<int>(m_pairs.size())) {
            m_pairs[static_cast<std::size_t>(position)].rotationAxisXAngle = *value;
        }
    });
    controls->addWidget(angle);
    controls->addStretch(1);
    controls->addWidget(projects::textLabel(t.fusionClockwise(), 13, false, style.text));
    auto* clockwise = new KitSwitch();
    clockwise->setCheckable(true);
    // Set before the handler is connected, so showing the stored value doesn't count as a change.
    clockwise->setChecked(pair.clockwise);
    connect(clockwise, &QAbstractButton::toggled, this, [this, position](bool on) {
        // The pairs can be cleared while the card still stands, so the position is checked before
        // writing.
        if (position < static_cast<int>(m_pairs.size())) {
            m_pairs[static_cast<std::size_t>(position)].clockwise = on;
        }
    });
    controls->addWidget(clockwise);
    frame->body()->addLayout(controls);
    return frame;
}

// Returns data ready to be saved, or nothing after showing what is wrong.
std::optional<FusionData> FusionSavePage::validateForm()
{
    fusion::FusionForm form;
    form.masterId = masterId();
    form.slaveId = slaveId();
    form.distanceText = m_distance->text();
    form.heightText = m_height->text();
    form.windowText = m_window->text();
    // Goes in together with the raw angle texts, because a pair keeps its last accepted number
    // when the text is invalid.
    form.pairs = m_pairs;
    form.rotationTexts = m_angles;
    std::variant<FusionData, fusion::FormError> result = fusion::validate(form);
    // The result holds either an error or the data, so the get further down can't fail once this
    // branch is passed.
    if (const auto* error = std::get_if<fusion::FormError>(&result)) {
        KitToast::show(this, problemText(*error));
        return std::nullopt;
    }
    return std::get<FusionData>(std::move(result));
}

QCoro::Task<> FusionSavePage::save()
{
    QPointer<FusionSavePage> self(this);
    // A second request during a running save is dropped without a message.
    if (m_controller.saving()) {
        co_return;
    }
    if (QWidget* focused = focusWidget()) {
        focused->clearFocus();
    }
    // Kept in the coroutine's frame, so what gets saved is what was checked, even if the form
    // changes while the question is open.
    const std::optional<FusionData> data = validateForm();
    if (!data) {
        co_return;
    }
    const bool editing = editMode();
    const AppL10n& t = AppL10n::current();
    QCoro::Task<bool> asking = kitConfirm(this, editing ? t.fusionConfirmUpdate() : t.fusionConfirmSave(),
        editing ? t.fusionConfirmUpdateText() : t.fusionConfirmSaveText(), t.confirm(), false);
    const bool yes = co_await std::move(asking);
    if (!self || !yes) {
        co_return;
    }
    QCoro::Task<bool> saving = m_controller.save(*data);
    const bool saved = co_await std::move(saving);
    // A failed save has been announced through saveFailed already. The page stays open with its
    // contents, ready for another try.
    if (!self || !saved) {
        co_return;
    }
    KitToast::show(
        this, editing ? AppL10n::current().fusionUpdated() : AppL10n::current().fusionSaved(), KitToast::Kind::success);
    // Called before the page is popped: the list reads the flag set here once this page is
    // destroyed, and would skip its reload if it came later.
    if (m_onSaved) {
        m_onSaved();
    }
    // Comes last, because popping can take this page away.
    if (m_links.pop) {
        m_links.pop();
    }
}

// ---------------------------------------------------------------------------

void registerFusionViews(PageRegistry& pages)
{
    pages.set(deviceviews::fusionManage, [](const DeviceScope& scope) -> QWidget* {
        FusionLinks links;
        links.platform = scope.settings().platform();
        links.deviceId = scope.deviceId();
        links.attributes = scope.attributes;
        // The functions below hold the pointer itself, since the scope is a reference that is only
        // sure to last for this call.
        const DeviceHomeConfigPtr config = scope.config;
        links.push = [config](QWidget* page) { config->push(page); };
        links.pop = [config] { config->pop(); };
        // Takes a copy of the whole scope, as the frame is built later, when the list opens the
        // editor.
        links.frame = [scope](std::function<QString()> title, QWidget* body) {
            return createDeviceSubPage(scope, title, body);
        };
        auto* body = new FusionManagePage(links);
        // The title is passed as a function, so it can be asked for again in the current language.
        return createDeviceSubPage(
            scope, [] { return AppL10n::current().fusionTitle(); }, body);
    });
}
