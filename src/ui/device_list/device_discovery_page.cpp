/*
 * Shows the discovered devices as a grid of cards, with a normal and a search app bar,
 * placeholders for an empty result and a floating add button. User input goes to DeviceListModel;
 * its changed signal leads to render(), which derives texts and visibility from the model. The
 * model reaches dialogs, toasts and navigation through callbacks in its Deps, and is started only
 * after the widgets and connections exist. Work that suspends goes through runInBackground(), and
 * QPointers guard whatever may be closed before it finishes.
 */
#include "ui/device_list/device_discovery_page.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "app/login/login_state.h"
#include "core/async/detached.h"
#include "discovery/wifi_scanner.h"
#include "kit/kit_app_bar.h"
#include "kit/kit_button.h"
#include "kit/kit_colors.h"
#include "kit/kit_dialog.h"
#include "kit/kit_icons.h"
#include "kit/kit_resources.h"
#include "kit/kit_scroll.h"
#include "kit/kit_toast.h"
#include "kit/tween_wifi_icon.h"
#include "ui/device_list/device_grid.h"
#include "ui/device_list/device_list_icons.h"
#include "ui/device_list/device_save_page.h"
#include "ui/device_list/logic/device_search.h"
#include "ui/device_list/scan_dialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kMessageMs = 3000;
// The 28 px corner radius in restyle() is half of this and makes the button a circle, so the two
// have to change together.
constexpr int kFabSize = 56;
// Used on both sides of the button when room is reserved below the cards: 56 + 2 * 20 = 96 px.
constexpr int kFabMargin = 20;

QToolButton* barButton(QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setIconSize(QSize(24, 24));
    button->setFixedSize(40, 40);
    return button;
}

// The app bar of the search mode, in the app bar's colours.
class SearchBar : public QWidget {
public:
    // A plain QWidget subclass does not paint a background by itself. paintEvent() fills it and
    // reads the colour at each paint, so restyle() has nothing to do for this bar.
    explicit SearchBar(QWidget* parent)
        : QWidget(parent)
    {
        setFixedHeight(KitAppBar::kHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), KitResources::style().appBarBackground);
    }
};

// The add form can still be open when the list page and its model are gone. Throwing makes the
// save fail visibly to whoever awaits the task, where a plain return would look like a stored
// device.
QCoro::Task<> addThrough(QPointer<DeviceListModel> model, DeviceSaveItem item)
{
    if (!model) {
        throw std::runtime_error("the device list has been closed");
    }
    QCoro::Task<> adding = model->addDevice(std::move(item));
    co_await std::move(adding);
}

// Runs one confirmation of the rename dialog. The arguments are taken by value because the
// coroutine goes on after the click handler has returned. Only the outcome close shuts the dialog;
// with another outcome it stays open and can be confirmed again.
QCoro::Task<> confirmRename(
    QPointer<DeviceListModel> model, QPointer<KitDialog> dialog, DiscoveredDevice device, QString shown, QString text)
{
    if (!model || !dialog) {
        co_return;
    }
    // The disabled button also serves as the busy mark: the handler in editDevice() ignores a
    // confirmation while it is set.
    dialog->confirmButton()->setEnabled(false);
    QCoro::Task<DeviceListModel::EditOutcome> confirming = model->confirmEditName(device, shown, text);
    const DeviceListModel::EditOutcome outcome = co_await std::move(confirming);
    // The user can close the dialog while the model is working, and it deletes itself then.
    if (!dialog) {
        co_return;
    }
    dialog->confirmButton()->setEnabled(true);
    if (outcome == DeviceListModel::EditOutcome::close) {
        dialog->accept();
    }
}

} // namespace

