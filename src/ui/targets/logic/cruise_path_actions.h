#pragma once

#include "model/cruise_path.h"
#include "model/fallback_for_ref.h"
#include "ui/targets/logic/cruise_values.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class AppL10n;

// The calls and flows on the device's cruise paths that the cruise views share (the
// single-camera popup and the two-camera sheet), without any display: a flow that
// changes the paths reports its outcome to the view that started it while that view
// lives and has it load the paths again. The flows keep nothing of the object after
// their first step, so that they may outlive it.
class CruisePathActions {
public:
    using Text = QString (AppL10n::*)() const;
    // The texts of a change's success and failure.
    struct Outcome {
        Text succeeded;
        Text failed;
    };
    // How a flow reaches the view that started it.
    struct View {
        // The view: nothing is reported to it once it is gone.
        QPointer<QObject> guard;
        // Shows an outcome's text, a success when `ok`, else a failure.
        std::function<void(const QString& text, bool ok)> report;
        // Loads the paths again after a change.
        std::function<void()> reload;
        // Runs after each removal, also once the view is gone.
        std::function<void()> afterRemoval;
    };

    CruisePathActions(DeviceScope scope, View view);

    // The device's cruise paths, as it lists them; raises when the read fails.
    QCoro::Task<QList<CruisePath>> paths() const;
    // A new path with the next free id and its point 0 (a fallback path of `fallbackFor`
    // when given), or a new point with the next free id of its path; whether the device
    // took it. Raises when a call fails or the device offers no point for the path.
    QCoro::Task<bool> addPath(std::optional<FallbackForRef> fallbackFor) const;
    QCoro::Task<bool> addPoint(std::int64_t pathId) const;

    // Removes the paths of `order` one after the other up to the first refusal; the
    // outcome is whether `pathId` went. Then reports and reloads.
    QCoro::Task<> removePaths(QList<std::int64_t> order, std::int64_t pathId, Outcome outcome) const;
    // Removes one point of a path, then reports and reloads.
    QCoro::Task<> removePoint(std::int64_t pathId, std::int64_t pointId, Outcome outcome) const;

    // Moves motor 1 to the point's vertical angle and then motor 2 to its horizontal one,
    // each only when it is in `motors`, at the speed of the speed field; whether every
    // move was taken.
    QCoro::Task<bool> moveMotors(CruisePoint point, SpeedText speedText, QList<int> motors) const;

    // Reports the outcome of a change to the view, if it still lives, and reloads.
    void finish(bool ok, Outcome outcome) const { finish(m_view, ok, outcome); }

private:
    static void finish(const View& view, bool ok, Outcome outcome);

    DeviceScope m_scope;
    View m_view;
};
