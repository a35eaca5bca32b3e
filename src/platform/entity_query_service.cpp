#include "platform/entity_query_service.h"

#include "platform/thingsboard_client.h"

#include <nlohmann/json.hpp>

namespace brenmor_client {

QCoro::Task<PageData<EntityData>> EntityQueryService::findEntityDataByQuery(EntityDataQuery query)
{
    const HttpResponse response = co_await m_client.post(
        QStringLiteral("/api/entitiesQuery/find"), dumpJsonBytes(query.toJson()), defaultHttpOptions());
    const Json body = requireJsonBody(response, "PageData<EntityData>");
    co_return co_await ThingsboardClient::compute(parseEntityDataPageData, body);
}

QCoro::Task<PageData<AlarmData>> EntityQueryService::findAlarmDataByQuery(AlarmDataQuery query)
{
    const HttpResponse response = co_await m_client.post(
        QStringLiteral("/api/alarmsQuery/find"), dumpJsonBytes(query.toJson()), defaultHttpOptions());
    const Json body = requireJsonBody(response, "PageData<AlarmData>");
    co_return co_await ThingsboardClient::compute(parseAlarmDataPageData, body);
}

} // namespace brenmor_client
