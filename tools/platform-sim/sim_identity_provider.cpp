// The identity provider of the single sign-on flow: the authorisation page at the
// "authUrl" of "/api/auth/sso-config" (a small HTML sign-in form), the form's post, which
// redirects to `redirect_uri` with a one-time code and the echoed state, and a plain
// callback page for a browser that follows the redirect.
#include "platform_sim.h"

#include <QUrl>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

namespace platformsim {

using namespace detail;

namespace {

// Converts the HTML special characters before encoding to UTF-8. signInForm passes the texts it
// takes from requests and from the store through here, since page() inserts its content as it
// stands.
QByteArray htmlEscaped(const QString& text)
{
    return text.toHtmlEscaped().toUtf8();
}

// Pages are marked no-store so that a browser does not reuse an earlier form, whose hidden state
// field belongs to an earlier sign-in.
SimResponse html(const QByteArray& body, int status = 200)
{
    SimResponse r;
    r.status = status;
    r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/html; charset=utf-8")));
    r.headers.append(qMakePair(QByteArray("Cache-Control"), QByteArray("no-store")));
    r.body = body;
    return r;
}

// Title and content go into the markup unescaped, because callers pass ready-made HTML; text from
// outside must go through htmlEscaped first.
QByteArray page(const QByteArray& title, const QByteArray& content)
{
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title
        + "</title><style>body{font-family:sans-serif;background:#f3f4f6;margin:0}"
          "main{max-width:360px;margin:40px auto;background:#fff;padding:24px;border-radius:8px;"
          "box-shadow:0 2px 8px rgba(0,0,0,.1)}label{display:block;margin:12px 0 4px}"
          "input{width:100%;box-sizing:border-box;padding:8px}button{margin-top:16px;width:100%;padding:10px;"
          "background:#2196f3;color:#fff;border:0;border-radius:4px}.error{color:#b71c1c}"
          ".hint{color:#8a8f99;font-size:13px}</style></head><body><main>"
        + content + "</main></body></html>";
}

// A form-encoded body: "+" stands for a space.
QUrlQuery formOf(const QByteArray& body)
{
    // The plus signs are replaced before any percent-decoding, so a real plus, sent as %2B,
    // survives: "a+b%2Bc" becomes "a%20b%2Bc" and is later read as "a b+c".
    QByteArray text = body;
    text.replace('+', "%20");
    return QUrlQuery(QString::fromUtf8(text));
}

// FullyDecoded turns the remaining percent sequences into characters. A missing field gives an
// empty string, so callers cannot tell it from an empty one.
QString formValue(const QUrlQuery& form, const char* key)
{
    return form.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded);
}

} // namespace

// The one registered callback address. Both handlers below compare against it, and also accept it
// with ".html" appended.
QString PlatformSim::ssoRedirectUri() const
{
    return baseUrl() + QStringLiteral("/oauth-callback");
}

// Serves the first display and the retry alike. The redirect address and the state travel as
// hidden fields, so the server keeps nothing between the GET and the POST; a non-empty error adds
// the message and changes the HTTP status.
SimResponse PlatformSim::signInForm(
    const QString& redirectUri, const QString& state, const QString& user, const QString& error) const
{
    QByteArray content = "<h2>Sign in</h2><p class=\"hint\">Simulated identity provider</p>";
    if (!error.isEmpty()) {
        content += "<p class=\"error\" id=\"error\">" + htmlEscaped(error) + "</p>";
    }
    content += "<form method=\"post\" action=\"/sso/login\">"
               "<input type=\"hidden\" name=\"redirect_uri\" value=\""
        + htmlEscaped(redirectUri) + "\"><input type=\"hidden\" name=\"state\" value=\"" + htmlEscaped(state)
        + "\"><label for=\"username\">User</label><input id=\"username\" name=\"username\" value=\"" + htmlEscaped(user)
        + "\" autocomplete=\"username\"><label for=\"password\">Password</label>"
          "<input id=\"password\" name=\"password\" type=\"password\" autocomplete=\"current-password\">"
          "<button id=\"signIn\" type=\"submit\">Sign in</button></form>";
    QStringList demo;
    // The cast lets this const method call users() on the store; the loop just reads the e-mail
    // addresses.
    for (const Json& u : const_cast<SimStore&>(m_store).users()) {
        demo << QString::fromStdString(u.value("email", std::string()));
    }
    content += "<p class=\"hint\">Demo users: " + htmlEscaped(demo.join(QStringLiteral(", "))) + "; password: demo</p>";
    return html(page("Sign in", content), error.isEmpty() ? 200 : 401);
}

