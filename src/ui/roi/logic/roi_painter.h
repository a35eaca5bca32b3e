#pragma once

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>
#include <optional>

class QPainter;

// One ROI handed to the painter: its rectangle in picture pixels (the 640 by 480 view
// space), its label and id (the painter does not read the id).
struct RoiEntry {
    QRectF rect;
    std::optional<QString> label;
    QString id;

    bool operator==(const RoiEntry&) const = default;
};

using RoiEntries = std::shared_ptr<const QList<RoiEntry>>;

// Paints one camera picture into a rectangle of a view, with the ROIs of its targets as
// outlined rectangles (the selected one in blue with a corner handle, the others in
// red), their labels on dark plates, and an optional time stamp in the picture's top
// right corner. The entries' rectangles are in the picture's pixels, or in a given space
// (the 640 by 480 view space over a picture of any size). Immutable: views build a new painter whenever what they show
// changes.
class ROIPainter {
public:
    static constexpr int kLabelMaxChars = 10;
    static constexpr double kTextPixelSize = 10;
    static constexpr double kHandle = 7;
    static QColor backgroundColor(); // around the picture, and where there is none

    ROIPainter(QImage picture, QRectF shownRect, RoiEntries entries, bool showROIs, bool showTimeStamp,
        std::optional<QDateTime> timeStamp, std::optional<QRectF> selectedRect = std::nullopt,
        std::optional<QSizeF> space = std::nullopt);

    // Fills `size` light grey, then draws the picture, the time stamp and the ROIs.
    void paint(QPainter& painter, const QSizeF& size) const;
    // Only the ROIs (when shown), over what `paint` of a painter without them drew.
    void paintEntries(QPainter& painter) const;
    // Whether a view that painted with `old` must paint again with this painter. The
    // picture and the entry list count as changed when they are other objects.
    bool shouldRepaint(const ROIPainter* old) const;

    // A label longer than ten characters: its first ten and "...".
    static QString labelText(const std::optional<QString>& label);
    // A rectangle in picture pixels mapped into the shown rectangle.
    static QRectF mapToShown(const QRectF& rect, const QRectF& shown, const QSizeF& pictureSize);
    // Where a label of `labelSize` goes for the mapped rectangle: 2 above it, or 2 below
    // it when it would stand above the shown rectangle; moved left to end at the ROI's
    // right edge when it would pass the shown rectangle's right edge, but never left of
    // the shown rectangle. The point is the label's top left corner.
    static QPointF labelPosition(const QRectF& mapped, const QSizeF& labelSize, const QRectF& shown);
    // The time stamp's text.
    static QString timeStampText(const QDateTime& time);

    const QImage& picture() const { return m_picture; }
    const QRectF& shownRect() const { return m_shown; }
    const RoiEntries& entries() const { return m_entries; }

private:
    void paintTimeStamp(QPainter& painter) const;
    void paintEntry(QPainter& painter, const RoiEntry& entry) const;

    QImage m_picture;
    QRectF m_shown;
    RoiEntries m_entries;
    bool m_showROIs;
    bool m_showTimeStamp;
    std::optional<QDateTime> m_timeStamp;
    std::optional<QRectF> m_selected;
    // The space of the entries' rectangles; the picture's own size when none.
    std::optional<QSizeF> m_space;
};
