#include "ui/targets/target_views.h"

#include "app/device_page/neighbour_views.h"
#include "ui/targets/cruise_point_selector.h"
#include "ui/targets/motor_target_manage.h"
#include "ui/targets/target_manager_page.h"
#include "ui/targets/target_picker.h"

void registerTargetViews()
{
    NeighbourViews& views = neighbourViews();
    views.pickTarget = [](QWidget* anchor, const QList<TargetChoice>& choices, const std::optional<QString>& current,
                           std::function<void(QString)> picked) {
        QList<Target> targets;
        for (const TargetChoice& choice : choices) {
            Target target;
            target.targetId = choice.id;
            target.name = choice.name;
            targets.append(target);
        }
        TargetPicker::pick(anchor, targets, current, std::move(picked));
    };
    views.createTargetManagerPage = [](const DeviceScope& scope, TargetManagerFamily family) -> QWidget* {
        switch (family) {
        case TargetManagerFamily::motorisedSingleCamera:
            return createJ3TargetManagerPage(scope);
        case TargetManagerFamily::motorisedTwoCameras:
            return createJ4TargetManagerPage(scope);
        case TargetManagerFamily::fixed:
            break;
        }
        return createFixedTargetManagerPage(scope);
    };
    views.createCruisePointSelector
        = [](const DeviceScope& scope, QWidget* parent, CruiseSelectorLink link) -> QWidget* {
        return createHistoryCruisePointSelector(scope, parent, std::move(link));
    };
}
