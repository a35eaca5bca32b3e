/*
 * Shows one device: a loading page first, then an app bar with an overview tab and a settings tab
 * once the device session reports that it is initialized. The page creates the session, starts it
 * in the constructor and closes it in the destructor, after the views that use it are gone. Views
 * ask for sub-pages by key through a callback, and the page pushes them through its configuration.
 * Connection changes pass through an announcer, which decides whether a banner appears. The free
 * functions at the end check the device id, create the page and can wait until it is destroyed.
 */
#include "ui/device_home/device_overview.h"

#include "app/device_page/device_views.h"
#include "app/device_page/home_app_bar.h"
#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "core/async/waits.h"
#include "core/log.h"
#include "core/path_component.h"
#include "kit/kit_resources.h"
#include "kit/kit_tabs.h"
#include "kit/kit_toast.h"
#include "kit/loading_page.h"
#include "state/device_session.h"
#include "state/web_socket_bloc.h"
#include "state/wy_device_bloc.h"
#include "storage/database_worker.h"
#include "ui/device_home/logic/device_page_rules.h"
#include "ui/device_home/measurement_tab.h"
#include "ui/device_home/message_banner.h"
#include "ui/device_home/target_manage.h"
#include "ui/device_home/view_image.h"

#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

// The session is made from the members, not the parameters, because both parameters have been
// moved from by then.
DeviceOverview::DeviceOverview(QString deviceId, DeviceHomeConfigPtr config, QWidget* parent)
    : QWidget(parent)
    , m_deviceId(std::move(deviceId))
    , m_config(std::move(config))
    , m_session(new DeviceSession(
          m_deviceId, m_config->apiClient(), DatabaseWorker::instance(), sessionOptionsOf(m_config), this))
    , m_stack(new QStackedWidget(this))
    , m_loading(new LoadingPage(m_stack))
{
    setObjectName(QStringLiteral("DeviceOverview"));
    setAutoFillBackground(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_stack);
    m_stack->addWidget(m_loading);
    KitResources::followStyle(this, [this] {
        QPalette pal = palette();
        pal.setColor(QPalette::Window, KitResources::style().background);
        setPalette(pal);
    });

    connect(m_session, &DeviceSession::initialized, this, [this] { buildContent(); });
    // A failure shows only a message; the loading page stays, as nothing but buildContent replaces
    // it.
    connect(m_session, &DeviceSession::initializationFailed, this,
        [this](const QString& error) { KitToast::show(this, AppL10n::current().deviceInitFailed(error)); });
    connect(m_session, &DeviceSession::clockDriftTooLarge, this,
        [this] { KitToast::show(this, AppL10n::current().clockDriftTooLarge()); });
    // Started after the connections above, so a signal sent during the call itself is not missed.
    m_session->initializeDevice();
    m_session->deviceTimeCheck();
}

DeviceOverview::~DeviceOverview()
{
    // The views go before the stack they show.
    delete m_content;
    m_content = nullptr;
    // Closed only now, because the views deleted above were built on a scope of this session. If
    // the content was never built, the delete does nothing.
    m_session->close();
}

bool DeviceOverview::showsLoading() const
{
    return m_stack->currentWidget() == m_loading;
}

