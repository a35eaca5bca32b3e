/*
 * Shows camera pictures with editable ROI boxes, as one zoomable canvas or as a grid of tiles.
 * Input events on the canvas drive the shared RoiGesture, whose outcomes go to the target and
 * device blocs through onOutcome(). Changes come back as bloc signals, which the sync methods turn
 * into the gesture's entries and selection before rebuild() lays out the view again. The shown
 * camera is set before it is announced, because the announcement re-enters these handlers. In
 * calibration mode a single calibration rectangle takes the place of the targets, and all three
 * families run through the same code with branches.
 */
#include "ui/roi/multi_camera_roi_selector.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "core/folders.h"
#include "core/log.h"
#include "kit/kit_colors.h"
#include "kit/kit_icons.h"
#include "kit/kit_scroll.h"
#include "kit/kit_snack_bar.h"
#include "kit/kit_toast.h"
#include "model/scale_converter.h"
#include "model/target.h"
#include "state/target_bloc.h"
#include "state/target_state.h"
#include "state/wy_device_bloc.h"
#include "ui/roi/logic/motor_roi_rules.h"
#include "ui/roi/logic/target_boxes.h"

#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QTouchEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// ROI rectangles are kept in this space whatever the picture's resolution, so both the gesture and
// every painter here are given it.
const QSizeF kViewSpace(ScaleConverter::kViewWidth, ScaleConverter::kViewHeight);

// 24 by 24 drawings of the control bar ("C" is the colour).
const char* const kIconTiles = R"(<path fill="C" d="M3 3h8v8H3zm10 0h8v8h-8zM3 13h8v8H3zm10 0h8v8h-8z"/>)";
const char* const kIconSingle = R"(<path fill="none" stroke="C" stroke-width="2" d="M3 5h18v14H3z"/>)";
const char* const kIconTarget
    = R"(<path fill="none" stroke="C" stroke-width="2" d="M4 4h6M4 4v6M20 4h-6M20 4v6M4 20h6M4 20v-6M20 20h-6M20 20v-6"/>)";
const char* const kIconClock = R"(<circle cx="12" cy="12" r="9" fill="none" stroke="C" stroke-width="2"/>)"
                               R"(<path fill="none" stroke="C" stroke-width="2" d="M12 7v5l3 3"/>)";
const char* const kIconSave = R"(<path fill="C" d="M5 3h11l4 4v14H4V3zm2 2v5h9V5zm5 8a3 3 0 1 0 0 6 3 3 0 0 0 0-6z"/>)";
const char* const kIconRefresh = R"(<path fill="none" stroke="C" stroke-width="2" d="M19 12a7 7 0 1 1-2-5"/>)"
                                 R"(<path fill="C" d="M20 3v6h-6z"/>)";
const char* const kIconExitFull
    = R"(<path fill="none" stroke="C" stroke-width="2" d="M9 3v6H3M15 3v6h6M9 21v-6H3M15 21v-6h6"/>)";
const char* const kIconUp = R"(<path fill="C" d="M6 15l6-6 6 6z"/>)";
const char* const kIconDown = R"(<path fill="C" d="M6 9l6 6 6-6z"/>)";

QString sensorName(std::int64_t cameraId)
{
    return AppL10n::current().roiVisionSensor() + QLatin1Char(' ') + QString::number(cameraId);
}

// The largest rectangle of `aspect` inside `area`.
QSizeF fitted(const QSizeF& aspect, const QSizeF& area)
{
    // An empty aspect has no ratio to keep. Otherwise 1280 by 720 in an area of 640 by 480 gives
    // 640 by 360.
    if (aspect.isEmpty())
        return area;
    return aspect.scaled(area, Qt::KeepAspectRatio);
}

// One tile of the tiled view.
class RoiTile : public QWidget {
public:
    RoiTile(QWidget* parent)
        : QWidget(parent)
    {
        setMinimumSize(40, 30);
    }

    // rebuildTiles() fills these fields right after construction, before the tile is first
    // painted. They are copies, so a tile does not follow later changes by itself.
    std::int64_t cameraId = 0;
    bool current = false;
    std::optional<ImageData> picture;
    QList<RoiEntry> entries;
    std::optional<QRectF> selected;
    bool showTimeStamp = true;
    std::function<void(std::int64_t)> onTap;
    std::function<void(std::int64_t)> onDoubleTap;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QSizeF area = picture ? fitted(QSizeF(picture->picture.size()), QSizeF(size())) : QSizeF(size());
        // The picture is centred in the tile: 640 by 480 in a tile of 400 by 400 takes 400 by 300
        // at y = 50. After the translate all coordinates, frame and caption included, count from
        // this box.
        const QRectF box(QPointF((width() - area.width()) / 2, (height() - area.height()) / 2), area);
        p.translate(box.topLeft());
        if (picture) {
            const QRectF shown = RoiGesture::fitRect(QSizeF(picture->picture.size()), area, 1.0, {});
            ROIPainter(picture->picture, shown, std::make_shared<const QList<RoiEntry>>(entries), true, showTimeStamp,
                picture->time, selected, kViewSpace)
                .paint(p, area);
        } else {
            p.fillRect(QRectF(QPointF(0, 0), area), ROIPainter::backgroundColor());
            p.setPen(kitColor(KitColor::pictureEmptyText));
            p.drawText(QRectF(QPointF(0, 0), area), Qt::AlignCenter, AppL10n::current().roiNoImage());
        }
        if (current) {
            p.setPen(QPen(palette().color(QPalette::Highlight), 2));
            p.setBrush(Qt::NoBrush);
            // The pen is 2 wide and centred on its line, so the inset of 1 keeps the whole frame
            // inside the area.
            p.drawRect(QRectF(QPointF(1, 1), area - QSizeF(2, 2)));
        }
        QFont f = font();
        f.setPixelSize(12);
        f.setBold(true);
        p.setFont(f);
        const QString caption = sensorName(cameraId);
        const QRectF text = QFontMetricsF(f).boundingRect(caption);
        const QRectF plate(8, 8, text.width() + 12, text.height() + 6);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(kitColor(KitColor::pictureNameFill));
        p.drawRoundedRect(plate, 4, 4);
        p.setPen(kitColor(KitColor::overlayText));
        p.drawText(plate, Qt::AlignCenter, caption);
    }
    void mousePressEvent(QMouseEvent*) override
    {
        if (onTap)
            onTap(cameraId);
    }
    void mouseDoubleClickEvent(QMouseEvent*) override
    {
        if (onDoubleTap)
            onDoubleTap(cameraId);
    }
};

