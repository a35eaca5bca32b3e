/*
 * Lists a project's devices and monitoring points on two tabs of one page, with search, creation
 * and actions on each card. The shared path is in AssetListTab: reload() runs the subclass's
 * load(), the controller's signals lead to showItems(), and that rebuilds the cards through the
 * subclass's buildCards(). The page passes its search keyword to both tabs and raises a reload
 * counter after something was created. Actions that wait run as coroutines through m_calls;
 * whatever they wait for, the widget may be gone afterwards, so they test a QPointer before using
 * it again.
 */
#include "ui/projects/asset_manage_page.h"

#include "app/device_page/device_status_view_model.h"
#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "app/pages/page_parts.h"
#include "app/router/page_registry.h"
#include "core/log.h"
#include "core/path_component.h"
#include "kit/flow_layout.h"
#include "kit/kit_app_bar.h"
#include "kit/kit_colors.h"
#include "kit/kit_confirm.h"
#include "kit/kit_icons.h"
#include "kit/kit_paged_list.h"
#include "kit/kit_resources.h"
#include "kit/kit_styles.h"
#include "kit/kit_toast.h"
#include "platform/tb_client_service.h"
#include "platform/thingsboard_client.h"
#include "ui/projects/device_bind_page.h"
#include "ui/projects/device_modify_page.h"
#include "ui/projects/projects_widgets.h"
#include "ui/projects/save_point_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

using brenmor_client::AssetId;
using brenmor_client::EntityId;
using brenmor_client::ProjectInfo;

namespace {

// A small rounded tag: text in `colour` over `background`.
QLabel* pill(const QString& text, const QColor& colour, const QColor& background, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setPixelSize(12);
    label->setFont(f);
    // The colours are written into the style sheet once. A tag gets new ones when showItems()
    // builds its card again.
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 4px; padding: 1px 6px; }")
                             .arg(kitCssColor(colour), kitCssColor(background)));
    return label;
}

// A card action drawn as coloured text.
QPushButton* actionLink(const QString& text, const QColor& colour, const QString& name, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    // The object name is the same on every card, so a lookup by name has to start from one card
    // and not from the whole list.
    button->setObjectName(name);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; color: %1; padding: 2px 6px; }"
                                         "QPushButton:hover { text-decoration: underline; }")
                              .arg(kitCssColor(colour)));
    return button;
}

// Only the height is fixed; the layout stretches the line to the width of the card.
QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(kitCssColor(KitResources::style().divider)));
    return line;
}

// A card that reports a click on itself (not on its buttons).
class ClickCard : public projects::Card {
public:
    // An empty function is allowed and gives a plain card without the hand cursor, as the point
    // cards use it. The body tests m_onClick because the parameter has been moved from.
    ClickCard(std::function<void()> onClick, QWidget* parent)
        : projects::Card(parent)
        , m_onClick(std::move(onClick))
    {
        if (m_onClick) {
            setCursor(Qt::PointingHandCursor);
        }
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The click counts on release and only inside the card, so pressing, dragging out and
        // letting go cancels it. The card's buttons accept their own mouse events, which is why
        // those don't arrive here.
        if (m_onClick && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            m_onClick();
        }
    }

private:
    std::function<void()> m_onClick;
};

// The bottom row of a card: the creation date and the actions, which go under the date
// when the card is too narrow for both.
QWidget* footer(std::int64_t createdTime, const QList<QPushButton*>& actions, QWidget* card)
{
    QLabel* created = projects::textLabel(
        AppL10n::current().createdLine(formatCreatedTime(createdTime)), 12, false, KitResources::style().secondaryText);
    auto* buttons = new QWidget();
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    for (QPushButton* action : actions) {
        // Adding an action to the row moves it from the card to the `buttons` widget. The order of
        // the list is the order on screen, left to right.
        row->addWidget(action);
    }
    return new projects::SplitRow(created, buttons, card);
}

} // namespace

