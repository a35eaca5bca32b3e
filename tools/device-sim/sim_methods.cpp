/*
 * Keeps the lookup from a request to its handler, and the small helpers with which handlers check
 * params and build replies. simMethods() fills one table on first use by letting each family
 * register its methods; after that it is only read through findMethod() and findEndpoint(). A
 * handler usually passes its params through the require functions, which throw BadParams on a
 * wrong form, and returns the result of answer() or refuse().
 */
#include "sim_methods.h"

#include <QtGlobal>

namespace devicesim {

void SimMethodTable::method(const char* name, SimHandler handler, SimModels models)
{
    const QString key = QString::fromLatin1(name);
    // QHash::insert would silently replace the earlier handler, so a name used twice ends the
    // program at registration instead.
    if (m_methods.contains(key)) {
        qFatal("device-sim: method %s registered twice", name);
    }
    m_methods.insert(key, Entry {handler, models});
}

void SimMethodTable::endpoint(const char* httpMethod, const char* path, SimHandler handler)
{
    // findEndpoint() builds its key in the same way, verb, one space, path; change both together.
    const QString key = QString::fromLatin1(httpMethod) + QLatin1Char(' ') + QString::fromLatin1(path);
    if (m_endpoints.contains(key)) {
        qFatal("device-sim: endpoint %s %s registered twice", httpMethod, path);
    }
    m_endpoints.insert(key, Entry {handler, SimModels::Any});
}

// Returns null for an unknown name; the match is case-sensitive. The pointer leads into the hash,
// so it holds only while nothing more is registered.
const SimMethodTable::Entry* SimMethodTable::findMethod(const QString& name) const
{
    const auto it = m_methods.constFind(name);
    return it == m_methods.constEnd() ? nullptr : &*it;
}

const SimMethodTable::Entry* SimMethodTable::findEndpoint(const QString& httpMethod, const QString& path) const
{
    const auto it = m_endpoints.constFind(httpMethod + QLatin1Char(' ') + path);
    return it == m_endpoints.constEnd() ? nullptr : &*it;
}

const SimMethodTable& simMethods()
{
    // Built once, on the first call. The order of the families does not matter, as a duplicate
    // stops the program instead of overriding.
    static const SimMethodTable table = [] {
        SimMethodTable t;
        addAttributeMethods(t);
        addTargetMethods(t);
        addMotorMethods(t);
        addCruiseMethods(t);
        addMeasurementMethods(t);
        addNetworkMethods(t);
        addPushMethods(t);
        return t;
    }();
    return table;
}

Json ok(Json data)
{
    Json reply = Json {{"code", "200"}, {"msg", "success"}};
    // Null data leaves the key out, whereas failure() sends it as null. An empty list or object is
    // not null and is sent.
    if (!data.is_null()) {
        reply["data"] = std::move(data);
    }
    return reply;
}

Json failure(const QString& code, const QString& message)
{
    return Json {{"code", str(code)}, {"msg", str(message)}, {"data", nullptr}};
}

RpcResult answer(Json reply, QList<SimPush> pushes)
{
    return {std::move(reply), std::move(pushes), false};
}

RpcResult refuse(const QString& code, const QString& message)
{
    return {failure(code, message), {}, false};
}

const Json& requireObject(const Json& params)
{
    if (!params.is_object()) {
        throw BadParams("params must be an object");
    }
    return params;
}

// Null counts as missing. The returned reference points into params and must not outlive it.
const Json& requireKey(const Json& params, const char* key)
{
    requireObject(params);
    auto it = params.find(key);
    if (it == params.end() || it->is_null()) {
        throw BadParams(std::string("missing ") + key);
    }
    return *it;
}

QString requireText(const Json& params, const char* key)
{
    const Json& v = requireKey(params, key);
    if (!v.is_string()) {
        throw BadParams(std::string(key) + " must be text");
    }
    return textOf(v);
}

std::int64_t requireInt(const Json& params, const char* key)
{
    const Json& v = requireKey(params, key);
    // Neither 5.0 nor "5" passes, only a JSON number without a fraction or exponent, such as 5.
    if (!v.is_number_integer()) {
        throw BadParams(std::string(key) + " must be an integer");
    }
    return v.get<std::int64_t>();
}

double requireNumber(const Json& params, const char* key)
{
    const Json& v = requireKey(params, key);
    if (!v.is_number()) {
        throw BadParams(std::string(key) + " must be a number");
    }
    return v.get<double>();
}

const Json& requireArray(const Json& params, const char* key)
{
    const Json& v = requireKey(params, key);
    if (!v.is_array()) {
        throw BadParams(std::string(key) + " must be a list");
    }
    return v;
}

std::string str(const QString& text)
{
    return text.toStdString();
}

QString textOf(const Json& value)
{
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

// Two is the least width, not a limit: 5 gives "05" and 123 stays "123".
QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace devicesim
