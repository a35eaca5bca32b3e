/*
 * Acknowledges an alarm with a POST that has no body and returns the alarm read from the reply;
 * the id is encoded as one path segment.
 */
#include "platform/alarm_service.h"

#include "platform/thingsboard_client.h"

#include <nlohmann/json.hpp>

namespace brenmor_client {

QCoro::Task<AlarmInfo> AlarmService::ackAlarm(QString alarmId)
{
    const HttpResponse response
        = co_await m_client.post(QStringLiteral("/api/alarm/") + encodePathSegment(alarmId) + QStringLiteral("/ack"),
            std::nullopt, defaultHttpOptions());
    co_return AlarmInfo::fromJson(requireJsonBody(response, "AlarmInfo"));
}

} // namespace brenmor_client
