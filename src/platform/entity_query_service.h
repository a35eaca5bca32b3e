#pragma once

#include "platform/entity_query.h"
#include "platform/page_data.h"

#include <QCoroTask>

namespace brenmor_client {

class ThingsboardClient;

// The platform's entity and alarm data queries.
class EntityQueryService {
public:
    explicit EntityQueryService(ThingsboardClient& client)
        : m_client(client)
    {
    }

    // POST "/api/entitiesQuery/find".
    QCoro::Task<PageData<EntityData>> findEntityDataByQuery(EntityDataQuery query);
    // POST "/api/alarmsQuery/find".
    QCoro::Task<PageData<AlarmData>> findAlarmDataByQuery(AlarmDataQuery query);

private:
    ThingsboardClient& m_client;
};

} // namespace brenmor_client