// A dimmed icon marks a toggle that is switched off. The buttons are built anew on each change, so
// the state needs no update in place.
QToolButton* barButton(QWidget* parent, const char* icon, bool bright = true)
{
    auto* b = new QToolButton(parent);
    QColor c = kitColor(KitColor::overlayText);
    if (!bright)
        c.setAlphaF(0.4);
    b->setIcon(kitSvgIcon(icon, c, 22));
    b->setIconSize(QSize(22, 22));
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

} // namespace

// ---------------------------------------------------------------- RoiCanvas

RoiCanvas::RoiCanvas(RoiGesture& gesture, QWidget* parent)
    : QWidget(parent)
    , m_gesture(gesture)
{
    setAttribute(Qt::WA_AcceptTouchEvents);
    // The base pixmap covers the whole widget, so Qt need not clear the background before a paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(false);
}

void RoiCanvas::setPicture(const std::optional<ImageData>& picture, bool showTimeStamp)
{
    m_picture = picture;
    m_showTimeStamp = showTimeStamp;
    m_gesture.setPictureSize(picture ? std::optional<QSizeF>(QSizeF(picture->picture.size())) : std::nullopt);
    // paintEvent() does not compare the picture or the time stamp flag with those in the cached
    // base. Dropping the base here is what makes a new picture appear.
    m_base = {};
    update();
}

void RoiCanvas::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The shown rectangle depends on the view's size, so the gesture must learn of it before the
    // next paint. The old base has the wrong size and is dropped.
    m_gesture.setViewSize(QSizeF(size()));
    m_base = {};
}

// Draws the layer that stays the same during a drag. The shown rectangle, selection, visibility
// and entries it was drawn from are stored along with it, and paintEvent() compares them to decide
// whether the layer is still valid. No selected rectangle is passed, since that entry is painted
// on top.
void RoiCanvas::renderBase()
{
    const qreal dpr = devicePixelRatioF();
    // The pixmap is made in device pixels and then told the ratio: a canvas of 600 by 450 at ratio
    // 2 gets 1200 by 900 pixels but is still painted in 600 by 450 units.
    m_base = QPixmap(size() * dpr);
    m_base.setDevicePixelRatio(dpr);
    QPainter p(&m_base);
    m_baseShown = m_gesture.shownRect();
    m_baseSelectedId = m_gesture.selectedId();
    m_baseShowROIs = m_gesture.showROIs();
    m_baseEntries = otherEntries();
    ROIPainter(m_picture ? m_picture->picture : QImage(), m_baseShown,
        std::make_shared<const QList<RoiEntry>>(m_baseEntries), m_baseShowROIs, m_showTimeStamp,
        m_picture ? std::optional<QDateTime>(m_picture->time) : std::nullopt, std::nullopt, kViewSpace)
        .paint(p, QSizeF(size()));
}

QList<RoiEntry> RoiCanvas::otherEntries() const
{
    QList<RoiEntry> others;
    const std::optional<QString>& selected = m_gesture.selectedId();
    for (const RoiEntry& e : m_gesture.entries()) {
        // With no selection every entry belongs to the base.
        if (!selected || e.id != *selected)
            others.append(e);
    }
    return others;
}

void RoiCanvas::paintEvent(QPaintEvent*)
{
    // The picture and every ROI but the selected one are drawn once into the base; a
    // drag changes only the selected ROI, which is drawn over it.
    if (m_base.isNull() || m_baseShown != m_gesture.shownRect() || m_baseSelectedId != m_gesture.selectedId()
        || m_baseShowROIs != m_gesture.showROIs() || m_baseEntries != otherEntries())
        renderBase();
    QPainter p(this);
    p.drawPixmap(0, 0, m_base);
    if (!m_picture || !m_gesture.selectedId())
        return;
    // Entries that share the selected id are all left out of the base, so all of them have to be
    // drawn here.
    QList<RoiEntry> selected;
    for (const RoiEntry& e : m_gesture.entries()) {
        if (e.id == *m_gesture.selectedId())
            selected.append(e);
    }
    p.setClipRect(rect());
    // Only paintEntries() may be used here: paint() would fill the backdrop over the base. The
    // picture is still passed because the painter draws no boxes without one.
    ROIPainter(m_picture->picture, m_gesture.shownRect(), std::make_shared<const QList<RoiEntry>>(selected),
        m_gesture.showROIs(), false, std::nullopt, m_gesture.selectedRect(), kViewSpace)
        .paintEntries(p);
}

