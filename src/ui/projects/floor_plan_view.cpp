/*
 * Draws a floor plan with marks on it and turns presses on the marks into signals.
 * PlanPicture::setPlan takes the picture from the cache or fetches it in a coroutine, and relayout
 * then fits the geometry, rescales the picture and emits changed, which the view passes on as
 * pictureReady once a picture is there. The view only reads the mark set: a drag is emitted as
 * markDragged, and whoever changes the set must call markMoved or marksChanged afterwards. Label
 * widths are cached by mark index, so they depend on those calls too.
 */
#include "ui/projects/floor_plan_view.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "core/log.h"
#include "kit/kit_colors.h"
#include "kit/kit_icons.h"
#include "kit/kit_resources.h"
#include "ui/projects/projects_widgets.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace {

// Added on both sides of the text: a name 40 wide gets a label 48 wide.
constexpr double kLabelPadX = 4;
constexpr double kLabelPadY = 1;

// A mark's circle with its white icon, drawn once per kind and device pixel ratio.
QPixmap drawMark(const QColor& fill, const char* icon, qreal dpr)
{
    const double size = FloorPlanGeometry::kMarkSize;
    // Allocated in device pixels and painted in logical units once the ratio is set: a 24 mark at
    // ratio 2 is a 48 by 48 pixmap.
    QPixmap pixmap(QSize(static_cast<int>(size * dpr), static_cast<int>(size * dpr)));
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(QRectF(0, 0, size, size));
    const QPixmap glyph = kitSvgPixmap(icon, kitColor(KitColor::onAccent), 14, dpr);
    // Centres the 14 wide icon: (24 - 14) / 2 puts it 5 in from the left and the top.
    p.drawPixmap(QPointF((size - 14) / 2, (size - 14) / 2), glyph);
    return pixmap;
}

} // namespace

PlanPicture::PlanPicture(QWidget* view)
    : QObject(view)
    , m_view(view)
{
}

void PlanPicture::setPlan(std::shared_ptr<PlanImages> images, const QString& url,
    std::optional<std::int64_t> imageWidth, std::optional<std::int64_t> imageHeight)
{
    // Each call takes a new number, which makes a fetch still running for an earlier plan stale.
    // If plan A started as 1 and plan B as 2, A's result arrives with 1, no longer matches and is
    // dropped.
    const quint64 generation = ++m_generation;
    m_hasPlan = !url.isEmpty();
    m_imageWidth = imageWidth;
    m_imageHeight = imageHeight;
    m_picture = QImage();
    m_failed = false;
    if (m_hasPlan && images) {
        // A cached picture is shown at once, without starting a coroutine.
        m_picture = images->cached(url);
        if (m_picture.isNull()) {
            QCoro::Task<> loading = m_calls.run([&] { return load(std::move(images), url, generation); });
            Q_UNUSED(loading);
        }
    }
    // Runs even while the picture is still being fetched, so the marks can be placed from the
    // stored size before it arrives.
    relayout();
}

QCoro::Task<> PlanPicture::load(std::shared_ptr<PlanImages> images, QString url, quint64 generation)
{
    // The object can be destroyed during the wait, so this pointer is checked before any member is
    // touched.
    QPointer<PlanPicture> self(this);
    QImage picture;
    // An exception leaves the picture null, which counts as a failed load below just like a null
    // result.
    try {
        QCoro::Task<QImage> fetching = PlanImages::fetch(images, url);
        picture = co_await std::move(fetching);
    } catch (...) {
    }
    if (!self || m_generation != generation) {
        co_return;
    }
    m_picture = picture;
    m_failed = picture.isNull();
    relayout();
}

