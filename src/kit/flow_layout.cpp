/*
 * Places items in lines, wrapping when the next one does not fit. One routine, arrange, serves
 * both to measure the height for a given width and to set the geometry, so the two cannot
 * disagree. The layout owns its items; their widgets are deleted only by clear.
 */
#include "kit/flow_layout.h"

#include <QWidget>

#include <algorithm>
#include <vector>

FlowLayout::FlowLayout(QWidget* parent, int hSpacing, int vSpacing)
    : QLayout(parent)
    , m_hSpacing(hSpacing)
    , m_vSpacing(vSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    while (QLayoutItem* item = takeAt(0)) {
        delete item;
    }
}

void FlowLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size()) {
        return nullptr;
    }
    return m_items.takeAt(index);
}

void FlowLayout::clear()
{
    while (QLayoutItem* item = takeAt(0)) {
        // The item is already out of the list here, so the layout does not come across it when the
        // widget goes. The widget is deleted first because it is reached through the item.
        delete item->widget();
        delete item;
    }
}

QSize FlowLayout::minimumSize() const
{
    // Room for the widest and the tallest single item, as wrapping can bring the layout down to
    // one item per line.
    QSize size;
    for (const QLayoutItem* item : m_items) {
        size = size.expandedTo(item->minimumSize());
    }
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

// Returns the height needed, margins included; with no visible items that is just the top and
// bottom margins. Items are moved only if apply is set.
int FlowLayout::arrange(const QRect& rect, bool apply) const
{
    const QMargins m = contentsMargins();
    const QRect area = rect.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
    const bool right = (alignment() & Qt::AlignRight) != 0;
    int x = area.x();
    int y = area.y();
    int lineHeight = 0;
    std::vector<std::pair<QLayoutItem*, QRect>> line; // the line being filled
    const auto place = [&] {
        // Right alignment moves the whole line by the width it leaves free.
        const int shift = right && !line.empty() ? area.right() + 1 - line.back().second.right() - 1 : 0;
        for (const auto& [item, geometry] : line) {
            // An item wider than the area would give a negative shift; it stays at the left edge
            // instead.
            item->setGeometry(geometry.translated(std::max(0, shift), 0));
        }
        line.clear();
    };
    for (QLayoutItem* item : m_items) {
        if (item->widget() && item->widget()->isHidden()) {
            continue;
        }
        const QSize hint = item->sizeHint();
        // The first item of a line is placed even if it is too wide, or it would wrap forever.
        // QRect::right() is one less than x + width, hence the + 1: in a width of 100 with spacing
        // 12, two items of 44 end exactly at 100 and share a line.
        if (x > area.x() && x + hint.width() > area.right() + 1) {
            if (apply) {
                place();
            }
            x = area.x();
            y += lineHeight + m_vSpacing;
            lineHeight = 0;
        }
        if (apply) {
            line.emplace_back(item, QRect(QPoint(x, y), hint));
        }
        x += hint.width() + m_hSpacing;
        lineHeight = std::max(lineHeight, hint.height());
    }
    if (apply) {
        // The last line is not followed by a wrap, so it is placed here.
        place();
    }
    return y + lineHeight - rect.y() + m.bottom();
}