void RoiCanvas::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_picture)
        return;
    // Moves and releases count only after a press accepted here, so a press made before a picture
    // was there starts nothing later.
    m_pressed = true;
    const RoiGesture::Outcome outcome = m_gesture.start(1, event->position());
    if (onOutcome)
        onOutcome(outcome, false);
    update();
}

void RoiCanvas::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed)
        return;
    // A move changes only the gesture's own copy of the entries. The blocs hear of the result at
    // the release.
    m_gesture.update(1, event->position());
    update();
}

void RoiCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressed)
        return;
    m_pressed = false;
    const RoiGesture::Outcome outcome = m_gesture.end(0);
    if (onOutcome)
        onOutcome(outcome, true);
    update();
}

void RoiCanvas::wheelEvent(QWheelEvent* event)
{
    if (!m_picture || event->angleDelta().y() == 0)
        return;
    // The factor is a power of the turn, so equal turns up and down cancel out. A usual notch of
    // 120 gives about 1.2 and one of -120 about 0.84.
    m_gesture.wheel(event->position(), std::pow(1.0015, event->angleDelta().y()));
    event->accept();
    update();
}

// Turns touch points into gesture calls. m_fingers holds the largest number of fingers seen since
// the contact began, which tells a drag from a pinch until all fingers are up. Accepting the event
// keeps Qt from sending the same touch again as mouse events, which would run the gesture twice.
bool RoiCanvas::event(QEvent* event)
{
    const auto type = event->type();
    if (type != QEvent::TouchBegin && type != QEvent::TouchUpdate && type != QEvent::TouchEnd
        && type != QEvent::TouchCancel)
        return QWidget::event(event);
    auto* touch = static_cast<QTouchEvent*>(event);
    QList<QPointF> down;
    for (const QEventPoint& point : touch->points()) {
        // A released point is still listed in the event that reports it, and counting it would
        // shift the focal point.
        if (point.state() != QEventPoint::Released)
            down.append(point.position());
    }
    QPointF focal;
    for (const QPointF& point : down)
        focal += point;
    if (!down.isEmpty())
        focal /= down.size();
    const double distance = down.size() >= 2 ? QLineF(down[0], down[1]).length() : 0;
    const int fingers = static_cast<int>(down.size());
    if (!m_picture) {
        event->accept();
        return true;
    }
    if (type == QEvent::TouchEnd || type == QEvent::TouchCancel || fingers == 0) {
        if (m_fingers > 0) {
            const RoiGesture::Outcome outcome = m_gesture.end(0);
            // Once two fingers have been down, the end is not passed on, so lifting out of a pinch
            // sends no ROI.
            if (onOutcome && m_fingers == 1)
                onOutcome(outcome, true);
        }
        m_fingers = 0;
    } else if (m_fingers == 0 || (fingers >= 2 && m_fingers < 2)) {
        // A new contact, or a second finger turning a drag into a pinch.
        const RoiGesture::Outcome outcome = m_gesture.start(fingers, focal);
        if (onOutcome && fingers == 1)
            onOutcome(outcome, false);
        // This distance is the reference for the whole pinch, so the scale passed on counts from
        // its start and not from the previous event.
        m_pinchDistance = distance;
        m_fingers = fingers;
    } else {
        // Fingers 100 apart at the start and 150 now give 1.5. When one finger of a pinch is
        // lifted the distance is 0 and the scale falls back to 1.
        const double scale = m_pinchDistance > 0 && distance > 0 ? distance / m_pinchDistance : 1.0;
        m_gesture.update(fingers, focal, scale);
        m_fingers = std::max(m_fingers, fingers);
    }
    update();
    event->accept();
    return true;
}

// ---------------------------------------------------------------- selector

QList<RoiEntry> MultiCameraROISelector::entriesOf(const QList<Target>& targets, std::int64_t cameraId)
{
    // With rotatable false and an empty choice the cruise filter is not applied, and each target
    // of the camera is drawn at its own ROI.
    return targetBoxes(targets, cameraId, false, CruiseChoice {});
}

MultiCameraROISelector::MultiCameraROISelector(Inputs inputs, QWidget* parent)
    : MultiCameraROISelector(std::move(inputs), Family::fixed, parent)
{
}

namespace {

ROISelectorViewModel::Variant variantOf(MultiCameraROISelector::Family family)
{
    switch (family) {
    case MultiCameraROISelector::Family::j3:
        return ROISelectorViewModel::Variant::j3;
    case MultiCameraROISelector::Family::j4:
        return ROISelectorViewModel::Variant::j4;
    case MultiCameraROISelector::Family::fixed:
        break;
    }
    return ROISelectorViewModel::Variant::fixed;
}

} // namespace