void PlanPicture::relayout()
{
    m_geometry = FloorPlanGeometry::fit(QSizeF(m_view->size()), m_imageWidth, m_imageHeight);
    // Dropped first, so that scaled() is null whenever there is no picture or no area to show it
    // in.
    m_scaled = QPixmap();
    if (!m_picture.isNull() && m_geometry.hasArea()) {
        const qreal dpr = m_view->devicePixelRatioF();
        // The size in device pixels: a plan shown at 400 by 300 is scaled to 600 by 450 at ratio
        // 1.5.
        const QSize target = (m_geometry.planRect().size() * dpr).toSize();
        // The picture is stretched to exactly the plan's rectangle, since the marks are placed by
        // that geometry. The lower bound of 1 by 1 keeps a side that rounds to 0 from giving a
        // null pixmap.
        m_scaled = QPixmap::fromImage(
            m_picture.scaled(target.expandedTo(QSize(1, 1)), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        m_scaled.setDevicePixelRatio(dpr);
    }
    m_view->update();
    emit changed();
}

void PlanPicture::drawNoPlanNote(QPainter& p) const
{
    QFont f = m_view->font();
    f.setPixelSize(14);
    p.setFont(f);
    p.setPen(kitColor(KitColor::mutedText));
    p.drawText(m_view->rect(), Qt::AlignCenter, AppL10n::current().noFloorPlan());
}

FloorPlanView::FloorPlanView(QWidget* parent)
    : QWidget(parent)
    , m_plan(new PlanPicture(this))
{
    setFixedHeight(kHeight);
    // changed also follows each resize, so pictureReady can come more than once for the same
    // picture.
    connect(m_plan, &PlanPicture::changed, this, [this] {
        if (m_plan->loaded()) {
            emit pictureReady();
        }
    });
    // Without tracking, move events arrive only while a button is held, which is all that dragging
    // needs.
    setMouseTracking(false);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    m_labelFont = font();
    m_labelFont.setPointSize(11);
    m_hintFont = m_labelFont;
    // A repaint is enough for a new language, because the hint's text and box are worked out at
    // each paint.
    AppLocalizer::bind(this, [this] { update(); });
    KitResources::followStyle(this, [this] { update(); });
}

FloorPlanView::~FloorPlanView() = default;

void FloorPlanView::setPlan(std::shared_ptr<PlanImages> images, const QString& url,
    std::optional<std::int64_t> imageWidth, std::optional<std::int64_t> imageHeight)
{
    m_plan->setPlan(std::move(images), url, imageWidth, imageHeight);
}

// Null takes the marks away: the widths are cleared and markAt finds nothing.
void FloorPlanView::setMarkSet(const PlanMarkSet* set)
{
    m_set = set;
    marksChanged();
}

void FloorPlanView::marksChanged()
{
    updateLabelWidths();
    update();
}

// To be called after the set holds the new place, since the second area is read from the set while
// the first is built from `before`.
void FloorPlanView::markMoved(int index, MarkPosition before)
{
    if (!m_set || index < 0 || index >= static_cast<int>(m_set->marks().size())) {
        return;
    }
    // The circle and label where they were and where they are now.
    const FloorPlanGeometry& g = m_plan->geometry();
    // labelRect can't serve here, as it reads the mark's present place, so the old label is
    // rebuilt from the old anchor and the cached width.
    QRectF old = g.markRect(before);
    const QPointF anchor = g.labelAnchor(before);
    const double width
        = index < static_cast<int>(m_labelWidths.size()) ? m_labelWidths[static_cast<std::size_t>(index)] : 0;
    if (width > 0) {
        const double h = QFontMetricsF(m_labelFont).height() + 2 * kLabelPadY;
        old = old.united(QRectF(anchor.x() - width / 2 - kLabelPadX, anchor.y(), width + 2 * kLabelPadX, h));
    }
    // Rounded outwards and grown by 2, so that smoothed edges leave no traces behind.
    update(old.toAlignedRect().adjusted(-2, -2, 2, 2));
    update(markArea(index).toAlignedRect().adjusted(-2, -2, 2, 2));
}

// Keeps one entry for each mark, hidden and nameless ones included, so that an index fits both
// lists. A width of 0 means there is no label.
void FloorPlanView::updateLabelWidths()
{
    m_labelWidths.clear();
    if (!m_set) {
        return;
    }
    const QFontMetricsF metrics(m_labelFont);
    m_labelWidths.reserve(m_set->marks().size());
    for (const PlanMark& mark : m_set->marks()) {
        const QString name = mark.name();
        m_labelWidths.push_back(name.isEmpty() ? 0.0 : metrics.horizontalAdvance(name));
    }
}

void FloorPlanView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The fit depends on the view's size, so the geometry and the scaled picture are renewed here
    // and not at each paint.
    m_plan->relayout();
}

void FloorPlanView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        m_labelFont = font();
        m_labelFont.setPointSize(11);
        m_hintFont = m_labelFont;
        updateLabelWidths();
    }
}