void DeviceOverview::buildContent()
{
    // Builds the content once: a repeated initialized signal finds m_content set and returns.
    if (m_content || !m_session->isReady()) {
        return;
    }
    const DeviceScope scope = DeviceScope::of(*m_session, m_config);
    m_content = new QWidget(m_stack);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_bar = new HomeAppBar(scope, QString(), true, m_content);
    column->addWidget(m_bar);
    m_tabs = new KitTabs(m_content);
    // Added without text; the localizer binding below sets both labels by index.
    m_tabs->addTab(QString());
    m_tabs->addTab(QString());
    column->addWidget(m_tabs);
    auto* pages = new QStackedWidget(m_content);
    // The callback is handed to views and may be kept by them. The guarded pointer turns a call
    // after this page is gone into a no-op.
    QPointer<DeviceOverview> self(this);
    const auto navigate = [self](const QString& key) {
        if (self) {
            self->toPath(key);
        }
    };
    m_overview = new MeasurementTab(scope, navigate, pages);
    m_settings = openDeviceView(deviceviews::settingTab, SettingTabArg {scope, navigate});
    // The settings view may be unavailable. An empty widget takes its place, so index 1 still has
    // a page.
    if (!m_settings) {
        m_settings = new QWidget();
    }
    m_settings->setParent(pages);
    // The order must match the tabs, overview 0 and settings 1, because the tab index is passed
    // straight to the stack.
    pages->addWidget(m_overview);
    pages->addWidget(m_settings);
    column->addWidget(pages, 1);
    connect(m_tabs, &KitTabs::currentChanged, pages, &QStackedWidget::setCurrentIndex);
    m_tabs->setCurrentIndex(0);
    AppLocalizer::bind(m_tabs, [this] {
        m_tabs->setTabText(0, AppL10n::current().tabOverview());
        m_tabs->setTabText(1, AppL10n::current().tabSettings());
    });
    m_stack->addWidget(m_content);
    m_stack->setCurrentWidget(m_content);

    WebSocketBloc* connection = m_session->connection();
    // Created from the connection's present state before the signal is connected, so later changes
    // are judged against that state.
    m_announcer = std::make_unique<ConnectionAnnouncer>(
        m_session->openedAtMs(), connection->state(), m_config->timings.bannerQuietPeriod);
    connect(connection, &WebSocketBloc::stateChanged, this, [this] { onConnectionState(); });
    // Attribute errors are cleared without being shown.
    WyDeviceBloc* attributes = m_session->attributes();
    connect(attributes, &WyDeviceBloc::stateChanged, this, [attributes](const WyDeviceState& state) {
        // Clearing only when an error is set keeps the state change caused by the clearing from
        // starting another round.
        if (state.errorMessage) {
            attributes->clearErrorMessage();
        }
    });
}

void DeviceOverview::onConnectionState()
{
    if (!m_announcer || !m_session->connection()) {
        return;
    }
    const std::optional<ConnectionBanner> banner
        = m_announcer->onState(m_session->connection()->state(), m_config->nowMs());
    if (banner) {
        MessageBanner::show(this, *banner);
    }
}

// Opens the sub-page for a key on top of this page. Each call builds a new page with its own
// sub-page scope; before the session is ready the request is dropped.
void DeviceOverview::toPath(const QString& key)
{
    if (!m_session->isReady()) {
        return;
    }
    const DeviceScope scope = DeviceScope::of(*m_session, m_config).forSubPage();
    QWidget* page = nullptr;
    switch (subPageForKey(key)) {
    case DeviceSubPage::targetManage:
        page = new TargetManage(scope);
        break;
    case DeviceSubPage::fusionManage:
        page = openDeviceView(deviceviews::fusionManage, scope);
        break;
    case DeviceSubPage::otaUpdate:
        page = openDeviceView(deviceviews::otaUpdate, scope);
        break;
    case DeviceSubPage::viewImage:
        page = new ViewImage(scope);
        break;
    case DeviceSubPage::empty:
        page = createDeviceSubPage(
            scope, [] { return QString(); }, new QWidget());
        break;
    }
    // openDeviceView can yield no page, and then nothing is pushed.
    if (!page) {
        return;
    }
    // Set before the push, so the key can already be read when the page is shown.
    page->setProperty("deviceSubPageKey", key);
    m_config->push(page);
}

QWidget* makeDeviceHomePage(const PageContextPtr& context, const DiscoveredDevice& device)
{
    // The id names the device's folders: the page opens only for one that can.
    if (!isSafePathComponent(device.id)) {
        // Only the first 64 characters are logged, which bounds the line however long the id is.
        errorLog(QStringLiteral("Device page not opened, its id cannot name a folder: ") + device.id.left(64));
        return nullptr;
    }
    auto* page
        = new DeviceOverview(device.id, std::make_shared<const DeviceHomeConfig>(DeviceHomeConfig::product(context)));
    page->setWindowTitle(device.name.value_or(device.id));
    return page;
}

// Opens the device page and finishes when that page is destroyed, or at once if none was made. The
// parameters are taken by value so that they live in the coroutine while it is suspended.
QCoro::Task<> openDeviceHomePage(PageContextPtr context, DiscoveredDevice device)
{
    QWidget* page = makeDeviceHomePage(context, device);
    if (!page) {
        co_return;
    }
    QPointer<QWidget> guard(page);
    context->push(page);
    // The push may already have destroyed the page; waiting on the raw pointer would then use a
    // dead object.
    if (!guard) {
        co_return;
    }
    QCoro::Task<> closed = untilDestroyed(page);
    co_await std::move(closed);
}