// Builds both pages and the overlay controls, then connects the blocs, and only then loads
// pictures and targets. The gesture's limits are read from m_in, which therefore has to be
// declared before m_gesture in the class, because members are initialised in that order.
MultiCameraROISelector::MultiCameraROISelector(Inputs inputs, Family family, QWidget* parent)
    : QWidget(parent)
    , m_in(std::move(inputs))
    , m_family(family)
    // The motorised families zoom from 1 without an upper bound.
    , m_gesture(RoiGesture::Limits {m_in.minWidth, m_in.minHeight, m_in.cornerZone, 1.0,
          family == Family::fixed ? std::optional<double>(8.0) : std::nullopt})
{
    if (m_family == Family::j3)
        m_in.cameraIds.clear(); // one picture, no cameras
    // The fixed family ignores a cruise choice given in the inputs.
    if (m_family != Family::fixed)
        m_cruise = m_in.cruise;
    m_gesture.setCoordinateSpace(kViewSpace);
    setMaximumSize(m_in.maxSize.toSize());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_single = new QWidget(this);
    // The canvas is in no layout: rebuild() gives it its geometry, so that it has the picture's
    // aspect ratio.
    m_canvas = new RoiCanvas(m_gesture, m_single);
    m_canvas->onOutcome = [this](const RoiGesture::Outcome& o, bool atEnd) { onOutcome(o, atEnd); };
    m_stack->addWidget(m_single);
    m_tiles = new QWidget(this);
    m_tiles->setAutoFillBackground(true);
    QPalette tp = m_tiles->palette();
    tp.setColor(QPalette::Window, kitColor(KitColor::pictureTilesBackdrop));
    m_tiles->setPalette(tp);
    m_grid = new QGridLayout(m_tiles);
    m_grid->setContentsMargins(2, 2, 2, 2);
    m_grid->setSpacing(2);
    m_stack->addWidget(m_tiles);

    m_resetZoom = barButton(this, kIconExitFull);
    m_resetZoom->setFixedSize(30, 30);
    m_resetZoom->setAutoRaise(false);
    const QString controlFill = kitColor(KitColor::pictureControlFill).name(QColor::HexArgb);
    m_resetZoom->setStyleSheet(QStringLiteral("QToolButton{background:%1;border:none;}").arg(controlFill));
    connect(m_resetZoom, &QToolButton::clicked, this, [this] {
        m_gesture.resetZoom();
        // The button's visibility follows the zoom and is decided in rebuild(), as is the repaint.
        rebuild();
    });

    auto* barArea = kitScrollArea(nullptr, this, kitSidewaysScroll());
    m_bar = barArea;
    barArea->setStyleSheet(QStringLiteral("QScrollArea,QScrollArea>QWidget>QWidget{background:%1;}").arg(controlFill));
    auto* barBody = new QWidget;
    m_barRow = new QHBoxLayout(barBody);
    m_barRow->setContentsMargins(8, 0, 8, 0);
    m_barRow->setSpacing(4);
    barArea->setWidget(barBody);
    m_tab = new QToolButton(this);
    m_tab->setFixedSize(50, 18);
    m_tab->setIconSize(QSize(16, 16));
    m_tab->setStyleSheet(
        QStringLiteral("QToolButton{background:%1;border:none;border-top-left-radius:6px;border-top-right-radius:6px;}")
            .arg(controlFill));
    connect(m_tab, &QToolButton::clicked, this, [this] {
        m_collapsed = !m_collapsed;
        layoutOverlay();
    });

    // Opening.
    if (m_in.device && m_in.pictures && m_in.api) {
        m_model = std::make_unique<ROISelectorViewModel>(*m_in.device, *m_in.pictures, *m_in.api, variantOf(m_family));
        m_shownCamera = m_model->selectedCameraId();
        // Both signals have to be connected before the loading below, since the placeholder is
        // published during that very call and would otherwise be missed.
        connect(m_model.get(), &ROISelectorViewModel::cameraChanged, this, &MultiCameraROISelector::onCameraChanged);
        connect(m_model.get(), &ROISelectorViewModel::image, this, &MultiCameraROISelector::onImage);
    }
    if (m_in.device) {
        const auto& attribute = m_in.device->state().deviceAttribute;
        // The stamp starts switched off when the device attribute has showTs set, and on
        // otherwise, also while there is no attribute.
        m_showTimeStamp = !(attribute && attribute->showTs);
        m_calibrationMode = m_in.device->state().isFactoryCalibrationMode;
        m_markedCamera = m_in.device->state().selectedCameraId;
        m_connections.append(
            connect(m_in.device, &WyDeviceBloc::stateChanged, this, &MultiCameraROISelector::onDevice));
    }
    if (m_in.targets) {
        m_connections.append(
            connect(m_in.targets, &TargetBloc::stateChanged, this, &MultiCameraROISelector::onTargets));
    }
    if (m_model) {
        m_model->loadBackupImage();
        m_model->initialize();
    }
    // The gesture has to know the mode before the sync, because the mode decides which outcome a
    // gesture's end gives.
    m_gesture.setCalibrationMode(m_calibrationMode);
    syncMode();
    if (m_in.device)
        m_in.device->loadHistoryImage();
    // The history pictures are asked for again when the language changes.
    connect(&AppLocalizer::instance(), &AppLocalizer::languageChanged, this, [this](Language) {
        if (m_in.device)
            m_in.device->loadHistoryImage();
    });
    AppLocalizer::bind(this, [this] {
        // Tool tips, camera tags and tile captions are translated texts fixed when they are built,
        // so they are built again.
        rebuildBar();
        rebuild();
    });
}

MultiCameraROISelector::~MultiCameraROISelector()
{
    // The blocs are not owned here and may still emit while this object is taken apart. Cutting
    // the connections first keeps their signals from reaching it.
    for (const auto& c : m_connections)
        disconnect(c);
    if (m_model)
        m_model->dispose();
}

void MultiCameraROISelector::setCameraIds(const QList<std::int64_t>& cameraIds)
{
    if (m_family == Family::j3 || cameraIds == m_in.cameraIds)
        return;
    m_in.cameraIds = cameraIds;
    // The two-camera motorised family shows the attribute holder's camera whatever
    // the list: a new list changes only the tags.
    if (m_family == Family::fixed && !cameraIds.isEmpty() && !cameraIds.contains(m_shownCamera)) {
        m_shownCamera = cameraIds.first();
        if (m_model)
            m_model->getLatestPicture();
        syncMode();
    }
    if (m_in.cameraIds.size() < 2)
        m_mode = ViewMode::single;
    rebuildBar();
    rebuild();
}

