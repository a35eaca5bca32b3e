/*
 * Posts an entity or alarm query as JSON and turns the reply into a page of rows. Both calls run
 * alike: the body is taken from the response and then moved into compute with the parser that fits
 * the endpoint.
 */
#include "platform/entity_query_service.h"

#include "platform/thingsboard_client.h"

#include <nlohmann/json.hpp>

namespace brenmor_client {

QCoro::Task<PageData<EntityData>> EntityQueryService::findEntityDataByQuery(EntityDataQuery query)
{
    HttpResponse response = co_await m_client.post(
        QStringLiteral("/api/entitiesQuery/find"), dumpJsonBytes(query.toJson()), defaultHttpOptions());
    Json body = takeJsonBody(response, "PageData<EntityData>");
    // A row that does not read throws here, so no partial page is returned.
    co_return co_await ThingsboardClient::compute(parseEntityDataPageData, std::move(body));
}

QCoro::Task<PageData<AlarmData>> EntityQueryService::findAlarmDataByQuery(AlarmDataQuery query)
{
    HttpResponse response = co_await m_client.post(
        QStringLiteral("/api/alarmsQuery/find"), dumpJsonBytes(query.toJson()), defaultHttpOptions());
    Json body = takeJsonBody(response, "PageData<AlarmData>");
    co_return co_await ThingsboardClient::compute(parseAlarmDataPageData, std::move(body));
}

} // namespace brenmor_client