// Builds the frame shared by both tabs but starts no load. load(), buildCards() and emptyText()
// come from the subclass, and a virtual call made in this constructor wouldn't reach it, so each
// subclass calls bindController() and reload() in its own constructor.
AssetListTab::AssetListTab(ProjectsEnvPtr env, ProjectInfo project, QWidget* parent)
    : QWidget(parent)
    , m_env(std::move(env))
    , m_project(std::move(project))
    , m_cards(new QWidget())
    , m_list(new KitPagedList(this))
    , m_message(new QLabel())
    , m_end(new QLabel())
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_list);
    auto* content = new QWidget();
    auto* contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(12, 4, 12, 16);
    contentColumn->setSpacing(10);
    auto* cardsColumn = new QVBoxLayout(m_cards);
    cardsColumn->setContentsMargins(0, 0, 0, 0);
    cardsColumn->setSpacing(10);
    contentColumn->addWidget(m_cards);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setMinimumHeight(200);
    m_message->setWordWrap(true);
    m_message->setObjectName(QStringLiteral("listMessage"));
    contentColumn->addWidget(m_message);
    m_end->setAlignment(Qt::AlignCenter);
    contentColumn->addWidget(m_end);
    contentColumn->addStretch();
    // Cards, message and end line form a single item of the list. showItems() can thus swap the
    // cards inside m_cards without touching the list itself.
    m_list->appendItem(content);
    KitResources::followStyle(this, [this] {
        projects::setTextColor(m_message, kitColor(KitColor::mutedText));
        projects::setTextColor(m_end, kitColor(KitColor::mutedText));
    });
    // A refresh begun by the user ends in finishLoad(), which tells the list that it is over.
    connect(m_list, &KitPagedList::refreshRequested, this, &AssetListTab::reload);
}

// Filters the items already loaded and sends no request. The keyword is expected trimmed and in
// lower case, as the page passes it. Typing a space after "pump" gives the same keyword again, so
// the cards are not rebuilt.
void AssetListTab::setKeyword(const QString& keyword)
{
    if (keyword != m_keyword) {
        m_keyword = keyword;
        showItems();
    }
}

// Only a change of the number matters, not its size: with 1 held, another 1 does nothing and a 2
// reloads once. This lets the owner ask for a reload by counting up.
void AssetListTab::setReloadCounter(int counter)
{
    if (counter != m_reloadCounter) {
        m_reloadCounter = counter;
        reload();
    }
}

void AssetListTab::reload()
{
    // A QCoro task starts at once and goes on after its Task object is dropped, so nothing has to
    // wait here. Q_UNUSED only quiets the compiler.
    QCoro::Task<> loading = m_calls.run([&] { return load(); });
    Q_UNUSED(loading);
}

// Call this before the first reload(), or the signals of that load find no listener. The failure
// text is passed as a pointer to a method, not as a string, so it is looked up when the failure
// happens, in the language current at that moment.
void AssetListTab::bindController(AssetListController& controller, QString (AppL10n::*failedText)() const)
{
    // Kept without ownership. The controller is a member of the subclass and is destroyed before
    // this base part, so the base destructor must not use it.
    m_listController = &controller;
    connect(&controller, &AssetListController::loadStarted, this, [this] { showItems(); });
    connect(&controller, &AssetListController::loaded, this, [this] { finishLoad(); });
    connect(&controller, &AssetListController::loadFailed, this,
        [this, failedText] { KitToast::show(this, (AppL10n::current().*failedText)(), KitToast::Kind::failure); });
}

// The order matters to listeners: when loadFinished is sent, the new cards are in place and the
// refresh has ended.
void AssetListTab::finishLoad()
{
    showItems();
    m_list->finishRefresh();
    emit loadFinished();
}

