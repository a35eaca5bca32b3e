/*
 * Fills the page registry with one factory for each alarm route. The two project factories keep
 * their own copy of the context pointer and pass it on when a page is built; the card needs only
 * its alarm.
 */
#include "ui/alarms/alarm_pages.h"

#include "app/router/page_registry.h"
#include "ui/alarms/alarm_card.h"
#include "ui/alarms/alarm_center_page.h"
#include "ui/alarms/project_alarm_config_page.h"

void registerAlarmPages(PageRegistry& pages, const PageContextPtr& context)
{
    pages.set(pageroutes::alarmCenter,
        [context](const brenmor_client::ProjectInfo& project) { return new AlarmCenterPage(context, project); });
    pages.set(pageroutes::alarmConfig,
        [context](const brenmor_client::ProjectInfo& project) { return makeProjectAlarmConfigPage(context, project); });
    pages.set(pageroutes::alarmCard, [](const brenmor_client::AlarmInfo& alarm) { return new AlarmCard(alarm); });
}
