#pragma once

#include "platform/alarm.h"

#include <QCoroTask>
#include <QString>

namespace brenmor_client {

class ThingsboardClient;

class AlarmService {
public:
    explicit AlarmService(ThingsboardClient& client)
        : m_client(client)
    {
    }

    // POST "/api/alarm/{id}/ack"; the reply must hold the alarm.
    QCoro::Task<AlarmInfo> ackAlarm(QString alarmId);

private:
    ThingsboardClient& m_client;
};

} // namespace brenmor_client
