/*
 * Draws the device page's top bar and the connection dialog it opens, both fed by the state
 * objects in the device scope. State, language and style signals lead to the render methods, which
 * read the current state afresh and turn it into icons, texts and tool tips through the indicator
 * helpers. Device attributes drive the signal and run state, while the cloud icon depends on both
 * the connection and the refresher's fields. Absent state objects are drawn as idle or
 * disconnected. The refresher is started last, once its signal has a receiver.
 */
#include "app/device_page/home_app_bar.h"

#include "app/device_page/cloud_status_refresher.h"
#include "app/device_page/device_status_view_model.h"
#include "app/device_page/device_views.h"
#include "app/device_page/home_icons.h"
#include "app/device_page/home_indicators.h"
#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "app/settings/app_config_bloc.h"
#include "kit/kit_button.h"
#include "kit/kit_resources.h"
#include "kit/kit_toast.h"
#include "state/web_socket_bloc.h"
#include "state/wy_device_bloc.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The 22 pixel icon sits in a fixed 34 pixel square, so swapping icons never shifts the row.
// Without a focus policy, a click leaves the keyboard focus where it was.
QToolButton* iconButton(QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIconSize(QSize(22, 22));
    button->setFixedSize(34, 34);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// Counts as off while no configuration object exists.
bool advancedModeOn()
{
    AppConfigBloc* bloc = AppConfigBloc::instance();
    return bloc && bloc->state().advancedModeOn();
}

} // namespace

// `scope` is moved into m_scope, so everything after it must read m_scope. The refresher's
// initialiser does so, which works because m_scope is declared first in the class and members are
// initialised in declaration order.
HomeAppBar::HomeAppBar(DeviceScope scope, QString title, bool back, QWidget* parent)
    : QWidget(parent)
    , m_scope(std::move(scope))
    , m_titleText(std::move(title))
    , m_back(iconButton(this))
    , m_title(new QLabel(this))
    , m_signal(iconButton(this))
    , m_chip(new QPushButton(this))
    , m_connection(iconButton(this))
    , m_cloud(iconButton(this))
    , m_refresher(new CloudStatusRefresher(CloudStatusRefresher::deviceReader(&m_scope.settings().apiClient()),
          m_scope.settings().timings.cloudRefresh, this))
{
    setFixedHeight(kHeight);
    setAttribute(Qt::WA_StyledBackground, false);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 10, 0);
    row->setSpacing(4);
    m_back->setVisible(back);
    connect(m_back, &QToolButton::clicked, this, [this] { m_scope.settings().pop(); });
    row->addWidget(m_back);
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(17);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    // A long title (a sub-page's name in Russian) is cut with an ellipsis where the
    // indicators leave too little room, and shown whole in its tool tip.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The label's width is settled by the layout only later, so the text is cut again at each
    // resize seen by the filter; the call below only sets a first text.
    m_title->installEventFilter(this);
    showTitle();
    row->addWidget(m_title, 1);

    m_chip->setFlat(true);
    m_chip->setCursor(Qt::PointingHandCursor);
    m_chip->setFocusPolicy(Qt::NoFocus);
    m_chip->setIconSize(QSize(18, 18));
    row->addWidget(m_signal);
    row->addWidget(m_chip);
    row->addWidget(m_connection);
    row->addWidget(m_cloud);

    // The tool tip is read at the click, so the toast shows the level drawn last.
    connect(m_signal, &QToolButton::clicked, this, [this] { KitToast::show(this, m_signal->toolTip()); });
    connect(m_chip, &QPushButton::clicked, this, [this] {
        openDeviceView(deviceviews::startMeasure, DevicePopupArg {this, m_scope});
    });
    connect(m_connection, &QToolButton::clicked, this, [this] {
        // The dialog is owned by the window and deletes itself on closing. open() returns at once,
        // so the bar keeps following state changes while the dialog is up.
        auto* dialog = new ConnectionStatusDialog(m_scope.connection, window());
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->open();
    });
    // Advanced mode is read at the click, so a change made after the bar was built still counts.
    connect(m_cloud, &QToolButton::clicked, this, [this] {
        openDeviceView(deviceviews::cloudSettings, CloudSettingsArg {this, m_scope, advancedModeOn()});
    });

    if (m_scope.attributes) {
        connect(m_scope.attributes, &WyDeviceBloc::stateChanged, this, [this] { renderDevice(); });
    }
    // The link in use also decides the cloud icon: on losing the connection it must fall back to
    // unknown even though the refresher's fields have not changed. Hence both are redrawn.
    if (m_scope.connection) {
        connect(m_scope.connection, &WebSocketBloc::stateChanged, this, [this] {
            renderConnection();
            renderCloud();
        });
    }
    connect(m_refresher, &CloudStatusRefresher::fieldsChanged, this, [this] { renderCloud(); });
    AppLocalizer::bind(this, [this] {
        renderDevice();
        renderConnection();
        renderCloud();
    });
    // An icon is drawn in a given colour and does not follow the palette, so the back arrow is
    // made anew for each style.
    KitResources::followStyle(this, [this] {
        QPalette pal = palette();
        pal.setColor(QPalette::WindowText, KitResources::style().appBarText);
        setPalette(pal);
        m_back->setIcon(homeIcon(HomeIcon::back, KitResources::style().appBarText, 22));
        update();
    });
    // The indicators also carry their colours inside icons and a style sheet, so they are rebuilt
    // as well as repainted.
    connect(&KitResources::instance(), &KitResources::styleChanged, this, [this] {
        renderDevice();
        renderConnection();
        renderCloud();
    });
    m_refresher->start();
}