// Rebuilds all cards from the loaded items and the keyword. It runs when a load starts, when it
// ends, on a new keyword and on a language change.
void AssetListTab::showItems()
{
    auto* column = static_cast<QVBoxLayout*>(m_cards->layout());
    while (QLayoutItem* item = column->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            // The rebuild may be running inside a handler of one of these cards, so deletion waits
            // for the event loop. Hiding first takes the old card off the screen at once.
            w->deleteLater();
        }
        // takeAt() hands over the layout item, which is separate from its widget and has to be
        // deleted here.
        delete item;
    }
    const AppL10n& t = AppL10n::current();
    const int shown = buildCards(column);
    // Widgets created under a parent that is already on screen start out hidden, so the new cards
    // are shown explicitly.
    for (QWidget* card : shownCards()) {
        card->show();
    }
    // Either the cards with the end line are visible or the message is, never both.
    m_cards->setVisible(shown > 0);
    m_end->setVisible(shown > 0);
    m_end->setText(t.noMoreItems());
    // Three texts are possible with nothing shown: the wait text during a load without a keyword,
    // the no-match text whenever there is a keyword, even during a load, and otherwise the
    // empty-list text.
    m_message->setVisible(shown == 0);
    // Old cards stay during a reload; only a first load without any shows the wait.
    m_message->setText(loading() && shown == 0 && m_keyword.isEmpty() ? t.loading() : emptyText(!m_keyword.isEmpty()));
}

QString AssetListTab::message() const
{
    // isHidden() tells only whether the label itself was hidden. isVisible() would also be false
    // while the whole tab is in the background, and the message would seem to be missing.
    return m_message->isHidden() ? QString() : m_message->text();
}

QStringList AssetListTab::shownTitles() const
{
    QStringList titles;
    for (QWidget* card : shownCards()) {
        // Relies on the object name that both makeCard() methods give the title; a card without
        // such a label is left out of the result.
        if (auto* title = card->findChild<QLabel*>(QStringLiteral("cardTitle"))) {
            titles << title->text();
        }
    }
    return titles;
}

// Goes through the layout and not through the children of m_cards. Old cards waiting for deletion
// are still children there, but showItems() has already taken them out of the layout.
QList<QWidget*> AssetListTab::shownCards() const
{
    QList<QWidget*> cards;
    QLayout* column = m_cards->layout();
    for (int i = 0; i < column->count(); ++i) {
        if (QWidget* card = column->itemAt(i)->widget()) {
            cards << card;
        }
    }
    return cards;
}

// The controller is built from the base members m_env and m_project, since the parameters have
// been moved into the base by then.
DeviceManageTab::DeviceManageTab(ProjectsEnvPtr env, ProjectInfo project, QWidget* parent)
    : AssetListTab(std::move(env), std::move(project), parent)
    , m_controller(m_env->context->login, m_project.id, m_env->context->saveDevice)
{
    bindController(m_controller, &AppL10n::failedToLoadDeviceData);
    // runOpen() says nothing itself when saveDevice() returns false; an error reported through
    // openFailed becomes a toast here.
    connect(&m_controller, &AssetDeviceListController::openFailed, this, [this](const QString& error) {
        KitToast::show(this, AppL10n::current().navigationFailed(error), KitToast::Kind::failure);
    });
    connect(&m_controller, &AssetDeviceListController::unbindFailed, this,
        [this] { KitToast::show(this, AppL10n::current().assetUnbindFailed(), KitToast::Kind::failure); });
    connect(&m_controller, &AssetDeviceListController::unbound, this, [this] {
        KitToast::show(this, AppL10n::current().assetUnbound(), KitToast::Kind::success);
        // The card of the unbound device stays until this reload brings the new list; it is not
        // removed locally.
        reload();
    });
    AppLocalizer::bind(this, [this] { showItems(); });
    // Comes last, so that the handlers above are connected before the load can send a signal.
    reload();
}

QString DeviceManageTab::emptyText(bool searching) const
{
    return searching ? AppL10n::current().noMatchingDevices() : AppL10n::current().noDevices();
}

QCoro::Task<> DeviceManageTab::load()
{
    return m_controller.load();
}

// Returns the number of cards added. showItems() chooses between the cards and the message by it,
// so it has to match what went into the column.
int DeviceManageTab::buildCards(QVBoxLayout* column)
{
    const std::vector<AssetDeviceItem> shown = filterDevices(items(), m_keyword);
    for (const AssetDeviceItem& item : shown) {
        column->addWidget(makeCard(item));
    }
    return static_cast<int>(shown.size());
}

