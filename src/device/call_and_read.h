#pragma once

// The body of WyApiClient::callAndRead and the readers it takes, for the files that
// define the device call wrappers.

#include "device/device_call_error.h"
#include "device/wy_api_client.h"

#include <nlohmann/json.hpp>

#include <QByteArray>

#include <string>

// Readers of a wrapper's result from the reply object; each is called as
// read(body, method).
namespace replyread {

// T from the whole reply object.
template <typename T> struct Whole {
    T operator()(const Json& body, const char*) const { return T::fromJson(body); }
};

// T from the reply's `data` member, read under the path "<method>.data"; a `data` that
// is not of `form` raises DeviceCallError (see replyData).
template <typename T, ReplyDataForm form = ReplyDataForm::any> struct Data {
    T operator()(const Json& body, const char* method) const
    {
        return T::fromJson(replyData(body, method, form), std::string(method) + ".data");
    }
};

} // namespace replyread

template <typename T, typename Read>
QCoro::Task<T> WyApiClient::callAndRead(QString method, Json params, ReplyLog log, Read read)
{
    const DeviceHttpResponse response = co_await call(method, params);
    logReply(method, params, response, log);
    const QByteArray name = method.toLatin1();
    co_return read(wholeReply(response, name.constData()), name.constData());
}