DeviceDiscoveryPage::DeviceDiscoveryPage(DeviceListPageDeps deps, QWidget* parent)
    : QWidget(parent)
    , m_deps(std::move(deps))
{
    // makeCard() copies this function into each card's dependencies, so the default has to be in
    // place before the first card is made.
    if (!m_deps.probeNetwork) {
        m_deps.probeNetwork = makeProbeNetwork();
    }
    setAutoFillBackground(true);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // App bars: normal and search mode.
    m_bars = new QStackedWidget(this);
    m_bars->setFixedHeight(KitAppBar::kHeight);
    m_bar = new KitAppBar(QString(), m_bars);
    m_searchAction = barButton(m_bar);
    m_scanAction = barButton(m_bar);
    m_scanTween = new TweenWifiIcon(24, m_scanAction);
    // The animation is a child lying on top of the scan button; without this attribute it would
    // swallow the clicks meant for the button.
    m_scanTween->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Centres the 24 px animation in the 40 px button: (40 - 24) / 2 = 8.
    m_scanTween->move(8, 8);
    m_scanTween->hide();
    m_addAction = barButton(m_bar);
    m_bar->addAction(m_searchAction);
    m_bar->addAction(m_scanAction);
    m_bar->addAction(m_addAction);
    m_searchBar = new SearchBar(m_bars);
    auto* searchRow = new QHBoxLayout(m_searchBar);
    searchRow->setContentsMargins(4, 0, 6, 0);
    searchRow->setSpacing(4);
    m_searchBack = barButton(m_searchBar);
    m_searchField = new QLineEdit(m_searchBar);
    m_searchField->setFrame(false);
    m_searchField->setMinimumHeight(36);
    // Lets eventFilter() see the Escape key before the field does.
    m_searchField->installEventFilter(this);
    m_clearSearch = barButton(m_searchBar);
    searchRow->addWidget(m_searchBack);
    searchRow->addWidget(m_searchField, 1);
    searchRow->addWidget(m_clearSearch);
    m_bars->addWidget(m_bar);
    m_bars->addWidget(m_searchBar);
    root->addWidget(m_bars);

    // Body: the placeholders behind the scrolling grid, and the floating add button.
    m_body = new QWidget(this);
    auto* layers = new QStackedLayout(m_body);
    // StackAll keeps all layers shown at once instead of only the current one. Which layer is seen
    // and which gets the mouse is settled in render() by visibility, stacking order and mouse
    // transparency.
    layers->setStackingMode(QStackedLayout::StackAll);
    root->addWidget(m_body, 1);
    m_body->installEventFilter(this);

    m_noMatch = new QWidget(m_body);
    {
        auto* column = new QVBoxLayout(m_noMatch);
        column->addStretch(1);
        m_noMatchIcon = new QLabel(m_noMatch);
        m_noMatchIcon->setAlignment(Qt::AlignCenter);
        m_noMatchText = new QLabel(m_noMatch);
        m_noMatchText->setAlignment(Qt::AlignCenter);
        column->addWidget(m_noMatchIcon);
        column->addWidget(m_noMatchText);
        column->addStretch(1);
    }
    m_placeholder = new QWidget(m_body);
    {
        auto* column = new QVBoxLayout(m_placeholder);
        column->setSpacing(10);
        column->addStretch(1);
        m_placeholderIcon = new QLabel(m_placeholder);
        m_placeholderIcon->setAlignment(Qt::AlignCenter);
        m_placeholderTitle = new QLabel(m_placeholder);
        m_placeholderTitle->setAlignment(Qt::AlignCenter);
        QFont f = m_placeholderTitle->font();
        f.setPixelSize(18);
        f.setBold(true);
        m_placeholderTitle->setFont(f);
        m_placeholderText = new QLabel(m_placeholder);
        m_placeholderText->setAlignment(Qt::AlignCenter);
        // The two buttons share one widget, so that render() can hide them together while a scan
        // runs.
        m_placeholderButtons = new QWidget(m_placeholder);
        auto* row = new QHBoxLayout(m_placeholderButtons);
        row->setContentsMargins(0, 10, 0, 0);
        row->setSpacing(16);
        m_emptyScan = new KitButton(KitButton::Kind::primary, QString(), m_placeholderButtons);
        m_emptyAdd = new KitButton(KitButton::Kind::light, QString(), m_placeholderButtons);
        row->addStretch(1);
        row->addWidget(m_emptyScan);
        row->addWidget(m_emptyAdd);
        row->addStretch(1);
        column->addWidget(m_placeholderIcon);
        column->addWidget(m_placeholderTitle);
        column->addWidget(m_placeholderText);
        column->addWidget(m_placeholderButtons);
        column->addStretch(1);
    }
    // The scroll area lies in front of the placeholder, so its background stays clear; an opaque
    // one would hide the placeholder when there are no cards.
    m_scroll = kitScrollArea(
        nullptr, m_body, {.background = KitScrollOptions::Background::clear, .horizontal = Qt::ScrollBarAlwaysOff});
    auto* content = new QWidget();
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    // Room below the last card for the floating add button, so that every card can be
    // scrolled clear of it.
    column->setContentsMargins(0, 0, 0, kFabSize + 2 * kFabMargin);
    column->setSpacing(0);
    m_progress = new QProgressBar(content);
    // An equal minimum and maximum of 0 turns the bar into a busy indicator, since a scan has no
    // known length here.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(3);
    column->addWidget(m_progress);
    auto* headerRow = new QHBoxLayout();
    headerRow->setContentsMargins(16, 12, 16, 8);
    m_header = new QLabel(content);
    QFont hf = m_header->font();
    hf.setPixelSize(14);
    hf.setBold(true);
    m_header->setFont(hf);
    m_headerScanning = new QLabel(content);
    headerRow->addWidget(m_header);
    headerRow->addStretch(1);
    headerRow->addWidget(m_headerScanning);
    column->addLayout(headerRow);
    auto* gridRow = new QHBoxLayout();
    gridRow->setContentsMargins(12, 0, 12, 0);
    // The first function builds a new card, the second puts a newer device record into a card that
    // already exists.
    m_grid = new DeviceGrid([this](const DiscoveredDevice& d, QWidget* p) { return makeCard(d, p); },
        [](DeviceItem* card, const DiscoveredDevice& d) { card->setDevice(d); }, content);
    gridRow->addWidget(m_grid);
    column->addLayout(gridRow);
    column->addStretch(1);
    m_scroll->setWidget(content);
    layers->addWidget(m_noMatch);
    layers->addWidget(m_placeholder);
    layers->addWidget(m_scroll);

    // The button is a child of the body but in no layout, so placeFloatingButton() has to position
    // it whenever the body changes size.
    m_fab = new QToolButton(m_body);
    m_fab->setFixedSize(kFabSize, kFabSize);
    m_fab->setIconSize(QSize(26, 26));
    m_fab->setCursor(Qt::PointingHandCursor);
    m_fab->raise();

    // The page's algorithm.
    DeviceListModel::Deps modelDeps;
    modelDeps.makeDiscovery = m_deps.makeDiscovery;
    modelDeps.preferences = m_deps.preferences;
    modelDeps.signedIn = [this] { return signedIn(); };
    // The callbacks below can be called from a task that resumes after the page has closed, so
    // they hold the page weakly and test it on each call.
    QPointer<DeviceDiscoveryPage> self(this);
    // Once the page is gone, the dialog is asked for without a parent, as signed out and without a
    // scanner.
    modelDeps.showScanDialog = [self](ScanDialogRequest request) {
        const bool in = self && self->signedIn();
        std::shared_ptr<WifiScanner> scanner = self ? self->scanner() : nullptr;
        return ScanDialog::ask(self.data(), std::move(request), in, std::move(scanner));
    };
    modelDeps.showMessage = [self](const QString& text) {
        if (self) {
            KitToast::show(self, text, KitToast::Kind::success, kMessageMs);
        }
    };
    modelDeps.showToast = [self](const QString& text) {
        if (self) {
            KitToast::show(self, text);
        }
    };
    modelDeps.setPlatformEntityId = m_deps.setPlatformEntityId;
    modelDeps.openDevicePage = m_deps.openDevicePage;
    modelDeps.renameOnDevice = m_deps.renameOnDevice;
    m_model = new DeviceListModel(std::move(modelDeps), this);
    connect(m_model, &DeviceListModel::changed, this, &DeviceDiscoveryPage::render);

    // The search mode comes before the focus, because the field sits on the bar that render()
    // brings up only while the model is searching.
    connect(m_searchAction, &QToolButton::clicked, m_model, [this] {
        m_model->openSearch();
        m_searchField->setFocus();
    });
    // This button serves both states, and its tooltip changes to stopping while a scan runs; the
    // button in the placeholder is shown only when no scan runs. A failure is logged as "The scan
    // failed: " followed by the error.
    connect(m_scanAction, &QToolButton::clicked, m_model,
        [this] { runInBackground(m_model->onScanButton(), QStringLiteral("The scan failed")); });
    connect(m_emptyScan, &QPushButton::clicked, m_model,
        [this] { runInBackground(m_model->startDiscoveryFromButton(), QStringLiteral("The scan failed")); });
    connect(m_addAction, &QToolButton::clicked, this, &DeviceDiscoveryPage::openAddForm);
    connect(m_emptyAdd, &QPushButton::clicked, this, &DeviceDiscoveryPage::openAddForm);
    connect(m_fab, &QToolButton::clicked, this, &DeviceDiscoveryPage::openAddForm);
    connect(m_searchBack, &QToolButton::clicked, m_model, &DeviceListModel::closeSearch);
    // Clears the text in the model and not in the field; render() then copies the empty text over.
    connect(m_clearSearch, &QToolButton::clicked, m_model, [this] { m_model->setSearchText(QString()); });
    connect(m_searchField, &QLineEdit::textChanged, m_model, &DeviceListModel::setSearchText);
    // Cards hold their own set of handlers, and the edit handler is present only when signed in.
    // Cards that exist already therefore need a new set when the sign-in state changes.
    if (m_deps.context->loginState) {
        connect(m_deps.context->loginState, &LoginState::authenticatedChanged, this, [this] {
            for (DeviceItem* card : m_grid->cards()) {
                card->setHandlers(cardHandlers());
            }
        });
    }

    KitResources::followStyle(this, [this] { restyle(); });
    // Sets the texts that depend on the language alone. Those that also depend on the model, such
    // as the device count and the scan tooltip, are left to render() at the end.
    AppLocalizer::bind(this, [this] {
        const AppL10n& l10n = AppL10n::current();
        m_bar->setTitle(l10n.devicesDiscoverTitle());
        m_searchAction->setToolTip(l10n.searchAction());
        m_addAction->setToolTip(l10n.addAction());
        m_fab->setToolTip(l10n.addAction());
        m_searchBack->setToolTip(l10n.back());
        m_clearSearch->setToolTip(l10n.clearAction());
        m_searchField->setPlaceholderText(l10n.searchDeviceHint());
        m_emptyScan->setText(l10n.startScan());
        m_emptyAdd->setText(l10n.addAction());
        m_noMatchText->setText(l10n.noMatchingDevice());
        m_placeholderTitle->setText(l10n.noDeviceFound());
        render();
    });
    // Started last, so that a change signalled during the start finds the page complete. The
    // render() after it draws the first state even if the start signals nothing.
    m_model->start();
    render();
}

