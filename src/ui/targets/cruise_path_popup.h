#pragma once

#include "core/async/call_scope.h"
#include "model/cruise_path.h"
#include "model/fallback_for_ref.h"
#include "ui/targets/cruise_common.h"
#include "ui/targets/logic/cruise_path_controller.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class KitBottomSheet;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The cruise path and point management of the single-camera motorised models (J3, Z5):
// lists the device's cruise paths with their points and fallback paths, creates paths,
// points and fallback paths, deletes, reorders and switches paths and moves the motors
// to a stored point. The list and its flows are its CruisePathController's.
class ViewPathPopup : public QWidget {
    Q_OBJECT
public:
    using Inputs = CruisePathInputs;
    ViewPathPopup(DeviceScope scope, Inputs inputs, QWidget* parent = nullptr);
    ~ViewPathPopup() override;

    const QList<CruisePath>& paths() const { return m_controller.paths(); }
    bool loading() const { return m_controller.loading(); }

    // The operations behind the popup's controls (the dialogs already answered).
    QCoro::Task<> loadData();
    QCoro::Task<> createPath();
    QCoro::Task<> addPoint(std::int64_t pathId);
    QCoro::Task<> addFallbackPath(FallbackForRef reference);
    QCoro::Task<> switchPath(std::int64_t pathId, bool enabled);
    // Swaps path `a` with its neighbour `b` of the same group; `primaryPathId` names the
    // group of fallback paths, none for the primary paths.
    QCoro::Task<> swapPathOrder(std::int64_t a, std::int64_t b, std::optional<std::int64_t> primaryPathId = {});
    QCoro::Task<> deletePath(std::int64_t pathId);
    QCoro::Task<> deletePoint(std::int64_t pathId, std::int64_t pointId);
    QCoro::Task<> executeMoveToPoint(CruisePoint point);

    // The confirmations the controls open (each deletes itself when closed).
    QWidget* showFallbackForDialog(std::int64_t pathId, std::function<void(std::optional<FallbackForRef>)> done);
    QWidget* showDeletePathDialog(std::int64_t pathId);
    QWidget* showDeletePointDialog(std::int64_t pathId, std::int64_t pointId);
    QWidget* moveToPoint(std::int64_t pathId, CruisePoint point);

    // As tall as the sheet allows: the list scrolls inside it.
    QSize sizeHint() const override { return {QWidget::sizeHint().width(), 10000}; }

signals:
    void closeRequested();

private:
    void rebuild();
    QWidget* buildPathCard(const CruisePath& path, const QList<CruisePath>& fallbackPaths, bool primary,
        std::optional<std::int64_t> groupOf, const QList<CruisePath>& group);
    QWidget* buildPointCard(const CruisePath& path, const CruisePoint& point, bool primary);

    CruisePathController m_controller;
    QVBoxLayout* m_list = nullptr;
    QWidget* m_body = nullptr;
    // The popup's calls: they end with it.
    CallScope m_calls;
};

// Opens the popup in a sheet rising from the bottom of `anchor`'s window (at most 85 %
// of its height) and loads the paths; the sheet closes by the popup's close button.
KitBottomSheet* showCruisePathPopup(QWidget* anchor, const DeviceScope& scope, ViewPathPopup::Inputs inputs);
