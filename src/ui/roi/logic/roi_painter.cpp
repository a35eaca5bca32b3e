/*
 * Draws one camera picture with its time stamp and ROI boxes from a snapshot of values taken at
 * construction. paint() lays down the backdrop, the picture and the stamp and then hands over to
 * paintEntries(), which can also run alone over an earlier result. Each entry is mapped from its
 * own coordinate space into the shown rectangle, so boxes follow zoom and pan while line widths,
 * handle and text keep their size. A null picture stops both paths before a box is drawn.
 */
#include "ui/roi/logic/roi_painter.h"

#include "kit/kit_colors.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace {

// Measuring and drawing both use this font, so the plate and the right-aligned stamp fit the text.
QFont overlayFont()
{
    QFont font;
    font.setPixelSize(static_cast<int>(ROIPainter::kTextPixelSize));
    font.setBold(true);
    return font;
}

// White text with a soft black shadow (offset 1, 1, blurred over about 3 units).
// `topLeft` is the top left corner of the text's box.
void drawOverlayText(QPainter& painter, const QPointF& topLeft, const QString& text)
{
    const QFont font = overlayFont();
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    // drawText places text by its baseline, so the ascent turns the box's top left corner into
    // that point.
    const QPointF baseline = topLeft + QPointF(0, metrics.ascent());
    const QPointF shadow = baseline + QPointF(1, 1);
    painter.setPen(kitColor(KitColor::overlayTextHalo));
    // The halo goes to the eight neighbours of the shadow point. The centre is left to the shadow
    // itself, and the white text comes last so that nothing covers it.
    for (int dx = -1; dx <= 1; ++dx) {
        for (int dy = -1; dy <= 1; ++dy) {
            if (dx != 0 || dy != 0) {
                painter.drawText(shadow + QPointF(dx, dy), text);
            }
        }
    }
    painter.setPen(kitColor(KitColor::overlayTextShadow));
    painter.drawText(shadow, text);
    painter.setPen(kitColor(KitColor::overlayText));
    painter.drawText(baseline, text);
}

QSizeF textSize(const QString& text)
{
    const QFontMetricsF metrics(overlayFont());
    return {metrics.horizontalAdvance(text), metrics.height()};
}

} // namespace

QColor ROIPainter::backgroundColor()
{
    return kitColor(KitColor::pictureBackdrop);
}

// A null entry list becomes an empty one here, so m_entries can be dereferenced later.
ROIPainter::ROIPainter(QImage picture, QRectF shownRect, RoiEntries entries, bool showROIs, bool showTimeStamp,
    std::optional<QDateTime> timeStamp, std::optional<QRectF> selectedRect, std::optional<QSizeF> space)
    : m_picture(std::move(picture))
    , m_shown(shownRect)
    , m_entries(entries ? std::move(entries) : std::make_shared<const QList<RoiEntry>>())
    , m_showROIs(showROIs)
    , m_showTimeStamp(showTimeStamp)
    , m_timeStamp(std::move(timeStamp))
    , m_selected(selectedRect)
    , m_space(space)
{
}

// A missing label gives an empty text. The twelve characters "camera-00123" become
// "camera-001...".
QString ROIPainter::labelText(const std::optional<QString>& label)
{
    const QString text = label.value_or(QString());
    if (text.size() <= kLabelMaxChars) {
        return text;
    }
    return text.left(kLabelMaxChars) + QStringLiteral("...");
}

// With a 640 by 480 space shown at (0, 0) in 320 by 240, both scales are 0.5 and (100, 60)-(200,
// 160) becomes (50, 30)-(100, 80). An empty space returns an empty rectangle instead of dividing
// by zero.
QRectF ROIPainter::mapToShown(const QRectF& rect, const QRectF& shown, const QSizeF& pictureSize)
{
    if (pictureSize.width() <= 0 || pictureSize.height() <= 0) {
        return {};
    }
    const double sx = shown.width() / pictureSize.width();
    const double sy = shown.height() / pictureSize.height();
    return QRectF(QPointF(shown.left() + rect.left() * sx, shown.top() + rect.top() * sy),
        QPointF(shown.left() + rect.right() * sx, shown.top() + rect.bottom() * sy));
}