// Gives an empty rectangle for a nameless mark. Otherwise the label is centred across the anchor
// and hangs below it: a name 40 wide reaches from 24 left of the anchor to 24 right of it.
QRectF FloorPlanView::labelRect(int index) const
{
    const double width
        = index < static_cast<int>(m_labelWidths.size()) ? m_labelWidths[static_cast<std::size_t>(index)] : 0;
    if (width <= 0) {
        return {};
    }
    const QPointF anchor = m_plan->geometry().labelAnchor(m_set->marks()[static_cast<std::size_t>(index)].at);
    const double h = QFontMetricsF(m_labelFont).height() + 2 * kLabelPadY;
    return QRectF(anchor.x() - width / 2 - kLabelPadX, anchor.y(), width + 2 * kLabelPadX, h);
}

QRectF FloorPlanView::markArea(int index) const
{
    const QRectF circle = m_plan->geometry().markRect(m_set->marks()[static_cast<std::size_t>(index)].at);
    const QRectF label = labelRect(index);
    return label.isNull() ? circle : circle.united(label);
}

QPointF FloorPlanView::markCentre(int index) const
{
    if (!m_set || index < 0 || index >= static_cast<int>(m_set->marks().size())) {
        return {};
    }
    return m_plan->geometry().markRect(m_set->marks()[static_cast<std::size_t>(index)].at).center();
}

// Searches from the last mark to the first, because later marks are painted over earlier ones.
// Only the circle counts, not the label: with radius 12, a point 6 and 8 away hits (100 against
// 144) and one 9 and 9 away misses (162).
int FloorPlanView::markAt(QPointF point) const
{
    if (!m_set || !m_plan->hasPlan()) {
        return -1;
    }
    const auto& marks = m_set->marks();
    const double r = FloorPlanGeometry::kMarkSize / 2;
    for (int i = static_cast<int>(marks.size()) - 1; i >= 0; --i) {
        const PlanMark& mark = marks[static_cast<std::size_t>(i)];
        if (!m_set->isShown(mark)) {
            continue;
        }
        const QPointF d = point - m_plan->geometry().markRect(mark.at).center();
        if (d.x() * d.x() + d.y() * d.y() <= r * r) {
            return i;
        }
    }
    return -1;
}

void FloorPlanView::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    const QRectF dirty = event->rect();
    const KitStyle& style = KitResources::style();
    // Without a plan the note is all that is drawn: no marks and no hint.
    if (!m_plan->hasPlan()) {
        m_plan->drawNoPlanNote(p);
        return;
    }
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 8, 8);
    p.setClipPath(clip);
    p.fillRect(dirty, kitColor(KitColor::pictureBackdrop));
    const QRectF plan = m_plan->geometry().planRect();
    const QPixmap& scaled = m_plan->scaled();
    // While the picture is still loading neither branch applies, and just the backdrop shows
    // behind the marks.
    if (!scaled.isNull()) {
        const QRectF part = dirty.intersected(plan);
        if (!part.isEmpty()) {
            const qreal dpr = scaled.devicePixelRatio();
            // The source is measured in the pixmap's device pixels: a part starting 10 right of
            // the plan's edge is read from 20 at ratio 2.
            const QRectF source((part.topLeft() - plan.topLeft()) * dpr, part.size() * dpr);
            p.drawPixmap(part, scaled, source);
        }
    } else if (m_plan->failed()) {
        QFont f = font();
        f.setPixelSize(12);
        p.setFont(f);
        p.setPen(kitColor(KitColor::mutedText));
        p.drawText(rect(), Qt::AlignCenter, AppL10n::current().failedToLoadImage());
    }

    if (m_set) {
        const qreal dpr = devicePixelRatioF();
        // The two mark pictures are kept between paints and drawn again when the pixel ratio
        // changes, as on a move to another screen.
        if (m_deviceMark.isNull() || m_deviceMark.devicePixelRatio() != dpr) {
            m_deviceMark = drawMark(kitColor(KitColor::markDevice), projects::icons::radioWaves, dpr);
            m_pointMark = drawMark(kitColor(KitColor::markPoint), projects::icons::target, dpr);
        }
        const auto& marks = m_set->marks();
        // All circles go first and the labels follow in a second loop, so no circle covers a name.
        for (std::size_t i = 0; i < marks.size(); ++i) {
            const PlanMark& mark = marks[i];
            if (!m_set->isShown(mark)) {
                continue;
            }
            const QRectF circle = m_plan->geometry().markRect(mark.at);
            if (circle.intersects(dirty)) {
                p.drawPixmap(circle.topLeft(), mark.isDevice() ? m_deviceMark : m_pointMark);
            }
        }
        p.setFont(m_labelFont);
        for (std::size_t i = 0; i < marks.size(); ++i) {
            if (!m_set->isShown(marks[i])) {
                continue;
            }
            const QRectF label = labelRect(static_cast<int>(i));
            if (label.isNull() || !label.intersects(dirty)) {
                continue;
            }
            p.setPen(Qt::NoPen);
            p.setBrush(kitColor(KitColor::markLabelFill));
            p.drawRoundedRect(label, 3, 3);
            p.setPen(kitColor(KitColor::onAccent));
            p.drawText(label, Qt::AlignCenter, marks[i].name());
        }
    }

    const QString hint = AppL10n::current().tapMarkHint();
    p.setFont(m_hintFont);
    // Drawn after the marks, so the hint stays readable when a mark lies beneath it.
    const QRectF hintRect = hintBox();
    if (hintRect.intersects(dirty)) {
        p.setPen(Qt::NoPen);
        p.setBrush(kitColor(KitColor::planHintFill));
        p.drawRoundedRect(hintRect, 4, 4);
        p.setPen(kitColor(KitColor::onAccent));
        p.drawText(hintRect.adjusted(8, 0, -8, 0), Qt::AlignCenter | Qt::TextWordWrap, hint);
    }
    Q_UNUSED(style);
}