HomeAppBar::~HomeAppBar() = default;

void HomeAppBar::setTitle(const QString& title)
{
    m_titleText = title;
    showTitle();
}

QString HomeAppBar::title() const
{
    return m_titleText;
}

// Cuts the text to the label's present width but leaves m_titleText whole, so a wider label can
// show more again. The tool tip is set only when something was cut.
void HomeAppBar::showTitle()
{
    const QString shown = m_title->fontMetrics().elidedText(m_titleText, Qt::ElideRight, m_title->width());
    m_title->setText(shown);
    m_title->setToolTip(shown == m_titleText ? QString() : m_titleText);
}

// Refits the title when its room or font changes. The event is passed on, not consumed, so the
// label still handles it. New text cannot change the label's width, since its horizontal size
// policy ignores the text, so this does not set off further width changes.
bool HomeAppBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_title && (event->type() == QEvent::Resize || event->type() == QEvent::FontChange)) {
        showTitle();
    }
    return QWidget::eventFilter(watched, event);
}

void HomeAppBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), KitResources::style().appBarBackground);
    p.setPen(QPen(KitResources::style().divider, KitResources::style().dividerWidth));
    // The half pixel centres the line on the last pixel row: with a height of 50 it runs at y =
    // 49.5.
    p.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
}

void HomeAppBar::renderDevice()
{
    const std::optional<WyDeviceAttribute> attributes
        = m_scope.attributes ? m_scope.attributes->state().deviceAttribute : std::nullopt;
    // Without attributes the empty text gives no level, and the signal button is hidden instead of
    // showing a low signal.
    const std::optional<int> level = signalLevelOf(attributes ? attributes->signalQuality : QString());
    m_signal->setVisible(level.has_value());
    if (level) {
        // at() needs a valid index; signalLevelOf clamps to 0 to 2 and the list has three rows.
        const SignalQualityItem item = getSignalQualityList().at(*level);
        m_signal->setIcon(homeIcon(item.icon, item.color, 22));
        m_signal->setToolTip(item.label);
    }
    const StatusItem status = findStatusItem(attributes ? attributes->wyDeviceStatus : WyDeviceStatus::idle);
    m_chip->setIcon(homeIcon(status.icon, status.color, 18));
    m_chip->setText(status.label);
    m_chip->setToolTip(AppL10n::current().deviceStatusTooltip(status.label));
    // name() gives the colour as #rrggbb, so any transparency is dropped from the text colour.
    m_chip->setStyleSheet(
        QStringLiteral("QPushButton{color:%1;font-size:12px;border:none;padding:2px 6px;}").arg(status.color.name()));
}