// The click handlers capture the item by value, because the filtered vector in buildCards() is
// gone long before a click comes.
QWidget* DeviceManageTab::makeCard(const AssetDeviceItem& item)
{
    const AppL10n& t = AppL10n::current();
    const KitStyle& style = KitResources::style();
    auto* card = new ClickCard([this, item] { openDevice(item); }, m_cards);
    card->body()->setSpacing(6);

    auto* top = new QHBoxLayout();
    top->setSpacing(8);
    const QColor onlineColour = item.online ? style.success : kitColor(KitColor::indicatorOff);
    QLabel* online = pill(QStringLiteral("● ") + (item.online ? t.assetOnline() : t.assetOffline()), onlineColour,
        item.online ? kitWithAlpha(style.success, 30) : kitColor(KitColor::offlineTagFill), card);
    online->setObjectName(QStringLiteral("onlineTag"));
    top->addWidget(online);
    QLabel* title = projects::textLabel(item.displayName(), 15, true, style.text, card);
    title->setObjectName(QStringLiteral("cardTitle"));
    // With the Ignored policy a long name can't force the card wider. The title takes the width
    // left between the two tags, and the tooltip holds the full name.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    title->setToolTip(item.displayName());
    top->addWidget(title, 1);
    const StatusItem status = findStatusItem(item.status);
    QLabel* badge = pill(status.label, status.color, kitWithAlpha(status.color, 31), card);
    badge->setObjectName(QStringLiteral("statusBadge"));
    top->addWidget(badge);
    card->body()->addLayout(top);

    card->body()->addWidget(
        projects::textLabel(t.assetDeviceIdLine(item.deviceId), 13, false, style.secondaryText, card));
    card->body()->addWidget(
        projects::textLabel(t.deviceTypeLine(item.deviceModel()), 13, false, style.secondaryText, card));
    card->body()->addWidget(divider(card));
    QPushButton* edit = actionLink(t.editAction(), style.brand, QStringLiteral("editAction"), card);
    QPushButton* workorder = actionLink(t.createWorkOrder(), style.brand, QStringLiteral("workorderAction"), card);
    QPushButton* unbindButton = actionLink(t.assetUnbind(), style.danger, QStringLiteral("unbindAction"), card);
    card->body()->addWidget(footer(item.createdTime, {edit, workorder, unbindButton}, card));
    // The local button `edit` hides the method of the same name, hence the explicit `this->`.
    connect(edit, &QPushButton::clicked, this, [this, item] { this->edit(item); });
    connect(workorder, &QPushButton::clicked, this, [this, item] { createWorkorder(item); });
    connect(unbindButton, &QPushButton::clicked, this, [this, item] { unbind(item); });
    return card;
}

void DeviceManageTab::openDevice(const AssetDeviceItem& item)
{
    QCoro::Task<> opening = m_calls.run([&] { return runOpen(item); });
    Q_UNUSED(opening);
}

// Saves the device and then opens its page. The item is taken by value so that the coroutine has
// its own copy; the caller's reference may end while saving is under way.
QCoro::Task<> DeviceManageTab::runOpen(AssetDeviceItem item)
{
    QPointer<DeviceManageTab> self(this);
    // A missing id and one made only of spaces both end up as an empty string and are refused in
    // the same way.
    const QString entityId = item.device.id ? item.device.id->id().trimmed() : QString();
    if (entityId.isEmpty()) {
        KitToast::show(this, AppL10n::current().unknownDeviceUuid(), KitToast::Kind::failure);
        co_return;
    }
    // The platform's "deviceId" becomes the device's local key and folder name.
    if (!isSafePathComponent(item.deviceId)) {
        // The id comes from outside and may have any length, so only its first 64 characters go
        // into the log.
        debugLog(QStringLiteral("Refused device id from the platform: ") + item.deviceId.left(64));
        KitToast::show(this, AppL10n::current().unknownDeviceUuid(), KitToast::Kind::failure);
        co_return;
    }
    // With this copy in the coroutine the two calls at the end don't go through `this`.
    ProjectsEnvPtr env = m_env;
    QCoro::Task<bool> saving = m_controller.saveDevice(item.deviceId, entityId);
    const bool saved = co_await std::move(saving);
    if (!self || !saved) {
        co_return;
    }
    // The platform id is put into the context before the page opens, so the page can find it there
    // from the start.
    env->context->setPlatformEntityId(entityId);
    env->context->openDevicePage(item.deviceId);
}

