/*
 * Binds three view keys of the device page to factories that build the target widgets from an
 * argument struct. The factories capture nothing, so each works only from the argument it is
 * handed.
 */
#include "ui/targets/target_views.h"

#include "app/device_page/device_views.h"
#include "kit/popup_wrap.h"
#include "ui/targets/cruise_point_selector.h"
#include "ui/targets/motor_target_manage.h"
#include "ui/targets/target_manager_page.h"
#include "ui/targets/target_picker.h"

void registerTargetViews(PageRegistry& pages)
{
    pages.set(deviceviews::targetPicker, [](const TargetPickerArg& arg) -> QWidget* {
        // The picker works on Target values, so each choice becomes a Target with just its id and
        // name set.
        QList<Target> targets;
        for (const TargetChoice& choice : arg.targets) {
            Target target;
            target.targetId = choice.id;
            target.name = choice.name;
            targets.append(target);
        }
        return TargetPicker::pick(arg.anchor, targets, arg.current, arg.picked);
    });
    pages.set(deviceviews::targetManager, [](const TargetManagerArg& arg) -> QWidget* {
        switch (arg.family) {
        case TargetManagerFamily::motorisedSingleCamera:
            return createJ3TargetManagerPage(arg.scope);
        case TargetManagerFamily::motorisedTwoCameras:
            return createJ4TargetManagerPage(arg.scope);
        case TargetManagerFamily::fixed:
            // Leaves the switch for the fixed page below, which also serves a family value outside
            // the named cases.
            break;
        }
        return createFixedTargetManagerPage(arg.scope);
    });
    pages.set(deviceviews::cruisePointSelector, [](const CruiseSelectorArg& arg) -> QWidget* {
        return createHistoryCruisePointSelector(arg.scope, arg.parent, arg.link);
    });
}