QRectF FloorPlanView::hintBox() const
{
    // Inner margins 8 across and 3 down, 8 from the top and at least 8 from the sides.
    const QFontMetricsF metrics(m_hintFont);
    // In a view 400 wide the room is 368: text 200 wide gives a box of 216 starting at 92, and
    // text filling the room gives 384 starting at 8. The lower bound keeps the room from going
    // negative in a view narrower than 32.
    const double room = std::max(0.0, width() - 32.0);
    const QRectF text = metrics.boundingRect(
        QRectF(0, 0, room, height()), Qt::AlignCenter | Qt::TextWordWrap, AppL10n::current().tapMarkHint());
    const double boxWidth = std::min(text.width(), room) + 16;
    return {(width() - boxWidth) / 2, 8, boxWidth, text.height() + 6};
}

void FloorPlanView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressed = markAt(event->position());
    m_dragging = false;
    m_lastPos = event->position();
    if (m_pressed < 0) {
        event->ignore(); // a press beside the marks goes to what lies beneath
    }
}

void FloorPlanView::mouseMoveEvent(QMouseEvent* event)
{
    // The index is checked again, as the set may have shrunk since the press.
    if (m_pressed < 0 || !m_set || m_pressed >= static_cast<int>(m_set->marks().size())) {
        event->ignore();
        return;
    }
    const QPointF delta = event->position() - m_lastPos;
    // An event without movement doesn't start a drag, so a still press ends as a tap.
    if (delta.isNull()) {
        return;
    }
    m_lastPos = event->position();
    m_dragging = true;
    // Adds the step since the last event to the place the set holds now. The mark therefore keeps
    // its offset from the pointer, and the receiver of markDragged has to store each new place for
    // the next step to build on it.
    const std::optional<MarkPosition> next
        = m_plan->geometry().moved(m_set->marks()[static_cast<std::size_t>(m_pressed)].at, delta);
    if (!next) {
        errorLog(QStringLiteral("移动坐标点失败，displayedWidth:")
            + QString::number(m_plan->geometry().planRect().width()) + QStringLiteral(",displayedHeight:")
            + QString::number(m_plan->geometry().planRect().height()));
        return;
    }
    emit markDragged(m_pressed, *next);
}

void FloorPlanView::mouseReleaseEvent(QMouseEvent* event)
{
    const int index = m_pressed;
    const bool dragged = m_dragging;
    // The press is cleared before any signal goes out, so a handler already finds the view at
    // rest.
    m_pressed = -1;
    m_dragging = false;
    if (index < 0 || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    if (dragged) {
        emit dragEnded(index);
    } else {
        emit markTapped(index);
    }
}