void DeviceManageTab::unbind(const AssetDeviceItem& item)
{
    QCoro::Task<> unbinding = m_calls.run([&] { return runUnbind(item); });
    Q_UNUSED(unbinding);
}

// Asks first and then leaves the request to the controller. Success and failure come back as the
// signals connected in the constructor, so nothing after the last wait uses the tab.
QCoro::Task<> DeviceManageTab::runUnbind(AssetDeviceItem item)
{
    QPointer<DeviceManageTab> self(this);
    const AppL10n& t = AppL10n::current();
    QCoro::Task<bool> asking = kitConfirm(
        this, t.assetConfirmUnbind(), t.assetUnbindText(item.displayName()), AppL10n::current().confirm(), false);
    const bool confirmed = co_await std::move(asking);
    // The id is optional and is dereferenced just below, so without one no request is made.
    if (!self || !confirmed || !item.device.id) {
        co_return;
    }
    QCoro::Task<> removing = m_controller.unbind(*item.device.id);
    co_await std::move(removing);
}

void DeviceManageTab::edit(const AssetDeviceItem& item)
{
    QCoro::Task<> editing = m_calls.run([&] { return runEdit(item); });
    Q_UNUSED(editing);
}

QCoro::Task<> DeviceManageTab::runEdit(AssetDeviceItem item)
{
    QPointer<DeviceManageTab> self(this);
    // The name offered for editing is the first of these: the trimmed deviceName, the platform
    // label, the platform name. With a deviceName of two spaces and the label "Pump 2", the page
    // starts with "Pump 2".
    QString label = item.deviceName.value_or(QString()).trimmed();
    if (label.isEmpty()) {
        label = item.device.label.value_or(item.device.name);
    }
    // The flag is shared between this coroutine and the page's callback, so the callback can still
    // write to it if the coroutine has already ended.
    auto saved = std::make_shared<bool>(false);
    auto* page = new DeviceModifyPage(m_env, item.device, m_project.id.id(), label, [saved] { *saved = true; });
    QCoro::Task<bool> editing = projects::pushForResult(m_env, page, saved);
    const bool changed = co_await std::move(editing);
    // Leaving the edit page without saving keeps the flag false and costs no reload.
    if (self && changed) {
        reload();
    }
}

void DeviceManageTab::createWorkorder(const AssetDeviceItem& item)
{
    ProjectWorkorderDraft draft;
    draft.title = item.displayName();
    draft.workorderType = QStringLiteral("GENERAL");
    // The three reference fields are filled together or not at all. refId is the platform's entity
    // id, not the deviceId shown on the card; without an entity id the draft carries just title
    // and type.
    if (item.device.id) {
        draft.refEntityType = QStringLiteral("DEVICE");
        draft.refId = item.device.id->id();
        draft.refTitle = item.displayName();
    }
    m_env->context->pushRoute(pageroutes::createWorkorder, draft);
}

// Follows the same order as the device tab: bind the controller, connect the action signals, bind
// the language and load last.
PointManageTab::PointManageTab(ProjectsEnvPtr env, ProjectInfo project, QWidget* parent)
    : AssetListTab(std::move(env), std::move(project), parent)
    , m_controller(m_env->context->login, m_project.id)
{
    bindController(m_controller, &AppL10n::failedToLoadPointData);
    connect(&m_controller, &AssetPointListController::removeFailed, this, [this](const QString& error) {
        KitToast::show(this, AppL10n::current().pointDeleteFailed(error), KitToast::Kind::failure);
    });
    connect(&m_controller, &AssetPointListController::removed, this, [this] {
        KitToast::show(this, AppL10n::current().pointDeleted(), KitToast::Kind::success);
        // As with devices, the deleted point leaves the list through a new load and not by taking
        // out its card.
        reload();
    });
    AppLocalizer::bind(this, [this] { showItems(); });
    reload();
}

