#include "ui/alarms/alarm_pages.h"

#include "app/router/page_registry.h"
#include "app/router/router.h"
#include "platform/tb_client_service.h"
#include "ui/alarms/alarm_card.h"
#include "ui/alarms/alarm_center_page.h"
#include "ui/alarms/project_alarm_config_page.h"

AlarmPagesEnvPtr productAlarmPagesEnv()
{
    auto env = std::make_shared<AlarmPagesEnv>();
    env->client = &brenmor_client::TbClientService::instance().client();
    env->push = pushOnRouter;
    env->workorderEditor = [](const brenmor_client::AlarmInfo& alarm) {
        return PageRegistry::instance().open(pageroutes::alarmWorkorder, alarm);
    };
    return env;
}

QWidget* makeProductAlarmCenterPage(const brenmor_client::ProjectInfo& project)
{
    return new AlarmCenterPage(productAlarmPagesEnv(), project);
}

void registerAlarmPages(PageRegistry& pages)
{
    pages.set(pageroutes::alarmCenter, makeProductAlarmCenterPage);
    pages.set(pageroutes::alarmConfig, makeProjectAlarmConfigPage);
    pages.set(pageroutes::alarmCard, [](const brenmor_client::AlarmInfo& alarm) { return new AlarmCard(alarm); });
}
