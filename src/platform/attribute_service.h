#pragma once

#include "core/json.h"
#include "platform/entity_id.h"
#include "platform/telemetry_values.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace brenmor_client {

class ThingsboardClient;

// Attributes and time series of an entity, under "/api/plugins/telemetry/TYPE/UUID".
class AttributeService {
public:
    static constexpr int kTimeseriesLimit = 5000;

    explicit AttributeService(ThingsboardClient& client)
        : m_client(client)
    {
    }

    // Attributes of any scope with these keys ("keys" joined with ",").
    QCoro::Task<std::vector<AttributeKvEntry>> getAttributeKvEntries(EntityId entity, QStringList keys);
    // Attributes of one scope ("SERVER_SCOPE", "SHARED_SCOPE", ...).
    QCoro::Task<std::vector<AttributeKvEntry>> getAttributesByScope(EntityId entity, QString scope, QStringList keys);
    // At most 5000 values, newest first, in [startTs, endTs] (milliseconds).
    QCoro::Task<std::vector<TsKvEntry>> getTimeseries(EntityId entity, QStringList keys, Aggregation aggregation,
        std::int64_t interval, std::int64_t startTs, std::int64_t endTs);
    // The latest value of each key.
    QCoro::Task<std::vector<TsKvEntry>> getLatestTimeseries(EntityId entity, QStringList keys);
    // True when the platform answered 200 to 299; never fails.
    QCoro::Task<bool> saveEntityAttributesV2(EntityId entity, QString scope, Json attributes);
    QCoro::Task<bool> saveEntityTelemetry(EntityId entity, Json telemetry);

private:
    ThingsboardClient& m_client;
};

} // namespace brenmor_client
