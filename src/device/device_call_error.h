#pragma once

#include "device/device_http_response.h"

#include <QString>

#include <optional>
#include <stdexcept>

// A failed call of the device link: no route to the device, a reply of the wrong
// form, a closed channel. The text never holds a secret.
class DeviceCallError : public std::runtime_error {
public:
    explicit DeviceCallError(const QString& message);

    QString message() const { return QString::fromUtf8(what()); }
};

// The HTTP exchange with the device failed: no connection, no reply in time, or a
// reply whose status is outside 200 to 299 (then `response` holds it).
class DeviceTransportError : public DeviceCallError {
public:
    enum class Kind {
        connectionFailed, // refused, unreachable, no host
        timedOut, // no complete reply in time
        badStatus, // a reply outside 200 to 299
        other,
    };

    DeviceTransportError(Kind kind, const QString& message, std::optional<DeviceHttpResponse> response = std::nullopt);

    Kind kind() const { return m_kind; }
    const std::optional<DeviceHttpResponse>& response() const { return m_response; }

private:
    Kind m_kind;
    std::optional<DeviceHttpResponse> m_response;
};

// The device answered a call that changes its targets or its name with a refusal:
// a `code` other than "200" and "0" (as text) and a `msg` other than "success" (any
// case). The text is the device's message, else "The device refused the request
// (code <code>)".
class DeviceRefusalError : public DeviceCallError {
public:
    DeviceRefusalError(const QString& message, DeviceHttpResponse response);

    const DeviceHttpResponse& response() const { return m_response; }

    // The refusal of a reply body, or nothing when the body is no refusal.
    static std::optional<DeviceRefusalError> check(const DeviceHttpResponse& response);

private:
    DeviceHttpResponse m_response;
};

// The whole reply body as an object; a body that is absent or no object raises
// DeviceCallError naming `method`.
const Json& wholeReply(const DeviceHttpResponse& response, const char* method);

// What the `data` member of a reply must be: present, or present and an object.
enum class ReplyDataForm { any, object };

// The `data` member of a reply object; raises DeviceCallError naming `method` when it
// is absent ("the reply has no "data"") or, with ReplyDataForm::object, absent or no
// object ("the reply has no "data" object").
const Json& replyData(const Json& body, const char* method, ReplyDataForm form);

// The text of the no-route failure of a device call.
inline constexpr const char* kNoRouteText = "没有可用的连接方式";
