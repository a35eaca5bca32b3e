/*
 * Lists the keys of the typed page routes, without their argument types.
 */
#include "app/router/page_routes.h"

QStringList pageRouteKeys()
{
    using namespace pageroutes;
    return {alarmCenter.key, alarmConfig.key, alarmCard.key, createWorkorder.key, alarmWorkorder.key, projectDetail.key,
        pointDetail.key, devicePage.key};
}