void PlatformSim::addIdentityProviderEndpoints()
{
    endpoint(QStringLiteral("GET"), QStringLiteral("/sso/authorize"), [](SimCall& call) {
        const SimRequest& r = call.request;
        const QString clientId = QString::fromStdString(call.store.sso().value("clientId", std::string()));
        const QString redirectUri = r.queryValue(QStringLiteral("redirect_uri")).value_or(QString());
        // queryValue gives an optional, and an absent parameter differs from any string, even an
        // empty one, so a request without client_id or response_type is refused here.
        if (r.queryValue(QStringLiteral("client_id")) != clientId
            || r.queryValue(QStringLiteral("response_type")) != QStringLiteral("code")) {
            return html(page("Error", "<p class=\"error\">Unknown client or response type</p>"), 400);
        }
        // An unregistered address gets an error page and no redirect, so nothing is sent to an
        // address that failed the check.
        if (redirectUri != call.sim.ssoRedirectUri()
            && redirectUri != call.sim.ssoRedirectUri() + QStringLiteral(".html")) {
            return html(page("Error", "<p class=\"error\">redirect_uri is not registered</p>"), 400);
        }
        return call.sim.signInForm(redirectUri, r.queryValue(QStringLiteral("state")).value_or(QString()));
    });

    endpoint(QStringLiteral("POST"), QStringLiteral("/sso/login"), [](SimCall& call) {
        const QUrlQuery form = formOf(call.request.body);
        const QString redirectUri = formValue(form, "redirect_uri");
        const QString state = formValue(form, "state");
        const QString userName = formValue(form, "username").trimmed();
        const QString password = formValue(form, "password");
        // The address is checked again because it comes back from the browser as a form field and
        // the Location header below is built from it.
        if (redirectUri != call.sim.ssoRedirectUri()
            && redirectUri != call.sim.ssoRedirectUri() + QStringLiteral(".html")) {
            return html(page("Error", "<p class=\"error\">redirect_uri is not registered</p>"), 400);
        }
        const Json* user = call.store.findUser(userName);
        // The typed name is first looked up through findUser; this pass then compares it with
        // "userName", case-sensitively. If several users share the name, the last one is taken.
        if (!user) {
            for (const Json& u : call.store.users()) {
                if (QString::fromStdString(u.value("userName", std::string())) == userName) {
                    user = &u;
                }
            }
        }
        // A password on record must match; a user without one signs in with any.
        const Json& passwords = call.store.nop().contains("passwords") ? call.store.nop()["passwords"] : Json();
        const std::string email = user ? user->value("email", std::string()) : std::string();
        // An empty password fails even for a user with no password on record. With nothing stored
        // for the e-mail, "x" is accepted and "" is not.
        const bool passwordOk = !password.isEmpty()
            && (!passwords.is_object() || !passwords.contains(email)
                || passwords[email] == Json(password.toStdString()));
        // Both failures give the same message, and the form comes back with the redirect address,
        // state and user name kept so that the user can retry.
        if (!user || !passwordOk) {
            return call.sim.signInForm(redirectUri, state, userName, QStringLiteral("Wrong user or password"));
        }

        QUrlQuery reply;
        // The code is issued before the outcome is chosen, so one exists even for the outcomes
        // whose reply leaves it out.
        const QString code = call.sim.issueSsoCode(QString::fromStdString(email));
        switch (call.sim.m_ssoOutcome) {
        case SsoOutcome::code:
            reply.addQueryItem(QStringLiteral("code"), code);
            reply.addQueryItem(QStringLiteral("state"), state);
            break;
        case SsoOutcome::error:
            reply.addQueryItem(QStringLiteral("error"), QStringLiteral("access_denied"));
            reply.addQueryItem(QStringLiteral("error_description"), QStringLiteral("The user denied access"));
            reply.addQueryItem(QStringLiteral("state"), state);
            break;
        case SsoOutcome::emptyErrorDescription:
            // An empty description hides the error code: the flow goes on with the code.
            reply.addQueryItem(QStringLiteral("error"), QStringLiteral("access_denied"));
            reply.addQueryItem(QStringLiteral("error_description"), QString());
            reply.addQueryItem(QStringLiteral("code"), code);
            reply.addQueryItem(QStringLiteral("state"), state);
            break;
        // The code is real but the state is altered, for instance "abc" becomes "abc-forged", so a
        // client that compares states has a mismatch to detect.
        case SsoOutcome::wrongState:
            reply.addQueryItem(QStringLiteral("code"), code);
            reply.addQueryItem(QStringLiteral("state"), state + QStringLiteral("-forged"));
            break;
        case SsoOutcome::noCode:
            reply.addQueryItem(QStringLiteral("state"), state);
            break;
        }
        // The reply is set as the whole query of the address, and toEncoded gives the
        // percent-encoded bytes that a header needs.
        QUrl target(redirectUri);
        target.setQuery(reply);
        SimResponse r = html(page("Redirect", "<p>Redirecting…</p>"), 302);
        r.headers.append(qMakePair(QByteArray("Location"), target.toEncoded()));
        return r;
    });

    // One page for each of the two redirect addresses accepted above; a path added there needs its
    // page here too.
    for (const QString& path : {QStringLiteral("/oauth-callback"), QStringLiteral("/oauth-callback.html")}) {
        endpoint(QStringLiteral("GET"), path,
            [](SimCall&) { return html(page("Signed in", "<p>You can close this page.</p>")); });
    }
}

