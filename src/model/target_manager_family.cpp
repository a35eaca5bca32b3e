/*
 * Picks the page by comparing the whole model name without regard to case: "j4r" gives the
 * two-camera page, "J4R8" the fixed one.
 */
#include "model/target_manager_family.h"

TargetManagerFamily targetManagerFamily(const QString& model)
{
    const QString code = model.toUpper();
    if (code == QLatin1String("J3") || code == QLatin1String("Z5")) {
        return TargetManagerFamily::motorisedSingleCamera;
    }
    if (code == QLatin1String("J4R") || code == QLatin1String("J4R8Q")) {
        return TargetManagerFamily::motorisedTwoCameras;
    }
    return TargetManagerFamily::fixed;
}
