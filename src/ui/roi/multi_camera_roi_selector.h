#pragma once

#include "model/cruise_filter.h"
#include "model/target.h"
#include "ui/roi/logic/roi_gesture.h"
#include "ui/roi/logic/roi_painter.h"
#include "ui/roi/logic/roi_selector_view_model.h"

#include <QList>
#include <QMap>
#include <QPixmap>
#include <QPointer>
#include <QSizeF>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class PictureStore;
class QHBoxLayout;
class QStackedLayout;
class QToolButton;
class QGridLayout;
class TargetBloc;
class WyApiClient;
class WyDeviceBloc;
struct TargetState;
struct WyDeviceState;

// The picture area of the single view: the shown camera's picture with its ROIs, fed to
// the gesture machine by mouse, wheel and touch. The picture (scaled into its place) is
// drawn once per change of picture, size, zoom or pan; a drag repaints only the ROIs.
class RoiCanvas : public QWidget {
    Q_OBJECT
public:
    explicit RoiCanvas(RoiGesture& gesture, QWidget* parent = nullptr);

    void setPicture(const std::optional<ImageData>& picture, bool showTimeStamp);
    // Called with each gesture outcome (start and end).
    std::function<void(const RoiGesture::Outcome&, bool atEnd)> onOutcome;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;

private:
    void renderBase();
    QList<RoiEntry> otherEntries() const;

    RoiGesture& m_gesture;
    std::optional<ImageData> m_picture;
    bool m_showTimeStamp = true;
    QPixmap m_base;
    QRectF m_baseShown;
    std::optional<QString> m_baseSelectedId;
    bool m_baseShowROIs = true;
    QList<RoiEntry> m_baseEntries;
    bool m_pressed = false;
    int m_fingers = 0;
    double m_pinchDistance = 0;
};

// The ROI editor of the fixed models: the latest picture of one camera (single view) or
// of every camera side by side (tiled view), with the ROIs of the shown camera's targets
// to select, move and resize, zoom and pan, camera switching, hiding the ROIs or the
// time stamp, saving what is shown and asking for new pictures. In factory calibration
// mode it edits the one calibration rectangle instead.
class MultiCameraROISelector : public QWidget {
    Q_OBJECT
public:
    enum class ViewMode { single, tiled };

    struct Inputs {
        QPointer<TargetBloc> targets;
        QPointer<WyDeviceBloc> device;
        QPointer<PictureStore> pictures;
        WyApiClient* api = nullptr;
        QList<std::int64_t> cameraIds;
        QSizeF maxSize {640, 480};
        std::function<void(const QList<RoiEntry>&)> onChanged;
        double minWidth = 10;
        double minHeight = 10;
        double cornerZone = 30;
        // The motorised families: the page's cruise path and point at opening (later
        // ones through `setCruiseSelection`); the fixed models ignore it.
        CruiseChoice cruise {};
    };

    static constexpr const char* kCalibrationId = "calibration";

    // The model families the selector serves: the fixed models (tiles, zoom 1 to 8), the
    // motorised single-camera family (one picture, cruise filter) and the motorised
    // two-camera family (one camera at a time, cruise filter, follows the selection).
    enum class Family { fixed, j3, j4 };

    explicit MultiCameraROISelector(Inputs inputs, QWidget* parent = nullptr);
    ~MultiCameraROISelector() override;

    // A new list of cameras to offer; one without the shown camera shows its first.
    void setCameraIds(const QList<std::int64_t>& cameraIds);
    void switchCamera(std::int64_t cameraId);
    void setViewMode(ViewMode mode);
    void setShowROIs(bool show);
    void setShowTimeStamp(bool show);
    void requestImage();
    // Writes the single view as drawn to the documents folder; the path, or the error.
    struct SaveResult {
        QString path;
        QString error;
    };
    SaveResult saveImage();

    ViewMode viewMode() const { return m_mode; }
    std::int64_t shownCamera() const { return m_shownCamera; }
    bool showROIs() const { return m_gesture.showROIs(); }
    bool showTimeStamp() const { return m_showTimeStamp; }
    bool calibrationMode() const { return m_calibrationMode; }
    const RoiGesture& gesture() const { return m_gesture; }
    RoiCanvas* canvas() const { return m_canvas; }
    bool hasPicture(std::int64_t cameraId) const { return m_pictures.contains(cameraId); }
    ROISelectorViewModel* viewModel() const { return m_model.get(); }
    QWidget* controlBar() const { return m_bar; }
    QWidget* tiles() const { return m_tiles; }

    Family family() const { return m_family; }

    // The entries of a camera's targets as the tiles and the single view draw them.
    static QList<RoiEntry> entriesOf(const QList<Target>& targets, std::int64_t cameraId);

signals:
    // The shown camera changed (a switch here, or a camera chosen by another view).
    void shownCameraChanged(std::int64_t cameraId);

protected:
    MultiCameraROISelector(Inputs inputs, Family family, QWidget* parent);

    // The motorised families' cruise selection; a change by value syncs with the targets.
    void setCruiseSelection(std::optional<std::int64_t> pathId, std::optional<std::int64_t> pointId);
    const CruiseChoice& cruiseSelection() const { return m_cruise; }

    void resizeEvent(QResizeEvent* event) override;

private:
    void onImage(const ImageData& data);
    void onCameraChanged(std::int64_t cameraId);
    void onTargets(const TargetState& state);
    void onDevice(const WyDeviceState& state);
    void onOutcome(const RoiGesture::Outcome& outcome, bool atEnd);
    void syncMode();
    void syncTargets(bool followSelection = true);
    void syncJ3(const TargetState& state);
    void syncJ4(const TargetState& state);
    void selectFrom(const QList<RoiEntry>& entries, const std::optional<QString>& selectedId);
    void syncCalibration();
    void rebuild();
    void rebuildTiles();
    void rebuildBar();
    void layoutOverlay();

    Inputs m_in;
    Family m_family = Family::fixed;
    CruiseChoice m_cruise;
    std::unique_ptr<ROISelectorViewModel> m_model;
    QMap<std::int64_t, ImageData> m_pictures;
    std::int64_t m_shownCamera = 0;
    std::int64_t m_markedCamera = 0; // the attribute holder's camera (two-camera motorised family)
    ViewMode m_mode = ViewMode::single;
    RoiGesture m_gesture;
    bool m_showTimeStamp = true;
    bool m_calibrationMode = false;
    bool m_collapsed = false;
    QMap<std::int64_t, std::optional<QString>> m_remembered;
    QList<Target> m_lastTargets;
    std::optional<QString> m_lastSelected;
    QList<QMetaObject::Connection> m_connections;

    QStackedLayout* m_stack = nullptr;
    RoiCanvas* m_canvas = nullptr;
    QWidget* m_single = nullptr;
    QWidget* m_tiles = nullptr;
    QGridLayout* m_grid = nullptr;
    QWidget* m_bar = nullptr;
    QHBoxLayout* m_barRow = nullptr;
    QToolButton* m_tab = nullptr;
    QToolButton* m_resetZoom = nullptr;
};