DeviceDiscoveryPage::~DeviceDiscoveryPage() = default;

// A missing login state counts as signed out; the context itself has to be present.
bool DeviceDiscoveryPage::signedIn() const
{
    return m_deps.context->loginState && m_deps.context->loginState->authenticated();
}

// Creates the scanner on first use and keeps it, so that later scan dialogs share the same one.
// The result is null when no factory was given.
std::shared_ptr<WifiScanner> DeviceDiscoveryPage::scanner()
{
    if (!m_scanner && m_deps.wifiScanner) {
        m_scanner = m_deps.wifiScanner();
    }
    return m_scanner;
}

// Builds the actions of one card. They hold the model weakly, so a tap after the model has gone
// does nothing, and each starts its task without waiting, with failures going to the log. The edit
// action is left unset when signed out, which is why the set has to be renewed on a sign-in
// change.
DeviceItem::Handlers DeviceDiscoveryPage::cardHandlers()
{
    DeviceItem::Handlers handlers;
    QPointer<DeviceListModel> model(m_model);
    handlers.onTap = [model](const DiscoveredDevice& d) {
        if (model) {
            runInBackground(model->connectToDevice(d), QStringLiteral("Opening the device failed"));
        }
    };
    handlers.onDelete = [model](const DiscoveredDevice& d) {
        if (model) {
            runInBackground(model->deleteDevice(d), QStringLiteral("Deleting the device failed"));
        }
    };
    if (signedIn()) {
        QPointer<DeviceDiscoveryPage> self(this);
        handlers.onEdit = [self](const DiscoveredDevice& d) {
            if (self) {
                self->editDevice(d);
            }
        };
    }
    handlers.onTogglePin = [model](const DiscoveredDevice& d) {
        if (model) {
            runInBackground(model->toggleDevicePin(d), QStringLiteral("Pinning the device failed"));
        }
    };
    return handlers;
}

