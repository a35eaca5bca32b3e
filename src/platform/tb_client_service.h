#pragma once

#include "platform/auth_user.h"
#include "platform/http_pipeline.h"
#include "platform/sys_dict_option.h"
#include "platform/user.h"

#include <QCoroTask>
#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QString>

#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace brenmor_client {

class ThingsboardClient;
class TokenStorage;

struct TbClientServiceOptions {
    QString baseUrl; // empty: OutsideAddresses::current().platformBaseUrl
    HttpTimeouts timeouts;
};

// The login service: owns the one platform client and publishes whether the user is
// signed in (`authenticated`), the current platform user (`currentUser`) and the
// system dictionaries (`dictionaries`). Each value notifies only when it changes.
//
// Signing in: initialize() restores the stored sign-in at start-up; loginFromSsoCode()
// exchanges the code of the single sign-on flow; loginFromToken() installs a token pair.
// After every successful sign-in the current user and the dictionaries are loaded.
// Every move to signed out raises the generation, so a user load started before it
// never publishes afterwards; concurrent user loads of one generation share one request.
class TbClientService : public QObject {
    Q_OBJECT
public:
    // The one instance, over the system keychain. No I/O.
    // The composition root creates the one instance (initInstance) before anything uses
    // it and frees it (freeInstance) at exit, in reverse order of creation; a program
    // without that root (a test, a tool) gets one on first use that lives as long as
    // the process.
    static void initInstance();
    static void freeInstance();
    static TbClientService& instance();

    // Creates the platform client; no I/O.
    explicit TbClientService(
        std::shared_ptr<TokenStorage> tokenStorage, TbClientServiceOptions options = {}, QObject* parent = nullptr);
    ~TbClientService() override;

    ThingsboardClient& client() { return *m_client; }

    bool authenticated() const { return m_authenticated; }
    const std::optional<User>& currentUser() const { return m_currentUser; }
    const SysDictionaries& dictionaries() const { return m_dictionaries; }

    // Restores the sign-in, then loads the user and the dictionaries (a dictionary
    // failure is only logged). Fails only when the client's init() fails.
    QCoro::Task<> initialize();
    // The current user, loading it when needed (force: always); nothing when signed
    // out or when the load fails (logged). Never fails.
    QCoro::Task<std::optional<User>> syncCurrentUser(bool force = false);
    // Exchanges a sign-on code for a token pair and signs in with it. Fails with
    // ThingsboardError: the sign-on texts ("SSO 登录响应缺少 token", "SSO 登录成功，但本地会话无效",
    // the platform's error text or "SSO 请求失败") or the exchange's failure.
    QCoro::Task<AuthUser> loginFromSsoCode(QString code, QString redirectUri);
    // Installs a token pair; gives the token's claims. Fails when the token does not
    // decode (the pair is then cleared).
    QCoro::Task<std::optional<AuthUser>> loginFromToken(QString token, QString refreshToken);
    // The platform's sign-on settings; fails when either is missing or on request failure.
    QCoro::Task<SsoLoginConfig> getSsoLoginConfig();
    // Signs out (about 1 s).
    QCoro::Task<> logout();

    // Signed in, and one of the user's roles is "nop-admin" or "qor-platform-admin".
    bool isPlatformAdmin() const;
    // The name to show: from the current user, else from the token's claims.
    std::optional<QString> getDisplayName(bool lastNameFirst) const;
    // Loads and publishes the dictionaries "alarm-level" and "monitoring-metric";
    // a failure leaves them as they were and goes to the caller.
    QCoro::Task<SysDictionaries> loadSysDictionaries();

    // Raised by every invalidation of the current user.
    quint64 generation() const { return m_generation; }

signals:
    void authenticatedChanged(bool authenticated);
    void currentUserChanged(const std::optional<brenmor_client::User>& user);
    void dictionariesChanged(const brenmor_client::SysDictionaries& dictionaries);
    // The sign-in ended without the user's doing (the platform refused the renewal of
    // its tokens); `authenticated` is already false.
    void sessionEnded();

private:
    void onUserLoaded();
    void setAuthenticated(bool value);
    void setCurrentUser(std::optional<User> user);
    void setDictionaries(SysDictionaries dictionaries);
    void invalidateCurrentUser();
    QCoro::Task<std::optional<User>> loadCurrentUser(quint64 generation);
    QCoro::Task<> runUserLoad(quint64 generation, std::shared_ptr<QPromise<std::optional<User>>> promise);
    QCoro::Task<> loadDictionariesLogged();
    QCoro::Task<Json> ssoRequest(HttpMethod method, QString path, std::optional<Json> body);

    std::unique_ptr<ThingsboardClient> m_client;
    QNetworkAccessManager* m_authNetwork;
    std::unique_ptr<HttpPipeline> m_authHttpClient;

    bool m_authenticated = false;
    std::optional<User> m_currentUser;
    SysDictionaries m_dictionaries;
    quint64 m_generation = 0;
    // The user load now running, and the generation it was started in.
    std::shared_ptr<QPromise<std::optional<User>>> m_inFlight;
    std::optional<quint64> m_inFlightGeneration;
};

} // namespace brenmor_client
