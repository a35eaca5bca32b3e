#pragma once

#include "platform/alarm.h"
#include "platform/project_info.h"

#include <functional>
#include <memory>

class PageRegistry;
class QWidget;

namespace brenmor_client {
class ThingsboardClient;
}

// What the alarm center and the alarm contact page need from the rest of the client:
// the platform client, pushing a page over the current one, and the work-order editor
// for an alarm ("Create Work Order"). The product's comes from productAlarmPagesEnv(),
// a test builds its own.
struct AlarmPagesEnv {
    brenmor_client::ThingsboardClient* client = nullptr;
    std::function<void(QWidget* page)> push;
    // The work-order editor holding the alarm's draft (type "ALARM_PROCESSING", one ALARM
    // reference); none when it is not available.
    std::function<QWidget*(const brenmor_client::AlarmInfo& alarm)> workorderEditor;
};
using AlarmPagesEnvPtr = std::shared_ptr<const AlarmPagesEnv>;

// The signed-in platform client, the router's push and the work-order area's editor for
// an alarm, by its route.
AlarmPagesEnvPtr productAlarmPagesEnv();

// The alarm center of a project for the application (the projects' "Alarms" card).
QWidget* makeProductAlarmCenterPage(const brenmor_client::ProjectInfo& project);

// Registers the pages other areas open by route: a project's alarm center and alarm
// configuration, and an alarm's card without actions.
void registerAlarmPages(PageRegistry& pages);