void MultiCameraROISelector::switchCamera(std::int64_t cameraId)
{
    if (m_family == Family::j3 || cameraId == m_shownCamera)
        return;
    if (m_family == Family::fixed)
        m_remembered[m_shownCamera] = m_gesture.selectedId();
    // The new camera is the shown one before anything is sent or announced, so that
    // every sync from here on compares the targets with it.
    m_shownCamera = cameraId;
    if (m_model) {
        // This call comes back through onCameraChanged() before it returns. The ids are equal by
        // then, so shownCameraChanged is not emitted there for this camera but at the end of this
        // method.
        m_model->updateSelectedCameraId(cameraId);
        m_model->getLatestPicture();
    }
    syncMode();
    rebuildBar();
    rebuild();
    emit shownCameraChanged(cameraId);
}

void MultiCameraROISelector::onCameraChanged(std::int64_t cameraId)
{
    if (m_family == Family::j4) {
        // Every camera announced, also the selector's own switch: zoom and pan reset,
        // then the sync with the current mode for that camera.
        const bool changed = cameraId != m_shownCamera;
        m_shownCamera = cameraId;
        m_gesture.resetZoom();
        syncMode();
        rebuildBar();
        rebuild();
        // The sync may have switched on to the selected target's camera, which
        // announced itself.
        if (changed && m_shownCamera == cameraId)
            emit shownCameraChanged(cameraId);
        return;
    }
    // A switch made by this selector has already set m_shownCamera and ends here. What follows is
    // for a camera chosen elsewhere.
    if (cameraId == m_shownCamera)
        return;
    m_shownCamera = cameraId;
    m_gesture.resetZoom();
    // The entries become the new camera's; a target selected on another camera does not
    // pull the view back (another view chose this camera).
    if (m_calibrationMode)
        syncCalibration();
    else
        syncTargets(false);
    rebuildBar();
    rebuild();
    emit shownCameraChanged(cameraId);
}

void MultiCameraROISelector::setViewMode(ViewMode mode)
{
    // Tiles exist only for the fixed family and need at least two cameras; any other request for
    // them is ignored.
    if (mode == ViewMode::tiled && (m_family != Family::fixed || m_in.cameraIds.size() < 2))
        return;
    m_mode = mode;
    if (mode == ViewMode::single)
        m_gesture.resetZoom();
    rebuildBar();
    rebuild();
}

void MultiCameraROISelector::setShowROIs(bool show)
{
    m_gesture.setShowROIs(show);
    rebuildBar();
    rebuild();
}

void MultiCameraROISelector::setShowTimeStamp(bool show)
{
    m_showTimeStamp = show;
    rebuildBar();
    rebuild();
}

void MultiCameraROISelector::requestImage()
{
    if (m_model)
        m_model->getLatestPicture();
}

MultiCameraROISelector::SaveResult MultiCameraROISelector::saveImage()
{
    // On return exactly one of path and error is filled, and the message shown is chosen by that.
    SaveResult result;
    if (m_mode != ViewMode::single) {
        result.error = AppL10n::current().roiNothingToSave();
    } else {
        // The grab saves the canvas as it is seen, with zoom, boxes and time stamp, not the
        // camera's original picture. The tiled view has no such canvas, hence the error above.
        const QPixmap shot = m_canvas->grab();
        const QString deviceId = m_in.device ? m_in.device->state().deviceId : QString();
        // The device id is the device's own text: keep only what is safe in a file name.
        QString safeId = deviceId;
        // An id "A:1/2" becomes "A_1_2", so it cannot add a folder to the path. The percent sign
        // is replaced too, because a "%2" in the id would be filled by the second arg() below.
        safeId.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]")), QStringLiteral("_"));
        const QString dir = getSaveDirectory();
        const QString path = QDir(dir).filePath(
            QStringLiteral("canvas_%1_%2.png").arg(safeId).arg(QDateTime::currentMSecsSinceEpoch()));
        if (shot.isNull() || !QDir().mkpath(dir)) {
            result.error = AppL10n::current().roiNothingToSave();
        } else if (QImageWriter writer(path, "png"); !writer.write(shot.toImage())) {
            // The writer declared in the condition still exists in this branch, so its error text
            // can be read.
            result.error = writer.errorString();
        } else {
            result.path = path;
        }
    }
    if (result.error.isEmpty())
        KitSnackBar::show(this, AppL10n::current().roiImageSavedTo() + QStringLiteral(": ") + result.path);
    else
        KitSnackBar::show(this, AppL10n::current().roiSaveFailed() + QStringLiteral(": ") + result.error);
    return result;
}

void MultiCameraROISelector::setCruiseSelection(std::optional<std::int64_t> pathId, std::optional<std::int64_t> pointId)
{
    const CruiseChoice choice {pathId, pointId};
    if (choice == m_cruise)
        return;
    m_cruise = choice;
    if (m_calibrationMode)
        return; // the calibration rectangle stays; the targets follow when the mode ends
    syncTargets();
    rebuild();
}

void MultiCameraROISelector::onImage(const ImageData& data)
{
    // The single-camera family holds one picture, whatever its camera.
    const std::int64_t camera = m_family == Family::j3 ? 0 : data.cameraId.value_or(0);
    // Pictures of cameras not shown are kept as well, for their tiles and for a later switch. A
    // newer picture replaces the one before it.
    m_pictures.insert(camera, data);
    rebuild();
}