QString PointManageTab::emptyText(bool searching) const
{
    return searching ? AppL10n::current().noMatchingPoints() : AppL10n::current().noPoints();
}

QCoro::Task<> PointManageTab::load()
{
    return m_controller.load();
}

// Adds one card per matching point and returns how many there were, zero making showItems() show
// the message.
int PointManageTab::buildCards(QVBoxLayout* column)
{
    const std::vector<AssetPointItem> shown = filterPoints(items(), m_keyword);
    for (const AssetPointItem& item : shown) {
        column->addWidget(makeCard(item));
    }
    return static_cast<int>(shown.size());
}

QWidget* PointManageTab::makeCard(const AssetPointItem& item)
{
    const AppL10n& t = AppL10n::current();
    const KitStyle& style = KitResources::style();
    // The empty function makes the card itself unclickable; a point offers only the three actions
    // at the bottom.
    auto* card = new ClickCard({}, m_cards);
    card->body()->setSpacing(6);
    QLabel* title = projects::textLabel(item.point.label, 15, true, style.text, card);
    title->setObjectName(QStringLiteral("cardTitle"));
    card->body()->addWidget(title);
    QString bound = t.boundDeviceLine(item.deviceLabel);
    // A target key of "-" stands for none. The line then ends after the device label instead of
    // showing a bare dash as the target.
    if (item.targetKey != QStringLiteral("-")) {
        bound += QLatin1Char(' ') + t.targetPart(item.targetKey);
    }
    QLabel* boundLabel = projects::textLabel(bound, 13, false, style.secondaryText, card);
    boundLabel->setObjectName(QStringLiteral("boundDevice"));
    boundLabel->setWordWrap(true);
    card->body()->addWidget(boundLabel);

    auto* metrics = new QHBoxLayout();
    metrics->setSpacing(8);
    QLabel* metricsLabel = projects::textLabel(t.monitoringMetricsLabel(), 13, false, style.secondaryText, card);
    metricsLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    metrics->addWidget(metricsLabel, 0, Qt::AlignTop);
    auto* tags = new QWidget(card);
    tags->setObjectName(QStringLiteral("metricTags"));
    // The tags wrap within the width left beside the caption, which stays aligned with their first
    // row.
    auto* flow = new FlowLayout(tags, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    // A point without fields gets a single muted dash, and the loop below then adds nothing.
    if (item.point.fields.isEmpty()) {
        flow->addWidget(projects::textLabel(QStringLiteral("-"), 13, false, kitColor(KitColor::mutedText), tags));
    }
    for (const QString& code : item.point.fields) {
        flow->addWidget(pill(code, style.primary, kitWithAlpha(style.primary, 30), tags));
    }
    metrics->addWidget(tags, 1);
    card->body()->addLayout(metrics);

    card->body()->addWidget(divider(card));
    QPushButton* edit = actionLink(t.editAction(), style.brand, QStringLiteral("editAction"), card);
    QPushButton* workorder = actionLink(t.createWorkOrder(), style.brand, QStringLiteral("workorderAction"), card);
    QPushButton* removeButton = actionLink(t.deleteAction(), style.danger, QStringLiteral("deleteAction"), card);
    card->body()->addWidget(footer(item.point.createdTime, {edit, workorder, removeButton}, card));
    connect(edit, &QPushButton::clicked, this, [this, item] { this->edit(item); });
    connect(workorder, &QPushButton::clicked, this, [this, item] { createWorkorder(item); });
    connect(removeButton, &QPushButton::clicked, this, [this, item] { remove(item); });
    return card;
}

void PointManageTab::edit(const AssetPointItem& item)
{
    QCoro::Task<> editing = m_calls.run([&] { return runEdit(item); });
    Q_UNUSED(editing);
}

// Works like the device version, but passes the whole point, which makes the shared save page edit
// it; runCreate() passes no point to the same page.
QCoro::Task<> PointManageTab::runEdit(AssetPointItem item)
{
    QPointer<PointManageTab> self(this);
    auto saved = std::make_shared<bool>(false);
    auto* page = new SaveMonitoringPointPage(m_env, m_project, item.point, [saved] { *saved = true; });
    QCoro::Task<bool> editing = projects::pushForResult(m_env, page, saved);
    const bool changed = co_await std::move(editing);
    if (self && changed) {
        reload();
    }
}

void PointManageTab::remove(const AssetPointItem& item)
{
    QCoro::Task<> removing = m_calls.run([&] { return runRemove(item); });
    Q_UNUSED(removing);
}

// The item is copied into the coroutine because both the question and the later request need it,
// the label for the text and the id for the controller.
QCoro::Task<> PointManageTab::runRemove(AssetPointItem item)
{
    QPointer<PointManageTab> self(this);
    const AppL10n& t = AppL10n::current();
    QCoro::Task<bool> asking
        = kitConfirm(this, t.deletePointTitle(), t.deletePointConfirmText(item.point.label), t.deleteAction(), true);
    const bool confirmed = co_await std::move(asking);
    // The tab may have been closed while the question was open, so `self` is tested before
    // m_controller is used.
    if (!self || !confirmed) {
        co_return;
    }
    QCoro::Task<> removing = m_controller.remove(item.point.id.id());
    co_await std::move(removing);
}

// Unlike a device, a point has an id that is not optional, so the reference fields are filled
// without a check.
void PointManageTab::createWorkorder(const AssetPointItem& item)
{
    ProjectWorkorderDraft draft;
    draft.title = item.point.label;
    draft.workorderType = QStringLiteral("GENERAL");
    draft.refEntityType = QStringLiteral("POINT");
    draft.refId = item.point.id.id();
    draft.refTitle = item.point.label;
    m_env->context->pushRoute(pageroutes::createWorkorder, draft);
}

// Both tabs are built from the members, because the parameters have been moved from. Each tab
// starts its load in its own constructor, so both lists load when the page opens, although one of
// them is still hidden.
AssetManagePage::AssetManagePage(ProjectsEnvPtr env, ProjectInfo project, QWidget* parent)
    : QWidget(parent)
    , m_env(std::move(env))
    , m_project(std::move(project))
    , m_deviceSwitch(new QPushButton(this))
    , m_pointSwitch(new QPushButton(this))
    , m_create(new QPushButton(this))
    , m_search(new QLineEdit(this))
    , m_stack(new QStackedWidget(this))
    , m_devices(new DeviceManageTab(m_env, m_project))
    , m_points(new PointManageTab(m_env, m_project))
{
    const pageparts::Scaffold s = pageparts::makeScaffold(this, true);
    auto* top = new QVBoxLayout();
    top->setContentsMargins(12, 8, 12, 4);
    top->setSpacing(8);
    auto* switches = new QWidget();
    auto* row = new QHBoxLayout(switches);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_deviceSwitch->setObjectName(QStringLiteral("deviceTabSwitch"));
    m_pointSwitch->setObjectName(QStringLiteral("pointTabSwitch"));
    m_create->setObjectName(QStringLiteral("createButton"));
    for (QPushButton* b : {m_deviceSwitch, m_pointSwitch, m_create}) {
        b->setCursor(Qt::PointingHandCursor);
        b->setMinimumHeight(30);
    }
    row->addWidget(m_deviceSwitch);
    row->addWidget(m_pointSwitch);
    // The create button goes under the tab switch when the page is too narrow for both.
    top->addWidget(new projects::SplitRow(switches, m_create, this));
    m_search->setObjectName(QStringLiteral("assetSearch"));
    m_search->setClearButtonEnabled(true);
    m_search->setMinimumHeight(34);
    m_search->addAction(kitIcon(KitIcon::search, kitColor(KitColor::mutedText), 16), QLineEdit::LeadingPosition);
    top->addWidget(m_search);
    s.body->addLayout(top);
    // A stacked widget shows the first page added to it, so the devices come up first without a
    // call to setCurrentTab().
    m_stack->addWidget(m_devices);
    m_stack->addWidget(m_points);
    s.body->addWidget(m_stack, 1);

    connect(m_deviceSwitch, &QPushButton::clicked, this, [this] { setCurrentTab(Tab::device); });
    connect(m_pointSwitch, &QPushButton::clicked, this, [this] { setCurrentTab(Tab::monitoringPoint); });
    connect(m_create, &QPushButton::clicked, this, &AssetManagePage::create);
    // Both tabs get the keyword, so the search still holds after switching. The text is normalised
    // once here: " Pump A " becomes "pump a".
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        const QString keyword = text.trimmed().toLower();
        m_devices->setKeyword(keyword);
        m_points->setKeyword(keyword);
    });
    AppLocalizer::bind(this, [this, bar = s.bar] {
        bar->setTitle(AppL10n::current().assetManagementTitle(m_project.name));
        updateTexts();
    });
    KitResources::followStyle(this, [this] { updateTexts(); });
}