// For a box (10, 10)-(60, 50), a label 14 high and a shown top of 0, y is 10 - 14 - 2 = -6, so the
// label moves below, to 52. The left edge is checked last and so wins over the right one when a
// label is too wide.
QPointF ROIPainter::labelPosition(const QRectF& mapped, const QSizeF& labelSize, const QRectF& shown)
{
    double y = mapped.top() - labelSize.height() - 2;
    if (y < shown.top()) {
        y = mapped.bottom() + 2;
    }
    double x = mapped.left();
    if (x + labelSize.width() > shown.right()) {
        x = mapped.right() - labelSize.width();
    }
    if (x < shown.left()) {
        x = shown.left();
    }
    return {x, y};
}

QString ROIPainter::timeStampText(const QDateTime& time)
{
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

void ROIPainter::paint(QPainter& painter, const QSizeF& size) const
{
    painter.save();
    painter.setClipRect(QRectF(QPointF(0, 0), size));
    painter.fillRect(QRectF(QPointF(0, 0), size), backgroundColor());
    if (m_picture.isNull()) {
        // Nothing to place the ROIs on: without a picture its pixels have no place in the view.
        painter.restore();
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.drawImage(m_shown, m_picture);
    if (m_showTimeStamp && m_timeStamp) {
        paintTimeStamp(painter);
    }
    painter.restore();
    // The restore above dropped the render hints, so paintEntries() sets its own, as it must when
    // called alone.
    paintEntries(painter);
}

void ROIPainter::paintEntries(QPainter& painter) const
{
    if (!m_showROIs || m_picture.isNull() || !m_entries) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    for (const RoiEntry& entry : *m_entries) {
        paintEntry(painter, entry);
    }
    painter.restore();
}

void ROIPainter::paintTimeStamp(QPainter& painter) const
{
    const QString text = timeStampText(*m_timeStamp);
    const QSizeF size = textSize(text);
    // The stamp hangs on the picture's corner, not the view's, and so moves with zoom and pan.
    drawOverlayText(painter, QPointF(m_shown.right() - 6 - size.width(), m_shown.top() + 6), text);
}

void ROIPainter::paintEntry(QPainter& painter, const RoiEntry& entry) const
{
    const QRectF mapped = mapToShown(entry.rect, m_shown, m_space.value_or(QSizeF(m_picture.size())));
    // The selection is matched by rectangle, not by id: the caller must pass the same rectangle
    // the entry holds.
    const bool selected = m_selected && *m_selected == entry.rect;
    const QColor outline = kitColor(selected ? KitColor::roiSelected : KitColor::roiOutline);
    painter.setPen(QPen(outline, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(mapped);
    if (selected) {
        const double x = mapped.right();
        const double y = mapped.bottom();
        // The handle is an L around the bottom right corner. For a corner at (100, 80) its bars
        // are (93, 80)-(107, 87) and (100, 73)-(107, 80), merged into one outline before the
        // half-transparent fill.
        QPainterPath handle;
        handle.setFillRule(Qt::WindingFill);
        handle.addRect(QRectF(QPointF(x - kHandle, y), QPointF(x + kHandle, y + kHandle)));
        handle.addRect(QRectF(QPointF(x, y - kHandle), QPointF(x + kHandle, y)));
        QColor fill = outline;
        fill.setAlphaF(0.5);
        painter.fillPath(handle.simplified(), fill);
    }
    const QString text = labelText(entry.label);
    const QSizeF size = textSize(text);
    const QPointF at = labelPosition(mapped, size, m_shown);
    painter.fillRect(QRectF(at - QPointF(2, 2), size + QSizeF(4, 4)), kitColor(KitColor::overlayLabelFill));
    drawOverlayText(painter, at, text);
}

bool ROIPainter::shouldRepaint(const ROIPainter* old) const
{
    if (!old) {
        return true;
    }
    // Copies of a QImage share their cache key until one is modified, so handing on the same
    // picture asks for no repaint.
    return old->m_picture.cacheKey() != m_picture.cacheKey() || old->m_shown != m_shown
        || old->m_entries.get() != m_entries.get() || old->m_selected != m_selected || old->m_showROIs != m_showROIs
        || old->m_showTimeStamp != m_showTimeStamp || old->m_timeStamp != m_timeStamp || old->m_space != m_space;
}