void MultiCameraROISelector::onTargets(const TargetState& state)
{
    // Changes passed over here are not lost: when the mode ends, syncMode() reads the bloc's state
    // afresh.
    if (m_calibrationMode)
        return;
    // Only a change of the targets or of the selected id is followed (not, say, the
    // progress of an initialisation, which must not undo a drag in progress).
    if (sameTargets(state.targets, m_lastTargets) && state.selectedTargetId == m_lastSelected)
        return;
    syncTargets();
    rebuild();
}

void MultiCameraROISelector::onDevice(const WyDeviceState& state)
{
    if (m_family == Family::j4 && state.selectedCameraId != m_markedCamera) {
        // The tags are marked by the attribute holder's camera.
        m_markedCamera = state.selectedCameraId;
        rebuildBar();
    }
    if (m_family != Family::fixed && state.isFactoryCalibrationMode != m_calibrationMode)
        debugLog(QStringLiteral("Calibration mode changed===>: ")
            + (state.isFactoryCalibrationMode ? QStringLiteral("true") : QStringLiteral("false")));
    if (state.isFactoryCalibrationMode == m_calibrationMode) {
        // A rectangle changed elsewhere is taken over, but not during a drag, where it would pull
        // the box away from the pointer.
        if (m_calibrationMode && m_gesture.selectedRect() != state.calibrationRect && !m_gesture.dragging()) {
            syncCalibration();
            rebuild();
        }
        return;
    }
    // Both copies of the mode change before the sync: syncMode() branches on this one, and the
    // gesture on its own.
    m_calibrationMode = state.isFactoryCalibrationMode;
    m_gesture.setCalibrationMode(m_calibrationMode);
    syncMode();
    rebuild();
}

void MultiCameraROISelector::syncMode()
{
    if (m_calibrationMode)
        syncCalibration();
    else
        syncTargets();
}

// Loads the shown camera's targets into the gesture. For the fixed family a selected target on
// another camera first moves the view there, unless followSelection is false. With camera 0 shown
// and a target of camera 1 selected, switchCamera(1) runs and its own sync then finds the target
// on the shown camera.
void MultiCameraROISelector::syncTargets(bool followSelection)
{
    if (!m_in.targets)
        return;
    const TargetState& state = m_in.targets->state();
    // The snapshot that onTargets() compares with is taken before anything else, because a camera
    // switch below can enter this method again.
    m_lastTargets = state.targets;
    m_lastSelected = state.selectedTargetId;
    if (m_family == Family::j3) {
        syncJ3(state);
        return;
    }
    if (m_family == Family::j4) {
        syncJ4(state);
        return;
    }
    const std::optional<QString> selected = state.selectedTargetId;
    const Target* chosen = nullptr;
    if (selected) {
        for (const Target& t : state.targets) {
            if (t.targetId == *selected) {
                chosen = &t;
                break;
            }
        }
    }
    if (chosen && chosen->cameraId != m_shownCamera && followSelection) {
        switchCamera(chosen->cameraId);
        // The pointer to the chosen target refers to the bloc's list, which may have changed
        // during the switch, so nothing after it may use the pointer.
        return; // the switch synced again
    }
    m_gesture.setEntries(entriesOf(state.targets, m_shownCamera));
    // Otherwise the selector's own selection stays.
    if (chosen && chosen->cameraId == m_shownCamera)
        m_gesture.setSelection(chosen->targetId, roi2rect(chosen->roi));
}

void MultiCameraROISelector::syncJ3(const TargetState& state)
{
    // One half of the choice is not enough for this family. The selection is cleared along with
    // the entries, so no gesture can move a box that is no longer shown.
    if (!m_cruise.path || !m_cruise.point) {
        m_gesture.setEntries({});
        m_gesture.setSelection(std::nullopt, std::nullopt);
        return;
    }
    const QList<RoiEntry> entries = motorroi::j3Entries(state.targets, m_cruise);
    m_gesture.setEntries(entries);
    selectFrom(entries, state.selectedTargetId);
}

void MultiCameraROISelector::syncJ4(const TargetState& state)
{
    if (const auto camera = motorroi::j4FollowCamera(state.targets, state.selectedTargetId, m_cruise, m_shownCamera)) {
        // The switch syncs again for the new camera, which selects the target there.
        switchCamera(*camera);
        return;
    }
    const QList<RoiEntry> entries = motorroi::j4Entries(state.targets, m_cruise, m_shownCamera);
    m_gesture.setEntries(entries);
    selectFrom(entries, state.selectedTargetId);
}

void MultiCameraROISelector::selectFrom(const QList<RoiEntry>& entries, const std::optional<QString>& selectedId)
{
    // A selected id that is not shown leaves the selector's own selection as it was.
    if (!selectedId)
        return;
    for (const RoiEntry& e : entries) {
        if (e.id == *selectedId) {
            // The entry's own rectangle is used, since it can be the transition ROI, and the
            // painter marks as selected the entry whose rectangle equals this one.
            m_gesture.setSelection(e.id, e.rect);
            return;
        }
    }
}

// Calibration uses the ordinary ROI machinery with a single entry under a fixed id. It is selected
// at once, so it can be moved and resized without a tap. Without a device the rectangle is empty.
void MultiCameraROISelector::syncCalibration()
{
    const QRectF rect = m_in.device ? m_in.device->state().calibrationRect : QRectF();
    m_gesture.setEntries({RoiEntry {rect, QStringLiteral("Calibration"), QString::fromLatin1(kCalibrationId)}});
    m_gesture.setSelection(QString::fromLatin1(kCalibrationId), rect);
}