// Names are compared exactly, including case. An unknown name gives nullopt, which leaves the
// caller to decide what to do.
std::optional<PlatformSim::SsoOutcome> PlatformSim::ssoOutcomeFromName(const QString& name)
{
    const struct {
        const char* name;
        SsoOutcome outcome;
    } names[] = {{"code", SsoOutcome::code}, {"error", SsoOutcome::error},
        {"empty-error-description", SsoOutcome::emptyErrorDescription}, {"wrong-state", SsoOutcome::wrongState},
        {"no-code", SsoOutcome::noCode}};
    for (const auto& n : names) {
        if (name == QLatin1String(n.name)) {
            return n.outcome;
        }
    }
    return std::nullopt;
}

// Appends `count` notices to the inbox, creating the list first when it is missing or not an
// array. Numbering restarts at seed-001 on each call.
void PlatformSim::seedInbox(int count, std::int64_t newest)
{
    Json& nop = m_store.nop();
    if (!nop.contains("inbox") || !nop["inbox"].is_array()) {
        nop["inbox"] = Json::array();
    }
    static const char* const levels[] = {"p0", "p1", "p2"};
    static const char* const bodies[] = {"Displacement above the alarm threshold\nPoint %1",
        "Device offline for more than 10 minutes\nCheck the power supply", "Battery voltage low\nPoint %1",
        "Work order %1 was assigned to you", "  \nFirmware update available"};
    // The remainders mix the variants: notice 4 has level p1, the body with a blank first line,
    // and is already read; notice 5 has level p2, the first body with "Point 5", and is unread.
    for (int i = 1; i <= count; ++i) {
        Json item = Json::object();
        item["inboxId"] = QStringLiteral("seed-%1").arg(i, 3, 10, QLatin1Char('0')).toStdString();
        item["title"] = QStringLiteral("Notice %1").arg(i).toStdString();
        // replace() leaves a body without a %1 marker unchanged, so the texts with and without a
        // number can share this line.
        item["content"]
            = QString::fromLatin1(bodies[i % 5]).replace(QStringLiteral("%1"), QString::number(i)).toStdString();
        item["level"] = levels[i % 3];
        // Notices lie one hour (3600000 ms) apart going back in time, and the first is already an
        // hour older than `newest`.
        item["createdAt"] = newest - static_cast<std::int64_t>(i) * 3600000;
        item["readFlag"] = i % 4 == 0;
        item["bizType"] = "NOTICE";
        nop["inbox"].push_back(std::move(item));
    }
}

} // namespace platformsim
