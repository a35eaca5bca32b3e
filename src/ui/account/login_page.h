#pragma once

#include "core/async/call_scope.h"
#include "ui/account/logic/sso_flow.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QStackedLayout;
class SsoBrowser;
class SsoBrowserModule;

namespace account {
class ErrorBox;
}

namespace brenmor_client {
class TbClientService;
}

// The single sign-on page: asks the platform for its sign-on settings, shows the
// identity provider's authorisation page in an embedded browser, watches every address
// the browser goes to for the redirect to the platform's "/oauth-callback", checks the
// state and exchanges the code for the platform's tokens. The browser comes from the
// browser module, which the page loads when it opens (without it the page shows its
// error); it is made when the address is ready and keeps nothing after the page: its
// profile is off the record (cookies and storage in memory) and goes with the page.
class LoginPage : public QWidget {
    Q_OBJECT
public:
    // `close` closes the page (without a result unless signedIn() was emitted before).
    LoginPage(brenmor_client::TbClientService& login, std::function<void()> close, QWidget* parent = nullptr);
    ~LoginPage() override;

    const QString& state() const { return m_check.state(); }
    const QString& redirectUri() const { return m_redirectUri; }
    // The authorisation address once it is made.
    const std::optional<QString>& authUrl() const { return m_authUrl; }
    // The banner's text, or the error panel's when the address could not be made.
    QString errorText() const;
    bool exchanging() const { return m_exchanging; }
    // The browser's view once it is made (a web view of the browser module).
    QWidget* webView() const;

    // Gives the memory a closed browser leaves behind back to the system: the heap it
    // freed, and the pages of the browser engine's libraries held resident. Runs on its
    // own shortly after a page with a browser closed; returns the library pages' kB.
    static qint64 returnBrowserMemory();

    // The callback test of an address the browser reports; true when it was the callback
    // (a navigation to it is then cancelled).
    bool handlePotentialCallback(const QUrl& url);

signals:
    // The sign-in completed: the tokens are installed and the page closes.
    void signedIn();
    void authUrlReady();
    void errorShown(const QString& text);

private:
    QCoro::Task<> buildAuthUrl();
    QCoro::Task<> exchangeCode(QString code);
    void clearWebViewData();
    void showError(const QString& text);
    void showBrowser(const QString& url);
    void showPanel(const QString& text);

    brenmor_client::TbClientService& m_login;
    std::function<void()> m_close;
    QString m_redirectUri;
    sso::CallbackCheck m_check;
    std::optional<QString> m_authUrl;
    bool m_exchanging = false;
    QString m_error;
    QWidget* m_body;
    QStackedLayout* m_stack;
    account::ErrorBox* m_panel = nullptr;
    account::ErrorBox* m_banner = nullptr;
    SsoBrowserModule* m_module = nullptr;
    std::unique_ptr<SsoBrowser> m_browser;
    CallScope m_calls;
};