void AssetManagePage::setCurrentTab(Tab tab)
{
    if (tab == m_tab) {
        return;
    }
    m_tab = tab;
    // The two tabs are of different classes, and the conditional operator needs a common pointer
    // type, hence the cast.
    m_stack->setCurrentWidget(tab == Tab::device ? static_cast<QWidget*>(m_devices) : m_points);
    // Has to follow the change of m_tab, which updateTexts() reads to style the switches and name
    // the create button.
    updateTexts();
}

// Sets texts and colours together, because the callers overlap: a language change needs the texts,
// a theme change the colours and a tab change some of both.
void AssetManagePage::updateTexts()
{
    const AppL10n& t = AppL10n::current();
    const KitStyle& style = KitResources::style();
    const QString active = QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: "
                                          "15px; padding: 4px 16px; font-weight: bold; }")
                               .arg(kitCssColor(style.brand), kitCssColor(kitColor(KitColor::onAccent)));
    const QString idle = QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2; "
                                        "border-radius: 15px; padding: 4px 16px; }")
                             .arg(kitCssColor(style.text), kitCssColor(style.divider));
    m_deviceSwitch->setText(t.devicesTab());
    m_pointSwitch->setText(t.monitoringPointsTab());
    m_deviceSwitch->setStyleSheet(m_tab == Tab::device ? active : idle);
    m_pointSwitch->setStyleSheet(m_tab == Tab::monitoringPoint ? active : idle);
    m_create->setText(m_tab == Tab::device ? t.boundDevice() : t.assetAddPoint());
    m_create->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: "
                                           "13px; padding: 3px 12px; }")
                                .arg(kitCssColor(style.primary, 0.12), kitCssColor(style.primary)));
    m_search->setPlaceholderText(t.searchAction());
}