// Passes a gesture's result to whoever owns the data. A start can only change the selection, and
// not in calibration mode. An end reports the entries to the callback first and then takes one of
// three ways: the calibration rectangle to the device, a motorised family's target through the
// cruise rules, or a fixed family's ROI straight to the target bloc.
void MultiCameraROISelector::onOutcome(const RoiGesture::Outcome& outcome, bool atEnd)
{
    if (!atEnd) {
        if (outcome.targetSelected && m_in.targets && !m_calibrationMode) {
            const QString& id = *outcome.targetSelected;
            // An empty id means that the touch hit no box, which is sent on as no selection.
            m_in.targets->targetSelected(id.isEmpty() ? std::nullopt : std::optional<QString>(id));
        }
        return;
    }
    if (outcome.entriesChanged && m_in.onChanged)
        m_in.onChanged(m_gesture.entries());
    if (outcome.calibrationRect && m_in.device) {
        m_in.device->calibrationRectChanged(*outcome.calibrationRect);
    } else if (m_family != Family::fixed && outcome.movedId && outcome.movedRect && m_in.targets) {
        // The motorised families save a transition target's ROI as its transition ROI.
        const motorroi::GestureEnd end
            = motorroi::gestureEnd(m_in.targets->state().targets, *outcome.movedId, *outcome.movedRect, m_cruise);
        if (end.kind == motorroi::GestureEnd::Kind::targetUpdated) {
            m_in.targets->targetUpdated(*end.updated);
        } else if (end.kind == motorroi::GestureEnd::Kind::roiMoved) {
            // The answer can arrive after the selector is gone, so the callback holds a guarded
            // pointer instead of this. A hidden selector shows no message.
            QPointer<MultiCameraROISelector> self(this);
            m_in.targets->targetROIMoved(end.targetId, end.rect, [self](std::optional<QString>) {
                if (self && self->isVisible())
                    KitToast::showFailure(self, AppL10n::current().roiMoveFailed());
            });
        }
    } else if (outcome.movedId && outcome.movedRect && m_in.targets) {
        QPointer<MultiCameraROISelector> self(this);
        m_in.targets->targetROIMoved(*outcome.movedId, *outcome.movedRect, [self](std::optional<QString>) {
            if (self && self->isVisible())
                KitToast::showFailure(self, AppL10n::current().roiMoveFailed());
        });
    }
}

// Brings the widgets in line with the current mode, camera and pictures. It may be called at any
// time and as often as needed, since it derives everything from the members.
void MultiCameraROISelector::rebuild()
{
    m_stack->setCurrentWidget(m_mode == ViewMode::single ? m_single : m_tiles);
    if (m_mode == ViewMode::single) {
        const auto it = m_pictures.constFind(m_shownCamera);
        const std::optional<ImageData> picture
            = it == m_pictures.constEnd() ? std::nullopt : std::optional<ImageData>(*it);
        const QSizeF available(std::min(m_in.maxSize.width(), double(m_single->width())),
            std::min(m_in.maxSize.height(), double(m_single->height())));
        const QSizeF view = picture ? fitted(QSizeF(picture->picture.size()), available) : available;
        // The canvas is centred across the page but stays at its top. In a page of 1000 by 600,
        // with a maximum size no smaller, a picture of 640 by 480 gets 800 by 600 at x = 100.
        m_canvas->setGeometry(QRectF(QPointF((m_single->width() - view.width()) / 2, 0), view).toRect());
        // The size is read back from the canvas because toRect() rounds it, and set here because
        // Qt holds back the resize event of a hidden widget.
        m_gesture.setViewSize(QSizeF(m_canvas->size()));
        m_canvas->setPicture(picture, m_showTimeStamp);
    } else {
        rebuildTiles();
    }
    m_resetZoom->setVisible(m_mode == ViewMode::single && m_gesture.zoom() > 1.0);
    layoutOverlay();
}

