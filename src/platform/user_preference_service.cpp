/*
 * Reads, stores and deletes single preferences through NopService calls that carry a JSON
 * parameter object. Errors thrown by a call pass through to the awaiting caller.
 */
#include "platform/user_preference_service.h"

#include "core/json_read.h"
#include "platform/nop_service.h"

#include <nlohmann/json.hpp>

namespace brenmor_client {

QCoro::Task<Json> UserPreferenceService::getMyPreferences()
{
    const Json result = co_await m_nop.call(QStringLiteral("QorUserPreference__qor_getMyPreferences"), Json::object());
    co_return result.is_object() ? result : Json::object();
}

QCoro::Task<> UserPreferenceService::putMyPreference(QString key, Json value)
{
    Json params = Json::object();
    params["key"] = key.toStdString();
    // The value keeps its JSON type and is moved in, not turned into text.
    params["value"] = std::move(value);
    co_await m_nop.call(QStringLiteral("QorUserPreference__qor_putMyPreference"), std::move(params));
}

QCoro::Task<bool> UserPreferenceService::deleteMyPreference(QString key)
{
    Json params = Json::object();
    params["key"] = key.toStdString();
    const Json result
        = co_await m_nop.call(QStringLiteral("QorUserPreference__qor_deleteMyPreference"), std::move(params));
    // Booleans and null are settled first; anything else is judged by its text form, so a reply of
    // 1 counts as true and 2 as false.
    if (result.is_boolean()) {
        co_return result.get<bool>();
    }
    if (result.is_null()) {
        co_return false;
    }
    const QString text = jsonread::textForm(result).trimmed().toLower();
    co_return text == QLatin1String("true") || text == QLatin1String("1");
}

} // namespace brenmor_client
