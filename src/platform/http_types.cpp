/*
 * Gives requests and responses one shared header lookup that ignores letter case, and builds the
 * message of a failed exchange. Setting a header uses the same comparison as reading one, so a
 * value set as "accept" is found again as "Accept". A failure composes its text once, while it is
 * constructed, and what() later only hands out that stored string.
 */
#include "platform/http_types.h"

#include <nlohmann/json.hpp>

namespace brenmor_client {

namespace {

QByteArray findHeader(const HttpHeaders& headers, const QByteArray& name)
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return {};
}

} // namespace

QByteArray httpMethodName(HttpMethod method)
{
    switch (method) {
    case HttpMethod::get:
        return "GET";
    case HttpMethod::post:
        return "POST";
    case HttpMethod::put:
        return "PUT";
    case HttpMethod::del:
        return "DELETE";
    }
    return "GET";
}

QByteArray HttpRequest::header(const QByteArray& name) const
{
    return findHeader(options.headers, name);
}

// Overwrites the first match in place, keeping its position and the spelling of its name; a new
// pair is appended only when nothing matches.
void HttpRequest::setHeader(const QByteArray& name, const QByteArray& value)
{
    for (auto& [key, existing] : options.headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            existing = value;
            return;
        }
    }
    options.headers.append({name, value});
}

QByteArray HttpResponse::header(const QByteArray& name) const
{
    return findHeader(headers, name);
}

HttpFailure::HttpFailure(
    HttpRequest request, std::optional<HttpResponse> response, std::optional<TransportError> transport)
    : m_request(std::move(request))
    , m_response(std::move(response))
    , m_transport(std::move(transport))
{
    // Reads the members, because the constructor's parameters have already been moved from here.
    QString text = QString::fromLatin1(httpMethodName(m_request.method)) + QLatin1Char(' ') + m_request.path
        + QStringLiteral(": ");
    // A status wins over a transport error, so a reply that arrived but was then rejected is still
    // reported by its code.
    if (m_response && m_response->statusCode) {
        text += QString::number(*m_response->statusCode);
        if (!m_response->statusText.isEmpty()) {
            text += QLatin1Char(' ') + m_response->statusText;
        }
    } else if (m_transport) {
        text += m_transport->text;
    } else {
        text += QStringLiteral("request failed");
    }
    m_what = text.toStdString();
}

} // namespace brenmor_client
