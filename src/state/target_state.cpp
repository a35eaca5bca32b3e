/*
 * Compares target states by content, so that the state holder can tell a real change from a
 * repeated one.
 */
#include "state/target_state.h"

// TargetBloc drops a state that equals the current one, so a field missing from this comparison
// could change without the views being told. A new field of Target that matters to them has to be
// added here.
bool sameTarget(const Target& a, const Target& b)
{
    return a.targetId == b.targetId && a.cameraId == b.cameraId && a.name == b.name && a.basePoint == b.basePoint
        && a.skipMeasurement == b.skipMeasurement && a.heightDiff == b.heightDiff
        && a.actualMeasureDistance == b.actualMeasureDistance && a.refPoint == b.refPoint
        && a.targetModel == b.targetModel && a.wyCameraExposure == b.wyCameraExposure
        && a.selfAdaption == b.selfAdaption && a.initTs == b.initTs && a.roi == b.roi
        && a.cruisingPath == b.cruisingPath && a.cruisingPoint == b.cruisingPoint && a.traRoi == b.traRoi
        && a.transitionRelation == b.transitionRelation && a.irAutoPolicy == b.irAutoPolicy && a.role == b.role
        && a.linkId == b.linkId;
}

// Order counts: the same targets in another order are a different list. The sizes are compared
// first because the loop uses the indexes of `a` on `b`.
bool sameTargets(const QList<Target>& a, const QList<Target>& b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!sameTarget(a[i], b[i])) {
            return false;
        }
    }
    return true;
}

bool TargetState::operator==(const TargetState& other) const
{
    return sameTargets(targets, other.targets) && selectedTargetId == other.selectedTargetId
        && isLoading == other.isLoading && initializingTargets == other.initializingTargets
        && initializedTargets == other.initializedTargets && initializationErrors == other.initializationErrors;
}