void AssetManagePage::create()
{
    // The tab is read at the moment of the click and passed on by value.
    QCoro::Task<> creating = m_calls.run([&] { return runCreate(m_tab); });
    Q_UNUSED(creating);
}

// Opens the create page that fits the tab and waits for it to close. `tab` is the coroutine's own
// copy, so the matching list is reloaded even if m_tab has changed in the meantime.
QCoro::Task<> AssetManagePage::runCreate(Tab tab)
{
    QPointer<AssetManagePage> self(this);
    auto saved = std::make_shared<bool>(false);
    QWidget* page = tab == Tab::device
        ? static_cast<QWidget*>(new DeviceBindPage(m_env, m_project, [saved] { *saved = true; }))
        : static_cast<QWidget*>(
            new SaveMonitoringPointPage(m_env, m_project, std::nullopt, [saved] { *saved = true; }));
    QCoro::Task<bool> pushing = projects::pushForResult(m_env, page, saved);
    const bool changed = co_await std::move(pushing);
    // Nothing is reloaded when the page is gone or the user left without saving.
    if (!self || !changed) {
        co_return;
    }
    if (tab == Tab::device) {
        // Counting up first gives the tab a number it has not seen, which is what makes
        // setReloadCounter() reload. The other list keeps its cards.
        m_devices->setReloadCounter(++m_deviceReload);
    } else {
        m_points->setReloadCounter(++m_pointReload);
    }
}
