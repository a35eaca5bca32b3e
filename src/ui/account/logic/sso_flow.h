#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

// The rules of the single sign-on page: the OAuth state, the authorisation address and
// the test of every address the embedded browser goes to for the redirect back to the
// platform's callback address.
namespace sso {

// The redirect address: the platform base address followed by "/oauth-callback".
QString redirectUriFor(const QString& baseUrl);

// A new OAuth state: the time in microseconds since the Unix epoch, "-", and a random
// integer in [0, 2^31 - 1) from the system's secure random source.
QString createOAuthState();

// A query in form encoding: decoded pairs in order ("+" reads as a space).
QList<QPair<QString, QString>> parseFormQuery(const QString& encodedQuery);
// Form encoding of one component: unreserved characters stay, a space becomes "+",
// everything else is %XX of its UTF-8 bytes.
QString formEncode(const QString& text);

// The identity provider's authorisation address: `authUrl` with its query kept (a key
// given more than once keeps one value, the last, at its first place), and client_id,
// response_type "code", redirect_uri, scope "openid profile email" and state set in this
// order, each replacing a parameter of the same name in place or else appended; the
// query written in form encoding. No code challenge.
QString buildAuthUrl(const QString& authUrl, const QString& clientId, const QString& redirectUri, const QString& state);

// The explicit port, else 443 for "https" and 80 for any other scheme.
int effectivePort(const QUrl& url);
// Same scheme, host and effective port.
bool isSameOrigin(const QUrl& url, const QUrl& base);
// The path is exactly "/oauth-callback" or "/oauth-callback.html".
bool isCallbackPath(const QUrl& url);

// The error text shown for a failure: its description without the first "StateError: ".
QString formatError(const QString& description);

inline const QString kMissingCode = QStringLiteral("缺少授权码");
inline const QString kStateMismatch = QStringLiteral("state 校验失败");

// What the page does with an address the browser reports.
struct CallbackResult {
    enum class Action { none, showError, exchange };
    bool handled = false; // the address was the callback: the navigation is cancelled
    Action action = Action::none;
    QString text; // the error to show, or the code to exchange

    bool operator==(const CallbackResult&) const = default;
};

// The callback test of one sign-in page: while an exchange runs every address is
// handled without effect; otherwise an address of the platform's origin and callback
// path is handled: its error, else a matching state with a code to exchange, else
// "缺少授权码" or "state 校验失败".
class CallbackCheck {
public:
    CallbackCheck(QUrl base, QString state);

    CallbackResult check(const QUrl& url, bool exchanging) const;
    const QString& state() const { return m_state; }

private:
    QUrl m_base;
    QString m_state;
};

} // namespace sso
