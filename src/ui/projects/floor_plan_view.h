#pragma once

#include "core/async/call_scope.h"
#include "ui/projects/logic/floor_plan_geometry.h"
#include "ui/projects/logic/plan_marks.h"

#include <QCoroTask>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class PlanImages;
class QPainter;

// The picture of a floor plan in a view: fetched from its public link, fitted into the
// view (FloorPlanGeometry) and kept scaled to the shown size until the view resizes.
class PlanPicture : public QObject {
    Q_OBJECT
public:
    explicit PlanPicture(QWidget* view);

    // The plan: its picture's address (empty: no plan) and stored size.
    void setPlan(std::shared_ptr<PlanImages> images, const QString& url, std::optional<std::int64_t> imageWidth,
        std::optional<std::int64_t> imageHeight);
    // Fits the plan into the view again (after a resize).
    void relayout();

    bool hasPlan() const { return m_hasPlan; }
    bool loaded() const { return !m_picture.isNull(); }
    bool failed() const { return m_failed; }
    const FloorPlanGeometry& geometry() const { return m_geometry; }
    // The picture at the shown plan size (null until it is there).
    const QPixmap& scaled() const { return m_scaled; }
    // Without a plan: "No floor plan" in the middle of the view.
    void drawNoPlanNote(QPainter& p) const;

signals:
    void changed();

private:
    QCoro::Task<> load(std::shared_ptr<PlanImages> images, QString url, quint64 generation);

    QWidget* m_view;
    FloorPlanGeometry m_geometry;
    bool m_hasPlan = false;
    bool m_failed = false;
    std::optional<std::int64_t> m_imageWidth;
    std::optional<std::int64_t> m_imageHeight;
    QImage m_picture;
    QPixmap m_scaled;
    quint64 m_generation = 0;
    CallScope m_calls;
};

// A project's floor plan with its marks: the plan fitted into the view, each shown mark
// a 24-pixel circle (devices purple with a radio-wave icon, points blue with a target),
// the names below the circles and a hint at the top. A mark follows the pointer while it
// is dragged; the view reports each move, the end of a drag and a tap on a mark, and
// repaints only what a move changed (the scaled plan is kept between paints).
class FloorPlanView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 320;

    explicit FloorPlanView(QWidget* parent = nullptr);
    ~FloorPlanView() override;

    // The plan: its picture's address (empty: no plan) and stored size.
    void setPlan(std::shared_ptr<PlanImages> images, const QString& url, std::optional<std::int64_t> imageWidth,
        std::optional<std::int64_t> imageHeight);
    bool hasPlan() const { return m_plan->hasPlan(); }
    // The marks to draw (the set belongs to the caller and outlives the view).
    void setMarkSet(const PlanMarkSet* set);
    // Everything about the marks changed (a load, a visibility switch).
    void marksChanged();
    // One mark's place changed from `before`.
    void markMoved(int index, MarkPosition before);

    const FloorPlanGeometry& geometry() const { return m_plan->geometry(); }
    // The centre of a mark's circle in the view.
    QPointF markCentre(int index) const;
    // The topmost shown mark under a point, or -1.
    int markAt(QPointF point) const;
    bool pictureLoaded() const { return m_plan->loaded(); }
    // Where the tap hint is drawn at the top: one line where it fits, else wrapped.
    QRectF hintBox() const;

signals:
    // A mark dragged to a new place (already within 0..100).
    void markDragged(int index, MarkPosition at);
    void dragEnded(int index);
    void markTapped(int index);
    void pictureReady();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QRectF markArea(int index) const; // circle and label
    QRectF labelRect(int index) const;
    void updateLabelWidths();

    const PlanMarkSet* m_set = nullptr;
    PlanPicture* m_plan;
    std::vector<double> m_labelWidths;
    QFont m_labelFont;
    QFont m_hintFont;
    QPixmap m_deviceMark;
    QPixmap m_pointMark;

    int m_pressed = -1; // the mark under the pointer since the press
    bool m_dragging = false;
    QPointF m_lastPos;
};
