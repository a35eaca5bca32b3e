#include "ui/account/login_page.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/platform_error_text.h"
#include "app/pages/page_parts.h"
#include "core/log.h"
#include "core/resident_pages.h"
#include "kit/kit_app_bar.h"
#include "platform/tb_client_service.h"
#include "platform/thingsboard_client.h"
#include "ui/account/account_widgets.h"
#include "ui/account/sso_browser.h"
#include "ui/account/sso_browser_loader.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

using brenmor_client::TbClientService;

LoginPage::LoginPage(TbClientService& login, std::function<void()> close, QWidget* parent)
    : QWidget(parent)
    , m_login(login)
    , m_close(std::move(close))
    , m_redirectUri(sso::redirectUriFor(login.client().baseUrl()))
    , m_check(QUrl(login.client().baseUrl()), sso::createOAuthState())
    , m_body(new QWidget(this))
    , m_stack(new QStackedLayout())
{
    const pageparts::Scaffold s = pageparts::makeScaffold(this, true);
    disconnect(s.bar, &KitAppBar::backClicked, nullptr, nullptr);
    connect(s.bar, &KitAppBar::backClicked, this, [this] {
        if (m_close) {
            m_close();
        }
    });
    m_body->setLayout(m_stack);
    m_stack->addWidget(new QWidget(m_body)); // pending: an empty page
    s.body->addWidget(m_body, 1);
    // The browser's module loads with the page; without it there is nothing to sign in
    // with, and the platform is not asked.
    QString why;
    m_module = loadSsoBrowserModule(&why);
    if (!m_module) {
        debugLog(QStringLiteral("SSO browser unavailable: ") + why);
        showPanel(AppL10n::current().ssoBrowserUnavailable());
        return;
    }
    QCoro::Task<> building = m_calls.run([&] { return buildAuthUrl(); });
    Q_UNUSED(building);
}

LoginPage::~LoginPage()
{
    // The browser page must go before its profile; the profile (off the record) takes
    // the cookies and storage with it.
    const bool hadBrowser = m_browser != nullptr;
    m_browser.reset();
    // The browser frees most of its memory shortly after its page and profile went; give
    // it back to the system then, instead of keeping it for later.
    if (hadBrowser) {
        QTimer::singleShot(2000, QCoreApplication::instance(), [] { returnBrowserMemory(); });
    }
}

qint64 LoginPage::returnBrowserMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
    // The engine's libraries stay loaded for the rest of the run, their code and
    // constant data resident from the page's use; a later page reads them in again.
    return dropResidentFilePages("libQt6WebEngine");
}

QWidget* LoginPage::webView() const
{
    return m_browser ? m_browser->widget() : nullptr;
}

QString LoginPage::errorText() const
{
    return m_error;
}

QCoro::Task<> LoginPage::buildAuthUrl()
{
    QPointer<LoginPage> self(this);
    try {
        QCoro::Task<brenmor_client::SsoLoginConfig> asking = m_login.getSsoLoginConfig();
        const brenmor_client::SsoLoginConfig config = co_await std::move(asking);
        if (!self) {
            co_return;
        }
        m_authUrl = sso::buildAuthUrl(config.authUrl, config.clientId, m_redirectUri, state());
        showBrowser(*m_authUrl);
        emit authUrlReady();
    } catch (...) {
        if (self) {
            showPanel(sso::formatError(platformErrorText(std::current_exception())));
        }
    }
}

void LoginPage::showPanel(const QString& text)
{
    m_error = text;
    m_panel = new account::ErrorBox(m_body);
    m_panel->setText(text);
    auto* holder = new QWidget(m_body);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(24, 24, 24, 24);
    // Centred, at most 480 wide: a row with room on both sides, so that a long text wraps
    // to the panel's width instead of being cut to the width of its first line.
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    row->addWidget(m_panel, 100);
    row->addStretch(1);
    column->addStretch();
    column->addLayout(row);
    column->addStretch();
    m_panel->setMaximumWidth(480);
    m_stack->addWidget(holder);
    m_stack->setCurrentWidget(holder);
    emit errorShown(text);
}