// The phase chooses icon and colour; the link only adds the words in brackets to the tool tip.
void HomeAppBar::renderConnection()
{
    const WebSocketPhase phase = m_scope.connection ? m_scope.connection->state().phase : WebSocketPhase::disconnected;
    const WebsocketConnectStatus link
        = m_scope.connection ? m_scope.connection->getStatus() : WebsocketConnectStatus::disconnected;
    const ConnectionStatus status = ConnectionStatus::fromPhase(phase);
    m_connection->setIcon(homeIcon(status.icon, status.color, 22));
    m_connection->setToolTip(connectionTooltip(phase, link));
}

// Called for a new link as well as for new fields, and combines the latest of both.
void HomeAppBar::renderCloud()
{
    const WebsocketConnectStatus link
        = m_scope.connection ? m_scope.connection->getStatus() : WebsocketConnectStatus::disconnected;
    const CloudIndicator cloud = cloudIndicator(link, m_refresher->fields());
    m_cloud->setIcon(homeIcon(cloud.icon, cloud.color, 22));
    m_cloud->setToolTip(cloud.tooltip);
}

ConnectionStatusDialog::ConnectionStatusDialog(WebSocketBloc* connection, QWidget* parent)
    : QDialog(parent)
    , m_connection(connection)
    , m_icon(new QLabel(this))
    , m_text(new QLabel(this))
{
    setModal(true);
    setMinimumWidth(320);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(16);
    auto* title = new QLabel(this);
    QFont f = title->font();
    f.setPixelSize(18);
    f.setBold(true);
    title->setFont(f);
    column->addWidget(title);
    auto* line = new QHBoxLayout();
    line->setSpacing(8);
    line->addWidget(m_icon);
    m_text->setWordWrap(true);
    line->addWidget(m_text, 1);
    column->addLayout(line);
    auto* cancel = new KitButton(KitButton::Kind::light, QString(), this);
    cancel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    column->addWidget(cancel);
    // The connection may be null, and the QPointer turns null if it is destroyed while the dialog
    // is open; render() then shows disconnected.
    if (m_connection) {
        connect(m_connection, &WebSocketBloc::stateChanged, this, [this] { render(); });
    }
    AppLocalizer::bind(this, [this, title, cancel] {
        title->setText(AppL10n::current().connectionStatusTitle());
        setWindowTitle(title->text());
        cancel->setText(AppL10n::current().cancel());
        render();
    });
    KitResources::followStyle(this, [this] {
        QPalette pal = palette();
        pal.setColor(QPalette::Window, KitResources::style().surface);
        pal.setColor(QPalette::WindowText, KitResources::style().text);
        setPalette(pal);
    });
}

QString ConnectionStatusDialog::text() const
{
    return m_text->text();
}

void ConnectionStatusDialog::render()
{
    const WebSocketPhase phase = m_connection ? m_connection->state().phase : WebSocketPhase::disconnected;
    const WebsocketConnectStatus link = m_connection ? m_connection->getStatus() : WebsocketConnectStatus::disconnected;
    const ConnectionStatus status = ConnectionStatus::fromPhase(phase);
    // A label shows the pixmap as given, so the screen's pixel ratio is passed along to keep the
    // 18 pixel icon sharp on dense screens.
    m_icon->setPixmap(homeIconPixmap(status.icon, status.color, 18, devicePixelRatioF()));
    m_text->setText(connectionDialogText(phase, link));
}
