// The browser module: the single sign-on page's embedded browser on the web engine. Built
// as a shared library of its own so that the web engine is loaded only when the sign-in
// page opens.
#include "ui/account/sso_browser.h"

#include <QObject>
#include <QPointer>
#include <QWebEngineCookieStore>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <exception>

namespace {

// Asks before every navigation; the owner may cancel it.
class ModulePage : public QWebEnginePage {
public:
    ModulePage(QWebEngineProfile* profile, std::function<bool(const QUrl&)> accept, QObject* parent)
        : QWebEnginePage(profile, parent)
        , m_accept(std::move(accept))
    {
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override
    {
        if (url.isEmpty() || !m_accept) {
            return true;
        }
        return m_accept(url);
    }

private:
    std::function<bool(const QUrl&)> m_accept;
};

class ModuleBrowser : public SsoBrowser {
public:
    ModuleBrowser(Events events, QWidget* parent)
        : m_events(std::move(events))
    {
        // Off the record: no storage name, so cookies, storage and cache stay in memory.
        m_profile = new QWebEngineProfile();
        m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        m_view = new QWebEngineView(parent);
        auto* page = new ModulePage(m_profile, m_events.acceptNavigation, m_view);
        m_view->setPage(page);
        QObject::connect(page, &QWebEnginePage::loadingChanged, m_view, [this](const QWebEngineLoadingInfo& info) {
            if (!m_events.loadingChanged) {
                return;
            }
            switch (info.status()) {
            case QWebEngineLoadingInfo::LoadStartedStatus:
                m_events.loadingChanged(Loading::started, info.url());
                break;
            case QWebEngineLoadingInfo::LoadSucceededStatus:
                m_events.loadingChanged(Loading::succeeded, info.url());
                break;
            case QWebEngineLoadingInfo::LoadFailedStatus:
                m_events.loadingChanged(Loading::failed, info.url());
                break;
            case QWebEngineLoadingInfo::LoadStoppedStatus:
                m_events.loadingChanged(Loading::stopped, info.url());
                break;
            }
        });
    }

    ~ModuleBrowser() override
    {
        // The view and its page go before their profile; the profile (off the record)
        // takes the cookies and storage with it.
        delete m_view.data();
        delete m_profile;
    }

    QWidget* widget() override { return m_view; }

    void load(const QUrl& url) override { m_view->load(url); }

    QString clearData() override
    {
        try {
            m_profile->cookieStore()->deleteAllCookies();
            m_profile->clearHttpCache();
            if (m_view && m_view->page()) {
                m_view->page()->runJavaScript(
                    QStringLiteral("try { localStorage.clear(); sessionStorage.clear(); } catch (e) {}"));
            }
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    }

private:
    Events m_events;
    QWebEngineProfile* m_profile = nullptr;
    QPointer<QWebEngineView> m_view;
};

} // namespace

class WebEngineBrowserModule : public QObject, public SsoBrowserModule {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID WY_SSO_BROWSER_MODULE_IID)
    Q_INTERFACES(SsoBrowserModule)

public:
    std::unique_ptr<SsoBrowser> createBrowser(SsoBrowser::Events events, QWidget* parent) override
    {
        return std::make_unique<ModuleBrowser>(std::move(events), parent);
    }
};

#include "web_engine_module.moc"
