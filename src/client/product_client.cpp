#include "client/product_client.h"

#include "ui/account/account_pages.h"
#include "ui/alarms/alarm_card.h"
#include "ui/alarms/alarm_pages.h"
#include "ui/alarms/project_alarm_config_page.h"
#include "ui/device_home/device_home_pages.h"
#include "ui/device_home/media_engine.h"
#include "ui/device_list/device_list_pages.h"
#include "ui/device_settings/device_settings_views.h"
#include "ui/measurement/measurement_views.h"
#include "ui/projects/fusion_pages.h"
#include "ui/projects/point_detail_page.h"
#include "ui/projects/project_detail_page.h"
#include "ui/projects/projects_env.h"
#include "ui/projects/projects_pages.h"
#include "ui/targets/target_views.h"
#include "ui/workorders/save_workorder_page.h"
#include "ui/workorders/workorder_pages.h"
#include "ui/workorders/workorder_rules.h"
#include "ui/workorders/workorder_sections_env.h"

AppRunOptions productRunOptions()
{
    registerMeasurementViews();
    registerDeviceSettingsViews();
    registerTargetViews();
    registerFusionViews();
    projectNeighbourPages().alarmConfig = makeProjectAlarmConfigPage;
    projectNeighbourPages().alarmCenter = makeProductAlarmCenterPage;
    alarmNeighbourPages().workorderEditor = [](const brenmor_client::AlarmInfo& alarm) {
        return makeSaveWorkorderPage(std::nullopt, workorderDraftFromAlarm(alarm));
    };
    projectNeighbourPages().createWorkorder = [](const ProjectWorkorderDraft& from) {
        WorkorderSaveDraft draft;
        draft.title = from.title;
        draft.description = from.description;
        draft.workorderType = from.workorderType;
        if (auto ref = workorderRefSelectionFrom(from.refId, from.refEntityType, from.refTitle)) {
            draft.refs.push_back(*ref);
        }
        return makeSaveWorkorderPage(std::nullopt, draft);
    };
    workorderNeighbourPages().projectPage = [](const brenmor_client::ProjectInfo& project) -> QWidget* {
        return new ProjectDetailPage(productProjectsEnv(), project);
    };
    workorderNeighbourPages().pointPage
        = [](const brenmor_client::ProjectInfo& project, QStringList pointIds) -> QWidget* {
        return new PointDetailPage(productProjectsEnv(), project, std::move(pointIds));
    };
    workorderNeighbourPages().revealFile = [](QString path) { productProjectsEnv()->revealFile(path); };
    // A work order's related alarm: the card without actions.
    workorderNeighbourPages().alarmCard = [](const brenmor_client::AlarmInfo& alarm, QWidget* parent) -> QWidget* {
        return new AlarmCard(alarm, {}, parent);
    };
    AppRunOptions options;
    options.initMediaEngine = initMediaEngine;
    options.registerPages = [](PageRegistry& pages) {
        registerDeviceHomePages(pages);
        registerDeviceListPages(pages);
        registerAccountPages(pages);
        registerProjectsPages(pages);
        registerWorkorderPages(pages);
    };
    return options;
}
