/*
 * Small lookups and text conversions for failures, attribute entries and attribute values.
 */
#include "platform/value_helpers.h"

#include "core/error_text.h"
#include "core/number_text.h"
#include "platform/thingsboard_error.h"

namespace brenmor_client {

QString failureText(std::exception_ptr failure)
{
    try {
        // Rethrowing is the way to reach the exception behind the pointer, which must not be null.
        // The more specific handler has to stay first.
        std::rethrow_exception(failure);
    } catch (const ThingsboardError& e) {
        return e.toString();
    } catch (const std::exception& e) {
        return exceptionText(e);
    } catch (...) {
        return QStringLiteral("Unknown failure");
    }
}

const AttributeKvEntry* firstEntry(const std::vector<AttributeKvEntry>& entries, const QString& key)
{
    for (const AttributeKvEntry& e : entries) {
        if (e.getKey() == key) {
            // Points into the caller's vector and is valid only while that vector is alive and
            // unchanged.
            return &e;
        }
    }
    return nullptr;
}

QString kvValueText(const KvValue& value)
{
    if (const QString* text = std::get_if<QString>(&value)) {
        return *text;
    }
    if (const std::int64_t* i = std::get_if<std::int64_t>(&value)) {
        return QString::number(*i);
    }
    if (const double* d = std::get_if<double>(&value)) {
        return formatNumber(*d);
    }
    // std::get throws for any other alternative, so a type added to KvValue needs its own branch
    // above.
    return std::get<bool>(value) ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace brenmor_client
