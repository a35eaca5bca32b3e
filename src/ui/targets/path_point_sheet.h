#pragma once

#include "core/async/call_scope.h"
#include "model/cruise_path.h"
#include "ui/targets/cruise_common.h"
#include "ui/targets/logic/cruise_path_actions.h"
#include "ui/targets/logic/path_point_sheet_controller.h"

#include <QCoroTask>
#include <QWidget>

class KitBottomSheet;
class QVBoxLayout;

// The "Path & Point Management" sheet of the two-camera motorised models (J4): the
// device's cruise paths by id with their points by id; deletes a path or a point at once
// and moves both motors to a point. It fetches the paths when it opens and after each
// removal, never on a redraw; only the answer to the latest fetch counts.
class PathPointSheet : public QWidget {
    Q_OBJECT
public:
    using Inputs = PathPointInputs;
    using View = PathPointSheetController::View;

    PathPointSheet(DeviceScope scope, Inputs inputs, QWidget* parent = nullptr);
    ~PathPointSheet() override;

    View view() const { return m_controller.view(); }
    // The paths of the latest answer, sorted by id, their points by id.
    const QList<CruisePath>& paths() const { return m_controller.paths(); }

    QCoro::Task<> fetch();
    QCoro::Task<> deletePath(std::int64_t pathId);
    QCoro::Task<> deletePoint(std::int64_t pathId, std::int64_t pointId);
    QCoro::Task<> moveToPoint(CruisePoint point);

    // As tall as the sheet allows: the list scrolls inside it.
    QSize sizeHint() const override { return {QWidget::sizeHint().width(), 10000}; }

signals:
    void closeRequested();

private:
    void render();

    QVBoxLayout* m_list = nullptr;
    QWidget* m_body = nullptr;
    PathPointSheetController m_controller;
    // The sheet's calls: they end with it.
    CallScope m_calls;
};

// Opens the sheet from the bottom of `anchor`'s window (at most 85 % of its height).
KitBottomSheet* showPathPointSheet(QWidget* anchor, const DeviceScope& scope, PathPointSheet::Inputs inputs);