void LoginPage::showBrowser(const QString& url)
{
    auto* holder = new QWidget(m_body);
    auto* grid = new QGridLayout(holder);
    grid->setContentsMargins(0, 0, 0, 0);
    auto* bannerRow = new QWidget(holder);
    QPointer<LoginPage> self(this);
    SsoBrowser::Events events;
    events.acceptNavigation = [self](const QUrl& url) { return !self || !self->handlePotentialCallback(url); };
    events.loadingChanged = [self, bannerRow](SsoBrowser::Loading loading, const QUrl& url) {
        if (!self) {
            return;
        }
        switch (loading) {
        case SsoBrowser::Loading::started:
            // A new page clears the banner.
            self->m_error.clear();
            self->m_banner->clear();
            bannerRow->hide();
            if (!url.isEmpty()) {
                self->handlePotentialCallback(url);
            }
            break;
        case SsoBrowser::Loading::succeeded:
        case SsoBrowser::Loading::failed:
            if (!url.isEmpty()) {
                self->handlePotentialCallback(url);
            }
            break;
        case SsoBrowser::Loading::stopped:
            break;
        }
    };
    m_browser = m_module->createBrowser(std::move(events), holder);
    grid->addWidget(m_browser->widget(), 0, 0);
    m_banner = new account::ErrorBox(holder);
    m_banner->hide();
    auto* bannerLayout = new QVBoxLayout(bannerRow);
    bannerLayout->setContentsMargins(16, 0, 16, 16);
    bannerLayout->addWidget(m_banner);
    bannerRow->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    grid->addWidget(bannerRow, 0, 0, Qt::AlignBottom);
    bannerRow->hide();
    connect(this, &LoginPage::errorShown, bannerRow, [this, bannerRow](const QString& text) {
        m_banner->setText(text);
        m_banner->show();
        bannerRow->setVisible(!text.isEmpty());
    });
    m_stack->addWidget(holder);
    m_stack->setCurrentWidget(holder);
    m_browser->load(QUrl(url));
}

void LoginPage::showError(const QString& text)
{
    m_error = text;
    emit errorShown(text);
}

bool LoginPage::handlePotentialCallback(const QUrl& url)
{
    const sso::CallbackResult r = m_check.check(url, m_exchanging);
    switch (r.action) {
    case sso::CallbackResult::Action::none:
        break;
    case sso::CallbackResult::Action::showError:
        showError(r.text);
        break;
    case sso::CallbackResult::Action::exchange: {
        QCoro::Task<> exchange = m_calls.run([&] { return exchangeCode(r.text); });
        Q_UNUSED(exchange);
        break;
    }
    }
    return r.handled;
}

QCoro::Task<> LoginPage::exchangeCode(QString code)
{
    if (m_exchanging) {
        co_return;
    }
    m_exchanging = true;
    showError(QString());
    QPointer<LoginPage> self(this);
    std::optional<QString> failure;
    try {
        QCoro::Task<brenmor_client::AuthUser> exchange = m_login.loginFromSsoCode(code, m_redirectUri);
        co_await std::move(exchange);
    } catch (...) {
        failure = sso::formatError(platformErrorText(std::current_exception()));
    }
    if (!self) {
        co_return;
    }
    m_exchanging = false;
    if (failure) {
        debugLog(QStringLiteral("SSO login failed: ") + *failure);
        showError(*failure);
        co_return;
    }
    clearWebViewData();
    emit signedIn();
    if (m_close) {
        m_close();
    }
}

void LoginPage::clearWebViewData()
{
    if (!m_browser) {
        return;
    }
    const QString failure = m_browser->clearData();
    if (!failure.isEmpty()) {
        debugLog(QStringLiteral("clear webview data failed: ") + failure);
    }
}