DeviceItem* DeviceDiscoveryPage::makeCard(const DiscoveredDevice& device, QWidget* parent)
{
    DeviceCardModel::Deps deps {m_deps.probeNetwork, m_deps.probeTiming, m_deps.checkActive};
    return new DeviceItem(device, std::move(deps), cardHandlers(), parent);
}

void DeviceDiscoveryPage::openAddForm()
{
    // Without a navigation callback there is nowhere to show the form, so the add buttons do
    // nothing.
    if (!m_deps.context->push) {
        return;
    }
    QPointer<DeviceListModel> model(m_model);
    auto onSave = [model](DeviceSaveItem item) { return addThrough(model, std::move(item)); };
    m_deps.context->push(new DeviceSave(std::move(onSave), m_deps.context->back));
}

// Opens the rename dialog and returns at once; confirmRename() does the work later. The name shown
// at the opening is kept and passed to the model next to the typed text.
void DeviceDiscoveryPage::editDevice(const DiscoveredDevice& device)
{
    const QString shown = deviceDisplayName(device);
    auto* dialog = new KitDialog(AppL10n::current().editDeviceName(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    auto* field = new QLineEdit(shown, dialog);
    field->setPlaceholderText(AppL10n::current().enterDeviceName());
    field->setMinimumWidth(300);
    dialog->setBody(field);
    QPointer<DeviceListModel> model(m_model);
    QPointer<KitDialog> guard(dialog);
    dialog->addCancelConfirm([model, guard, field, device, shown] {
        // Testing the guard first also covers field, which is a child of the dialog and goes with
        // it. The button is disabled while an earlier confirmation runs, so a second one cannot
        // start a parallel rename.
        if (guard && guard->confirmButton()->isEnabled()) {
            runInBackground(confirmRename(model, guard, device, shown, field->text()),
                QStringLiteral("Renaming the device failed"));
        }
    });
    dialog->open();
    field->setFocus();
    // With the old name selected, typing replaces it.
    field->selectAll();
}

void DeviceDiscoveryPage::restyle()
{
    const KitStyle& s = KitResources::style();
    QPalette pal = palette();
    pal.setColor(QPalette::Window, s.background);
    setPalette(pal);
    m_searchAction->setIcon(kitIcon(KitIcon::search, s.appBarText, 24));
    m_scanAction->setIcon(kitIcon(KitIcon::wifiOff, s.appBarText, 24));
    m_addAction->setIcon(deviceListIcon(DeviceListIcon::add, s.appBarText, 24));
    m_searchBack->setIcon(kitIcon(KitIcon::back, s.appBarText, 24));
    m_clearSearch->setIcon(kitIcon(KitIcon::close, s.appBarText, 24));
    QPalette fieldPal = m_searchField->palette();
    fieldPal.setColor(QPalette::Base, s.appBarBackground);
    fieldPal.setColor(QPalette::Text, s.appBarText);
    m_searchField->setPalette(fieldPal);
    QFont ff = m_searchField->font();
    ff.setPixelSize(16);
    m_searchField->setFont(ff);
    m_noMatchIcon->setPixmap(deviceListIconPixmap(DeviceListIcon::searchOff, s.secondaryText, 64, devicePixelRatioF()));
    m_placeholderIcon->setPixmap(
        deviceListIconPixmap(DeviceListIcon::devicesLarge, s.secondaryText, 72, devicePixelRatioF()));
    for (QLabel* label : {m_noMatchText, m_placeholderText, m_headerScanning}) {
        QPalette lp = label->palette();
        lp.setColor(QPalette::WindowText, s.secondaryText);
        label->setPalette(lp);
    }
    QPalette tp = m_placeholderTitle->palette();
    tp.setColor(QPalette::WindowText, s.text);
    m_placeholderTitle->setPalette(tp);
    m_header->setPalette(tp);
    // The style sheet holds fixed colour values, so it has to be written again on each style
    // change.
    m_progress->setStyleSheet(
        QStringLiteral("QProgressBar{border:none;background:%1;}QProgressBar::chunk{background:%2;}")
            .arg(s.divider.name(), s.primary.name()));
    // The hover and pressed colours derive from the primary one: a brightness of 200 becomes 220
    // with lighter(110) and about 174 with darker(115).
    m_fab->setIcon(deviceListIcon(DeviceListIcon::add, kitColor(KitColor::onAccent), 26));
    m_fab->setStyleSheet(QStringLiteral("QToolButton{background:%1;border:none;border-radius:28px;}"
                                        "QToolButton:hover{background:%2;}QToolButton:pressed{background:%3;}")
                             .arg(s.primary.name(), s.primary.lighter(110).name(), s.primary.darker(115).name()));
}

// Brings the widgets in line with the model and can be called at any time after construction. It
// keeps no record of what was shown before, so each state has to be set in both directions, shown
// and hidden.
void DeviceDiscoveryPage::render()
{
    if (!m_model) {
        return;
    }
    const AppL10n& l10n = AppL10n::current();
    const bool scanning = m_model->scanning();
    const bool searching = m_model->searching();
    m_bars->setCurrentWidget(searching ? m_searchBar : static_cast<QWidget*>(m_bar));
    // While the user types, field and model already agree and the cursor is left alone, as
    // setText() would move it to the end. When the model changed the text itself, the blocker
    // keeps textChanged from sending it back to the model.
    if (m_searchField->text() != m_model->searchText()) {
        const QSignalBlocker block(m_searchField);
        m_searchField->setText(m_model->searchText());
    }
    m_clearSearch->setVisible(!m_model->searchText().isEmpty());
    m_scanAction->setToolTip(scanning ? l10n.stopScan() : l10n.startScan());
    // The icon is empty during a scan because the animation is drawn in its place.
    m_scanAction->setIcon(scanning ? QIcon() : kitIcon(KitIcon::wifiOff, KitResources::style().appBarText, 24));
    m_scanTween->setVisible(scanning);

    const QList<DiscoveredDevice> shown = m_model->filteredDevices();
    const bool empty = m_model->devices().isEmpty();
    // Takes precedence over the placeholder. With 3 devices and a search that fits none, noMatch
    // is true and empty is false; a search over an empty list also gives noMatch. Only an empty
    // list without search text leads to the placeholder.
    const bool noMatch = !m_model->searchText().isEmpty() && shown.isEmpty();
    m_noMatch->setVisible(noMatch);
    // Only over an empty list: once cards show, "Scanning devices..." stands in the header.
    m_placeholder->setVisible(!noMatch && empty);
    m_placeholderTitle->setVisible(empty);
    m_placeholderText->setText(scanning ? l10n.scanningDevices() : l10n.clickToStartScanning());
    m_placeholderButtons->setVisible(!scanning && empty);
    m_scroll->setVisible(!noMatch);
    // With nothing listed and no scan, the placeholder's buttons take the input.
    m_scroll->setAttribute(Qt::WA_TransparentForMouseEvents, !scanning && empty);
    // Otherwise the cards take it: the placeholder lies over them while a scan runs.
    m_placeholder->setAttribute(Qt::WA_TransparentForMouseEvents, scanning || !empty);
    m_progress->setVisible(scanning);
    // Counts the cards after filtering: with 5 devices and 2 matches the header says 2.
    m_header->setText(l10n.foundDevices(static_cast<int>(shown.size())));
    m_headerScanning->setText(l10n.scanningDevices());
    m_headerScanning->setVisible(scanning);
    m_grid->setDevices(noMatch ? QList<DiscoveredDevice>() : shown);
    // The placeholder lies behind the grid: cards cover it.
    m_scroll->raise();
    // Has to follow the raising of the scroll area, which would otherwise cover the button.
    m_fab->raise();
}

bool DeviceDiscoveryPage::showsSearchBar() const
{
    return m_bars->currentWidget() == m_searchBar;
}
// isHidden() reports what render() has set for the widget itself. isVisible() would also be false
// whenever the page or its window is not on screen, so these queries would fail before the first
// show.
bool DeviceDiscoveryPage::showsNoMatch() const
{
    return !m_noMatch->isHidden();
}
bool DeviceDiscoveryPage::showsPlaceholder() const
{
    return !m_placeholder->isHidden();
}
bool DeviceDiscoveryPage::placeholderButtonsShown() const
{
    return !m_placeholderButtons->isHidden();
}
// True when the list is empty and no scan runs, the state in which clicks have to reach the
// placeholder's buttons behind the scroll area.
bool DeviceDiscoveryPage::gridIgnoresInput() const
{
    return m_scroll->testAttribute(Qt::WA_TransparentForMouseEvents);
}
// Gives an empty string while the title is hidden. placeholderText() and headerText() return their
// text whether it is shown or not.
QString DeviceDiscoveryPage::placeholderTitle() const
{
    return m_placeholderTitle->isHidden() ? QString() : m_placeholderTitle->text();
}
QString DeviceDiscoveryPage::placeholderText() const
{
    return m_placeholderText->text();
}
QString DeviceDiscoveryPage::headerText() const
{
    return m_header->text();
}
bool DeviceDiscoveryPage::headerShowsScanning() const
{
    return !m_headerScanning->isHidden();
}
bool DeviceDiscoveryPage::showsProgress() const
{
    return !m_progress->isHidden();
}

void DeviceDiscoveryPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Show events come again each time the page returns to the screen; the flag lets only the
    // first one schedule the check.
    if (!m_updateCheckStarted) {
        m_updateCheckStarted = true;
        // After the first frame, once per run of the application (the check knows).
        QTimer::singleShot(0, this, [this] {
            // The page may have been hidden again between the show event and this timer. If it was
            // destroyed, the timer is dropped, as the page is its context object.
            if (isVisible() && m_deps.startUpdateCheck) {
                m_deps.startUpdateCheck(this);
            }
        });
    }
    placeFloatingButton();
}

void DeviceDiscoveryPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeFloatingButton();
}

// Puts the button in the lower right corner in the body's coordinates: in a body of 400 x 600 it
// goes to x = 400 - 56 - 20 = 324 and y = 600 - 56 - 20 = 524.
void DeviceDiscoveryPage::placeFloatingButton()
{
    m_fab->move(m_body->width() - m_fab->width() - kFabMargin, m_body->height() - m_fab->height() - kFabMargin);
    m_fab->raise();
}

void DeviceDiscoveryPage::mouseReleaseEvent(QMouseEvent* event)
{
    // The mouse's back button is a back navigation: it closes the search mode.
    if (event->button() == Qt::BackButton && m_model->handleBackNavigation()) {
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

bool DeviceDiscoveryPage::eventFilter(QObject* watched, QEvent* event)
{
    // The button's place depends on the body's size, so the body's own resize is watched. The
    // event is not consumed here.
    if (watched == m_body && event->type() == QEvent::Resize) {
        placeFloatingButton();
    }
    if (watched == m_searchField && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // Escape is consumed whatever the model answers, so it does not travel on to the field or
        // its parents.
        m_model->handleBackNavigation();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
