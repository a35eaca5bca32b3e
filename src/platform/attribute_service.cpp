/*
 * Reads and writes an entity's attributes and time series over the telemetry REST paths. The read
 * methods build a path and a query, await a GET and pass the reply to attributesOf or
 * timeseriesOf, where an empty body gives an empty vector. Both save methods go through
 * postExpectingErrors, which turns the outcome of the request into a bool.
 */
#include "platform/attribute_service.h"

#include "platform/thingsboard_client.h"

#include <nlohmann/json.hpp>

namespace brenmor_client {

namespace {

// The type goes in as it is and the id as one encoded segment: a device with id 42 gives
// /api/plugins/telemetry/DEVICE/42.
QString basePath(const EntityId& entity)
{
    return QStringLiteral("/api/plugins/telemetry/") + toShortString(entity.entityType()) + QLatin1Char('/')
        + encodePathSegment(entity.id());
}

// Starts the query of the read methods: keys a and b become keys=a,b, and an empty list still
// sends keys with an empty text.
QueryParams keysQuery(const QStringList& keys)
{
    return {{QStringLiteral("keys"), keys.join(QLatin1Char(','))}};
}

// An empty body reads as no entries; a body that does not read fails.
std::vector<AttributeKvEntry> attributesOf(const HttpResponse& response)
{
    const Json* body = optionalJsonBody(response, "attributes");
    return body ? RestJsonConverter::toAttributes(*body) : std::vector<AttributeKvEntry> {};
}

std::vector<TsKvEntry> timeseriesOf(const HttpResponse& response)
{
    const Json* body = optionalJsonBody(response, "timeseries");
    return body ? RestJsonConverter::toTimeseries(*body) : std::vector<TsKvEntry> {};
}

// Path and body are taken by value, so the coroutine owns them while the request is pending.
QCoro::Task<bool> postExpectingErrors(ThingsboardClient* client, QString path, Json body)
{
    // Stands in a statement of its own for the same GCC 12 reason as the call in
    // AssetService::getAsset.
    auto call = postWithConfig(client, std::move(path), dumpJsonBytes(body));
    co_return co_await isSuccessful(std::move(call));
}

} // namespace

QCoro::Task<std::vector<AttributeKvEntry>> AttributeService::getAttributeKvEntries(EntityId entity, QStringList keys)
{
    const HttpResponse response = co_await m_client.get(
        basePath(entity) + QStringLiteral("/values/attributes"), defaultHttpOptions(), keysQuery(keys));
    co_return attributesOf(response);
}

QCoro::Task<std::vector<AttributeKvEntry>> AttributeService::getAttributesByScope(
    EntityId entity, QString scope, QStringList keys)
{
    const HttpResponse response
        = co_await m_client.get(basePath(entity) + QStringLiteral("/values/attributes/") + encodePathSegment(scope),
            defaultHttpOptions(), keysQuery(keys));
    co_return attributesOf(response);
}

QCoro::Task<std::vector<TsKvEntry>> AttributeService::getTimeseries(EntityId entity, QStringList keys,
    Aggregation aggregation, std::int64_t interval, std::int64_t startTs, std::int64_t endTs)
{
    QueryParams query = keysQuery(keys);
    query.emplace_back(QStringLiteral("interval"), QString::number(interval));
    query.emplace_back(QStringLiteral("agg"), toShortString(aggregation));
    query.emplace_back(QStringLiteral("limit"), QString::number(kTimeseriesLimit));
    // The order decides what the limit cuts: of 6000 unaggregated values in range, the newest 5000
    // come back and the oldest 1000 do not.
    query.emplace_back(QStringLiteral("orderBy"), QStringLiteral("DESC"));
    // Asks for numbers and booleans as JSON values rather than as texts.
    query.emplace_back(QStringLiteral("useStrictDataTypes"), QStringLiteral("true"));
    query.emplace_back(QStringLiteral("startTs"), QString::number(startTs));
    query.emplace_back(QStringLiteral("endTs"), QString::number(endTs));
    const HttpResponse response = co_await m_client.get(
        basePath(entity) + QStringLiteral("/values/timeseries"), defaultHttpOptions(), std::move(query));
    co_return timeseriesOf(response);
}

// Uses the same path as getTimeseries; without startTs and endTs the platform answers with the
// latest values.
QCoro::Task<std::vector<TsKvEntry>> AttributeService::getLatestTimeseries(EntityId entity, QStringList keys)
{
    QueryParams query = keysQuery(keys);
    query.emplace_back(QStringLiteral("useStrictDataTypes"), QStringLiteral("true"));
    const HttpResponse response = co_await m_client.get(
        basePath(entity) + QStringLiteral("/values/timeseries"), defaultHttpOptions(), std::move(query));
    co_return timeseriesOf(response);
}

// Not a coroutine itself: it builds the path and returns the helper's task.
QCoro::Task<bool> AttributeService::saveEntityAttributesV2(EntityId entity, QString scope, Json attributes)
{
    return postExpectingErrors(
        &m_client, basePath(entity) + QStringLiteral("/attributes/") + encodePathSegment(scope), std::move(attributes));
}

QCoro::Task<bool> AttributeService::saveEntityTelemetry(EntityId entity, Json telemetry)
{
    return postExpectingErrors(&m_client, basePath(entity) + QStringLiteral("/timeseries/ANY"), std::move(telemetry));
}

} // namespace brenmor_client