void MultiCameraROISelector::rebuildTiles()
{
    const QSize grid = RoiGesture::tileGrid(static_cast<int>(m_in.cameraIds.size()));
    while (QLayoutItem* item = m_grid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QList<Target> targets = m_in.targets ? m_in.targets->state().targets : QList<Target>();
    for (int i = 0; i < m_in.cameraIds.size(); ++i) {
        const std::int64_t camera = m_in.cameraIds[i];
        auto* tile = new RoiTile(m_tiles);
        tile->cameraId = camera;
        tile->current = camera == m_shownCamera;
        if (m_pictures.contains(camera))
            tile->picture = m_pictures.value(camera);
        tile->showTimeStamp = m_showTimeStamp;
        if (m_gesture.showROIs()) {
            if (m_calibrationMode) {
                // The calibration rectangle belongs to no single camera, so each tile shows the
                // same one.
                tile->entries = m_gesture.entries();
                tile->selected = m_gesture.selectedRect();
            } else {
                tile->entries = entriesOf(targets, camera);
                // The shown camera's selection is live in the gesture, while the others use what
                // switchCamera() stored. An id whose target no longer exists matches no entry and
                // marks nothing.
                const std::optional<QString> remembered
                    = camera == m_shownCamera ? m_gesture.selectedId() : m_remembered.value(camera);
                for (const RoiEntry& e : std::as_const(tile->entries)) {
                    if (remembered && e.id == *remembered)
                        tile->selected = e.rect;
                }
            }
        }
        tile->onTap = [this](std::int64_t id) { switchCamera(id); };
        tile->onDoubleTap = [this](std::int64_t id) {
            switchCamera(id);
            setViewMode(ViewMode::single);
        };
        // Tiles fill the grid row by row: with two columns the fourth camera, i = 3, goes to row 1
        // and column 1.
        m_grid->addWidget(tile, i / grid.width(), i % grid.width());
    }
}

// Empties the bar and fills it again from the current state, so each setter only has to change its
// member and call this. The object names stay the same from one build to the next, while the
// buttons do not: a pointer to one must not be kept.
void MultiCameraROISelector::rebuildBar()
{
    while (QLayoutItem* item = m_barRow->takeAt(0)) {
        // A bar button may be the one whose click rebuilds the bar: it goes after the
        // click has been handled.
        if (QWidget* w = item->widget()) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        // The stretch at the end has no widget, so only its layout item is deleted.
        delete item;
    }
    QWidget* body = m_barRow->parentWidget();
    const AppL10n& t = AppL10n::current();
    const bool several = m_in.cameraIds.size() > 1;
    if (several && m_family == Family::fixed) {
        auto* mode = barButton(body, m_mode == ViewMode::single ? kIconTiles : kIconSingle);
        mode->setObjectName(QStringLiteral("viewMode"));
        mode->setToolTip(m_mode == ViewMode::single ? t.roiStitchingView() : t.roiSingleView());
        connect(mode, &QToolButton::clicked, this,
            [this] { setViewMode(m_mode == ViewMode::single ? ViewMode::tiled : ViewMode::single); });
        m_barRow->addWidget(mode);
    }
    auto* rois = barButton(body, kIconTarget, m_gesture.showROIs());
    rois->setObjectName(QStringLiteral("showRois"));
    rois->setToolTip(m_gesture.showROIs() ? t.roiHideTarget() : t.roiShowTarget());
    connect(rois, &QToolButton::clicked, this, [this] { setShowROIs(!m_gesture.showROIs()); });
    m_barRow->addWidget(rois);
    auto* stamp = barButton(body, kIconClock, m_showTimeStamp);
    stamp->setObjectName(QStringLiteral("showTimeStamp"));
    stamp->setToolTip(t.roiShowTimestamp());
    connect(stamp, &QToolButton::clicked, this, [this] { setShowTimeStamp(!m_showTimeStamp); });
    m_barRow->addWidget(stamp);
    auto* save = barButton(body, kIconSave);
    save->setObjectName(QStringLiteral("saveImage"));
    save->setToolTip(t.roiSaveImage());
    connect(save, &QToolButton::clicked, this, [this] { saveImage(); });
    m_barRow->addWidget(save);
    auto* request = barButton(body, kIconRefresh);
    request->setObjectName(QStringLiteral("requestImage"));
    request->setToolTip(t.roiRequestImage());
    connect(request, &QToolButton::clicked, this, [this] { requestImage(); });
    m_barRow->addWidget(request);
    if (several) {
        for (std::int64_t camera : std::as_const(m_in.cameraIds)) {
            auto* tag = new QToolButton(body);
            tag->setObjectName(QStringLiteral("camera%1").arg(camera));
            tag->setText(sensorName(camera));
            tag->setCheckable(true);
            // The motorised two-camera family marks the attribute holder's camera.
            tag->setChecked(camera == (m_family == Family::j4 ? m_markedCamera : m_shownCamera));
            tag->setCursor(Qt::PointingHandCursor);
            tag->setStyleSheet(QStringLiteral("QToolButton{color:%1;border:1px solid %2;"
                                              "border-radius:10px;padding:1px 8px;}"
                                              "QToolButton:checked{background:%3;}")
                                   .arg(kitColor(KitColor::overlayText).name(QColor::HexArgb),
                                       kitColor(KitColor::pictureTabBorder).name(QColor::HexArgb),
                                       kitColor(KitColor::pictureTabChecked).name(QColor::HexArgb)));
            // The id is captured by value because the loop variable is gone when the click comes.
            connect(tag, &QToolButton::clicked, this, [this, camera](bool checked) {
                // Unmarking a tag does nothing on the motorised family.
                if (m_family != Family::j4 || checked)
                    switchCamera(camera);
                // A checkable button flips its own mark when clicked. Clicking the tag of the
                // camera already shown would leave it unmarked, since switchCamera() returns
                // early, and the rebuild puts the mark back.
                rebuildBar();
            });
            m_barRow->addWidget(tag);
        }
    }
    m_barRow->addStretch();
    m_tab->setIcon(kitSvgIcon(m_collapsed ? kIconUp : kIconDown, kitColor(KitColor::overlayText), 16));
}

void MultiCameraROISelector::layoutOverlay()
{
    constexpr int kBar = 36;
    // At a height of 480 the bar starts at 444 and the tab, 18 high, at 426. Collapsed, the bar
    // starts at 480, just outside the widget where it is clipped, and the tab stays reachable at
    // 462.
    const int barTop = m_collapsed ? height() : height() - kBar;
    m_bar->setGeometry(0, barTop, width(), kBar);
    m_tab->setGeometry((width() - m_tab->width()) / 2, barTop - m_tab->height(), m_tab->width(), m_tab->height());
    m_tab->setIcon(kitSvgIcon(m_collapsed ? kIconUp : kIconDown, kitColor(KitColor::overlayText), 16));
    m_resetZoom->move(width() - m_resetZoom->width() - 4, 4);
    // The controls share their parent with the two pages, so they are raised to stay on top of
    // whichever page is current.
    m_bar->raise();
    m_tab->raise();
    m_resetZoom->raise();
}

void MultiCameraROISelector::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The canvas geometry, the gesture's view size and the overlay positions all depend on this
    // size, and none of them is kept up to date by a layout.
    rebuild();
}
