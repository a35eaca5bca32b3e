#pragma once

// The pages one area opens from another: a route key and the type of the argument the
// page is opened with. The owning area registers the page for its route in the page
// registry; the opening area names the route and hands the argument, and knows nothing
// of the page's area.

#include "model/discovered_device.h"
#include "platform/alarm.h"
#include "platform/project_info.h"

#include <QString>
#include <QStringList>

template <typename Arg> struct PageRoute {
    QString key;
};

// A project with points selected on its point data page.
struct ProjectPoints {
    brenmor_client::ProjectInfo project;
    QStringList pointIds;
};

// A work order to start from a project (type "GENERAL", one reference).
struct ProjectWorkorderDraft {
    QString title;
    QString description;
    QString workorderType;
    QString refEntityType; // "PROJECT"
    QString refId;
    QString refTitle;
};

namespace pageroutes {
// The alarms area: a project's alarm center and alarm configuration, and an alarm's card
// without actions (shown inline in another page).
inline const PageRoute<brenmor_client::ProjectInfo> alarmCenter {QStringLiteral("alarm_center")};
inline const PageRoute<brenmor_client::ProjectInfo> alarmConfig {QStringLiteral("alarm_config")};
inline const PageRoute<brenmor_client::AlarmInfo> alarmCard {QStringLiteral("alarm_card")};
// The work-order area: the editor holding a project's draft, or an alarm's draft (type
// "ALARM_PROCESSING", one ALARM reference).
inline const PageRoute<ProjectWorkorderDraft> createWorkorder {QStringLiteral("create_workorder")};
inline const PageRoute<brenmor_client::AlarmInfo> alarmWorkorder {QStringLiteral("alarm_workorder")};
// The projects area: a project's page, and its point data page with points selected.
inline const PageRoute<brenmor_client::ProjectInfo> projectDetail {QStringLiteral("project_detail")};
inline const PageRoute<ProjectPoints> pointDetail {QStringLiteral("point_detail")};
// The device page: a device's page (none for an id that cannot name its folders).
inline const PageRoute<DiscoveredDevice> devicePage {QStringLiteral("device_page")};
} // namespace pageroutes

// The keys of every route above.
QStringList pageRouteKeys();
