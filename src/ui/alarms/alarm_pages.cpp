#include "ui/alarms/alarm_pages.h"

#include "app/router/router.h"
#include "platform/tb_client_service.h"
#include "ui/alarms/alarm_center_page.h"

AlarmNeighbourPages& alarmNeighbourPages()
{
    static AlarmNeighbourPages pages;
    return pages;
}

AlarmPagesEnvPtr productAlarmPagesEnv()
{
    auto env = std::make_shared<AlarmPagesEnv>();
    env->client = &brenmor_client::TbClientService::instance().client();
    env->push = pushOnRouter;
    env->workorderEditor = [](const brenmor_client::AlarmInfo& alarm) -> QWidget* {
        const auto& editor = alarmNeighbourPages().workorderEditor;
        return editor ? editor(alarm) : nullptr;
    };
    return env;
}

QWidget* makeProductAlarmCenterPage(const brenmor_client::ProjectInfo& project)
{
    return new AlarmCenterPage(productAlarmPagesEnv(), project);
}
