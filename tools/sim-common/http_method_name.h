/*
 * Maps Qt's request method enum to the upper-case name used in HTTP, with one fallback name for
 * the rest.
 */
#pragma once

#include <QHttpServerRequest>
#include <QString>

// The request method as the simulators log and route it ("GET", "POST", ...).
inline QString httpMethodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return QStringLiteral("GET");
    case QHttpServerRequest::Method::Post:
        return QStringLiteral("POST");
    case QHttpServerRequest::Method::Put:
        return QStringLiteral("PUT");
    case QHttpServerRequest::Method::Delete:
        return QStringLiteral("DELETE");
    case QHttpServerRequest::Method::Head:
        return QStringLiteral("HEAD");
    case QHttpServerRequest::Method::Options:
        return QStringLiteral("OPTIONS");
    case QHttpServerRequest::Method::Patch:
        return QStringLiteral("PATCH");
    default:
        // Also reached by values such as Connect, Trace and Unknown, so callers get a non-empty
        // name but cannot tell these apart.
        return QStringLiteral("OTHER");
    }
}
