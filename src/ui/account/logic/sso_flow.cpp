/*
 * Builds the address that starts an OAuth sign-in and judges the addresses the browser then
 * visits. buildAuthUrl() puts the state and redirect URI into the provider's URL, and
 * CallbackCheck later compares the state that comes back, so it must be constructed with the same
 * one. Both sides share parseFormQuery(), which reads queries in form encoding, where a plus
 * stands for a space. Values are trimmed before they are judged.
 */
#include "ui/account/logic/sso_flow.h"

#include <QByteArray>
#include <QRandomGenerator>

#include <chrono>
#include <optional>

namespace sso {

namespace {

bool isUnreserved(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
        || c == '_' || c == '~';
}

QString formDecode(QString text)
{
    // Plus signs must go first: "a+b%2Bc" becomes "a b+c", whereas decoding first would turn the
    // escaped plus into a space too.
    text.replace(QLatin1Char('+'), QLatin1Char(' '));
    return QString::fromUtf8(QByteArray::fromPercentEncoding(text.toUtf8()));
}

// The value of the first parameter named `key`, or nothing.
std::optional<QString> queryValue(const QList<QPair<QString, QString>>& query, const QString& key)
{
    for (const auto& item : query) {
        if (item.first == key) {
            return item.second;
        }
    }
    return std::nullopt;
}

} // namespace

QString redirectUriFor(const QString& baseUrl)
{
    QString base = baseUrl;
    // All slashes at the end are cut, so the path added below never follows a double slash.
    while (base.endsWith(QLatin1Char('/'))) {
        base.chop(1);
    }
    return base + QStringLiteral("/oauth-callback");
}

QString createOAuthState()
{
    const auto micros
        = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
              .count();
    // bounded() excludes its limit, so the number runs from 0 to 2147483646, drawn from the
    // operating system's generator.
    const quint32 random = QRandomGenerator::system()->bounded(quint32(2147483647));
    // Digits and a dash are all unreserved, so formEncode() leaves the state unchanged in the URL.
    return QString::number(micros) + QLatin1Char('-') + QString::number(random);
}

QList<QPair<QString, QString>> parseFormQuery(const QString& encodedQuery)
{
    QList<QPair<QString, QString>> out;
    for (const QString& part : encodedQuery.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        // Only the first "=" splits, so "a=b=c" gives the value "b=c"; a part without one becomes
        // a key with an empty value.
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        const QString key = formDecode(eq < 0 ? part : part.left(eq));
        const QString value = eq < 0 ? QString() : formDecode(part.mid(eq + 1));
        out.append({key, value});
    }
    return out;
}

QString formEncode(const QString& text)
{
    QString out;
    // Encoding goes byte by byte over the UTF-8 form, so "é" becomes "%C3%A9".
    for (const char c : text.toUtf8()) {
        if (isUnreserved(c)) {
            out += QLatin1Char(c);
        } else if (c == ' ') {
            out += QLatin1Char('+');
        } else {
            // The first percent sign is literal and "%1" is the placeholder. The cast keeps bytes
            // above 127 from turning negative where char is signed.
            out += QStringLiteral("%%1").arg(static_cast<unsigned char>(c), 2, 16, QLatin1Char('0')).toUpper();
        }
    }
    return out;
}

QString buildAuthUrl(const QString& authUrl, const QString& clientId, const QString& redirectUri, const QString& state)
{
    // A value replaces the parameter of the same name in its place, else it is appended.
    QList<QPair<QString, QString>> query;
    // Because the URL's own parameters also pass through here, repeated names collapse:
    // "a=1&b=2&a=3" becomes "a=3&b=2".
    const auto set = [&query](const QString& key, const QString& value) {
        for (auto& kept : query) {
            if (kept.first == key) {
                kept.second = value;
                return;
            }
        }
        query.append({key, value});
    };
    const QUrl url(authUrl.trimmed());
    // The query is taken still encoded, so that an escaped "&" inside a value does not split it;
    // parseFormQuery() decodes after splitting.
    for (const auto& item : parseFormQuery(url.query(QUrl::FullyEncoded))) {
        set(item.first, item.second);
    }
    set(QStringLiteral("client_id"), clientId);
    set(QStringLiteral("response_type"), QStringLiteral("code"));
    set(QStringLiteral("redirect_uri"), redirectUri);
    set(QStringLiteral("scope"), QStringLiteral("openid profile email"));
    set(QStringLiteral("state"), state);
    QStringList parts;
    for (const auto& item : query) {
        parts << formEncode(item.first) + QLatin1Char('=') + formEncode(item.second);
    }
    QUrl out = url;
    // The parts are already encoded and hold only unreserved characters, "+", "%XX", "=" and "&",
    // so strict parsing takes them without encoding the percent signs again.
    out.setQuery(parts.join(QLatin1Char('&')), QUrl::StrictMode);
    return out.toString(QUrl::FullyEncoded);
}

int effectivePort(const QUrl& url)
{
    // QUrl gives -1 when no port is written. Filling in the default makes an https URL with port
    // 443 equal to one without a port.
    if (url.port() >= 0) {
        return url.port();
    }
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80;
}

bool isSameOrigin(const QUrl& url, const QUrl& base)
{
    return url.scheme().compare(base.scheme(), Qt::CaseInsensitive) == 0
        && url.host().compare(base.host(), Qt::CaseInsensitive) == 0 && effectivePort(url) == effectivePort(base);
}

bool isCallbackPath(const QUrl& url)
{
    const QString path = url.path(QUrl::FullyDecoded);
    // The match is exact and case-sensitive, so a slash at the end makes it a different path.
    return path == QLatin1String("/oauth-callback") || path == QLatin1String("/oauth-callback.html");
}

QString formatError(const QString& description)
{
    QString text = description;
    const qsizetype at = text.indexOf(QLatin1String("StateError: "));
    if (at >= 0) {
        // 12 is the length of "StateError: " with its space. Only the first occurrence goes,
        // wherever it stands: "Failed. StateError: x" becomes "Failed. x".
        text.remove(at, 12);
    }
    return text;
}

CallbackCheck::CallbackCheck(QUrl base, QString state)
    : m_base(std::move(base))
    , m_state(std::move(state))
{
}

CallbackResult CallbackCheck::check(const QUrl& url, bool exchanging) const
{
    // While a code is being exchanged no address triggers an action, so a repeated callback cannot
    // start a second exchange.
    if (exchanging) {
        return {true, CallbackResult::Action::none, {}};
    }
    // Other pages of the sign-in get a default-constructed result, before their query is looked
    // at.
    if (!isSameOrigin(url, m_base) || !isCallbackPath(url)) {
        return {};
    }
    const auto query = parseFormQuery(url.query(QUrl::FullyEncoded));
    QString error;
    // The description is preferred to the bare "error" value, which is read only when there is no
    // description parameter.
    if (const auto description = queryValue(query, QStringLiteral("error_description"))) {
        error = description->trimmed();
    } else {
        error = queryValue(query, QStringLiteral("error")).value_or(QString()).trimmed();
    }
    if (!error.isEmpty()) {
        return {true, CallbackResult::Action::showError, error};
    }
    const QString state = queryValue(query, QStringLiteral("state")).value_or(QString()).trimmed();
    // An empty state never matches, not even an empty m_state. The code is read only after the
    // states agree.
    if (!state.isEmpty() && state == m_state) {
        const QString code = queryValue(query, QStringLiteral("code")).value_or(QString()).trimmed();
        if (!code.isEmpty()) {
            return {true, CallbackResult::Action::exchange, code};
        }
        return {true, CallbackResult::Action::showError, kMissingCode};
    }
    return {true, CallbackResult::Action::showError, kStateMismatch};
}

} // namespace sso
