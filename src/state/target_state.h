#pragma once

#include "model/target.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QSet>
#include <QString>

#include <optional>

// The state of the open device's target state holder (TargetBloc): the targets shown
// and drawn, the selected target, and the progress of reference-point initialisation
// per target. Immutable once published; compared by value over every field, targets
// by their content.
struct TargetState {
    QList<Target> targets {};
    std::optional<QString> selectedTargetId {};
    bool isLoading = false;
    // Target id -> the local time its initialisation was requested.
    QMap<QString, QDateTime> initializingTargets {};
    QSet<QString> initializedTargets {};
    // Target id -> error text.
    QMap<QString, QString> initializationErrors {};

    bool operator==(const TargetState& other) const;
};

Q_DECLARE_METATYPE(TargetState)

// Whether two targets hold the same values (targets have no value equality of their own).
bool sameTarget(const Target& a, const Target& b);
bool sameTargets(const QList<Target>& a, const QList<Target>& b);
