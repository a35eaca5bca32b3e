/*
 * Sends device calls through the platform client and turns its replies into the device API's
 * response form. Both entry points test the guarded client first: a lost client means signed out,
 * or an error from post().
 */
#include "device/thingsboard_platform_link.h"

#include "platform/thingsboard_client.h"
#include "platform/thingsboard_error.h"

#include <nlohmann/json.hpp>

ThingsboardPlatformLink::ThingsboardPlatformLink(
    brenmor_client::ThingsboardClient& client, std::function<bool()> authenticated)
    : m_client(&client)
    , m_authenticated(std::move(authenticated))
{
}

bool ThingsboardPlatformLink::authenticated() const
{
    // The function is tested before it is called, since calling an empty std::function throws.
    return m_client && m_authenticated && m_authenticated();
}

QCoro::Task<DeviceHttpResponse> ThingsboardPlatformLink::post(QString path, QByteArray body)
{
    if (!m_client) {
        throw brenmor_client::ThingsboardError(QStringLiteral("The platform client is gone"));
    }
    std::optional<brenmor_client::HttpResponse> reply;
    try {
        QCoro::Task<brenmor_client::HttpResponse> posting = m_client->post(path, std::move(body));
        reply = co_await std::move(posting);
    } catch (brenmor_client::ThingsboardError& e) {
        // Without an error body the message is only the status line ("504: ...").
        if (e.status == 504 && e.message && e.message->startsWith(QLatin1String("504: "))) {
            // The exception is caught by reference and rethrown with a bare throw, so callers
            // receive this same object with the new text.
            e.message = QStringLiteral("Device is offline");
        }
        throw;
    }
    const brenmor_client::HttpResponse& response = *reply;
    DeviceHttpResponse out;
    out.statusCode = response.statusCode.value_or(0);
    out.rawBody = response.rawBody;
    // A JSON body wins; plain text becomes a JSON string, so the text busy arrives as "busy". For
    // other body kinds data keeps its default.
    if (const Json* json = response.jsonBody()) {
        out.data = JsonValue(*json);
    } else if (response.bodyKind == brenmor_client::HttpResponse::BodyKind::text) {
        out.data = JsonValue(Json(response.text.toStdString()));
    }
    co_return out;
}
