/*
 * Shows the work orders as a searchable, filterable list of painted cards that loads page by page,
 * and starts opening, creating and deleting them. The controller's list hands out a request,
 * startFetch() renders and runs it in the background, and the loaded signal leads back to
 * render(), which syncs the card model from the list. The model's signals make the view measure
 * its cards through the delegate, which asks the model for a layout cached per width. A tap
 * travels from the view to onCardClicked(), which uses the release point noted by the event
 * filter. Work that waits is done in coroutines that check after the wait whether the page still
 * exists.
 */
#include "ui/workorders/workorder_list_page.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "app/l10n/platform_error_text.h"
#include "app/pages/page_parts.h"
#include "core/async/detached.h"
#include "core/async/once_signal.h"
#include "core/log.h"
#include "kit/kit_app_bar.h"
#include "kit/kit_button.h"
#include "kit/kit_card.h"
#include "kit/kit_confirm.h"
#include "kit/kit_icons.h"
#include "kit/kit_layout.h"
#include "kit/kit_resources.h"
#include "kit/kit_toast.h"
#include "platform/tb_client_service.h"
#include "platform/thingsboard_client.h"
#include "platform/workorder_service.h"
#include "ui/workorders/logic/workorder_labels.h"
#include "ui/workorders/workorder_detail_page.h"
#include "ui/workorders/workorder_widgets.h"

#include <QAbstractItemDelegate>
#include <QAbstractListModel>
#include <QAbstractScrollArea>
#include <QActionGroup>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

using brenmor_client::TbClientService;
using brenmor_client::Workorder;
using brenmor_client::WorkorderView;

namespace {

// Limits only how long a pull waits for the list. The fetch itself goes on after it, and its
// result is still rendered when it comes.
constexpr int kPullRefreshLimitMs = 10000;

// Compares the raw status code, not the translated label, so the colour is the same in each
// language. An unknown status gets the secondary text colour. It is called while painting, so a
// new style needs a repaint but no new layout.
QColor statusColor(const QString& status)
{
    const KitStyle& s = KitResources::style();
    if (status == QLatin1String("OPEN")) {
        return s.primary;
    }
    if (status == QLatin1String("PROCESSING")) {
        return s.warning;
    }
    if (status == QLatin1String("WAIT_ACCEPTANCE")) {
        return s.success;
    }
    return s.secondaryText;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Card

namespace {

// Pixel measures shared by layoutCard() and deleteRect(). The room kept free beside the status tag
// and the button's own place both build on them, so change them together.
constexpr int kPad = 14;
constexpr int kTagHeight = 22;
constexpr int kGap = 8;

// layoutCard() measures and elides with these fonts and paintCard() draws with them. Both must ask
// for the same sizes (16 semi-bold for the title, 12 for tags and meta, 14 for the description),
// or the cut texts no longer fit their rectangles.
QFont pixelFont(const QFont& base, int px, bool semiBold)
{
    QFont f = base;
    f.setPixelSize(px);
    f.setWeight(semiBold ? QFont::DemiBold : QFont::Normal);
    return f;
}

int tagWidth(const QFontMetrics& fm, const QString& text)
{
    // The text is drawn centred, so the 14 extra pixels become 7 on each side: a label 40 wide
    // gives a tag 54 wide.
    return fm.horizontalAdvance(text) + 14;
}

void drawTag(QPainter& p, const QRect& r, const QString& text, const QColor& color)
{
    QColor fill = color;
    // 28 of 255 is about 11 % opacity, a light tint of the same colour the text is drawn in at
    // full strength.
    fill.setAlpha(28);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(r, 4, 4);
    p.setPen(color);
    p.drawText(r, Qt::AlignCenter, text);
}

// A card's texts in the current language and where they go at one width. The list paints
// every card from these; nothing per card is a widget.
struct CardTexts {
    QString status;
    // Empty when the work order has no type. Layout and painting both test this, so the tag takes
    // no height and is not drawn.
    QString type;
    QStringList meta;
};

// Rectangles are relative to the card's own top left corner, so scrolling never changes them. The
// texts stored here are already cut to fit and are drawn as they are.
struct CardGeometry {
    // The width this layout was made for. -1 means not laid out or out of date; it can never match
    // a real request because cardWidth() is at least 200.
    int width = -1;
    int height = 0;
    QRect title;
    QString titleText;
    QRect statusTag;
    QRect typeTag;
    std::vector<std::pair<QRect, QString>> description;
    std::vector<std::pair<QRect, QString>> meta;
};

// Creator and assignees are added for each card, collaborators and creation time only when
// present. The meta list therefore has at least two entries, and layoutCard() can count on a last
// meta line when it closes the card.
CardTexts cardTexts(const AppL10n& t, const WorkorderView& view)
{
    const Workorder& w = view.workorder;
    CardTexts texts;
    texts.status = workorderStatusLabel(t, w.status);
    if (w.workorderType && !w.workorderType->isEmpty()) {
        texts.type = workorderTypeLabel(t, *w.workorderType);
    }
    texts.meta << t.woCreatedBy() + QLatin1Char(' ') + workordercard::creatorText(view);
    texts.meta << t.woAssignees() + QLatin1Char(' ') + workordercard::assigneesText(view, t.woUnassigned());
    const QString collaborators = workordercard::collaboratorsText(view);
    if (!collaborators.isEmpty()) {
        texts.meta << t.woCollaborators() + QLatin1Char(' ') + collaborators;
    }
    if (w.createTime) {
        texts.meta << t.woCreated() + QLatin1Char(' ') + workorderui::dateTimeText(*w.createTime);
    }
    return texts;
}

constexpr int kDeleteSize = 26;
constexpr int kDeleteIcon = 18;
constexpr int kCardSpacing = 12;

// The delete button's place in a card of `width`.
QRect deleteRect(int width)
{
    // For a card 400 wide this is x = 400 - 14 - 26 + 4 = 364 and y = 12, 26 by 26. The 18 pixel
    // icon sits 4 further in, so the icon keeps the card's padding of 14 at the top and right
    // while the area that takes the tap is larger.
    return {width - kPad - kDeleteSize + 4, kPad - 2, kDeleteSize, kDeleteSize};
}

// Lays the card out at `width`: title, status tag (and room for the delete button), type
// tag, description (two lines at most) and the meta texts.
void layoutCard(
    CardGeometry& g, const Workorder& w, const CardTexts& texts, const QFont& base, int width, bool deleteShown)
{
    g = CardGeometry();
    g.width = width;
    const QFont titleFont = pixelFont(base, 16, true);
    const QFont tagFont = pixelFont(base, 12, false);
    const QFont bodyFont = pixelFont(base, 14, false);
    const QFont metaFont = pixelFont(base, 12, false);
    const QFontMetrics titleFm(titleFont);
    const QFontMetrics tagFm(tagFont);
    const QFontMetrics bodyFm(bodyFont);
    const QFontMetrics metaFm(metaFont);
    // The lower bound keeps the text width positive on a very narrow card.
    const int inner = std::max(40, width - 2 * kPad);
    int y = kPad;

    // Title, status tag and (room for) the delete button.
    const int deleteRoom = deleteShown ? kDeleteSize + 4 : 0;
    const int statusWidth = tagWidth(tagFm, texts.status);
    // Placed from the right edge. At width 400 with a tag 60 wide, inner is 372 and the tag starts
    // at 14 + 372 - 30 - 60 = 296 with the delete button shown; it ends at 356, 8 before the
    // button at 364. Without the button it starts at 326.
    g.statusTag = QRect(kPad + inner - deleteRoom - statusWidth, y, statusWidth, kTagHeight);
    // The title gets what the tag leaves: with the tag at 296 that is 296 - 8 - 14 = 274. A very
    // long status label cannot push it below 10.
    const int titleWidth = std::max(10, g.statusTag.left() - kGap - kPad);
    g.titleText = titleFm.elidedText(w.title, Qt::ElideRight, titleWidth);
    const int rowHeight = std::max(titleFm.height(), kTagHeight);
    g.title = QRect(kPad, y, titleWidth, rowHeight);
    y += rowHeight + kGap;

    if (!texts.type.isEmpty()) {
        g.typeTag = QRect(kPad, y, tagWidth(tagFm, texts.type), kTagHeight);
        y += kTagHeight + kGap;
    }

    // The description: at most two lines, line height 1.35, cut with an ellipsis.
    if (!w.description.isEmpty()) {
        QString text = w.description;
        // Line breaks become spaces so the text flows as one paragraph and the limit of two counts
        // wrapped lines. One character replaces one, so positions in the text stay the same.
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        const int lineHeight = qRound(bodyFm.height() * 1.35);
        QTextLayout layout(text, bodyFont);
        layout.beginLayout();
        int start = 0;
        for (int i = 0; i < 2; ++i) {
            QTextLine line = layout.createLine();
            // No line is left when the text already fitted, so a short description takes the
            // height of one line, not two.
            if (!line.isValid()) {
                break;
            }
            // The width has to be set before the line's start and length are read, because it
            // decides where the line breaks.
            line.setLineWidth(inner);
            QString part = text.mid(line.textStart(), line.textLength());
            start = line.textStart() + line.textLength();
            // When text remains after the second line, the whole rest from that line's start is
            // elided, not just the part that fitted. The fitted part alone would not be cut, and
            // no ellipsis would show.
            if (i == 1 && start < text.size()) {
                part = bodyFm.elidedText(text.mid(line.textStart()), Qt::ElideRight, inner);
            }
            // Trimming drops the space at which the line was wrapped.
            g.description.emplace_back(QRect(kPad, y, inner, lineHeight), part.trimmed());
            y += lineHeight;
        }
        layout.endLayout();
        y += kGap;
    }

    // The meta texts, wrapping: 12 apart side by side, 4 between lines.
    int x = kPad;
    const int metaHeight = metaFm.height();
    for (const QString& text : texts.meta) {
        const int natural = metaFm.horizontalAdvance(text) + 2;
        const int textWidth = std::min(inner, natural);
        // With inner 372 the right limit is 386. A first text 150 wide puts the next at 14 + 150 +
        // 12 = 176; one of 200 ends at 376 and fits, and the one after it would start at 388 and
        // wraps. The check against kPad keeps a text as wide as the card from leaving an empty
        // line before it.
        if (x > kPad && x + textWidth > kPad + inner) {
            x = kPad;
            y += metaHeight + 4;
        }
        g.meta.emplace_back(QRect(x, y, textWidth, metaHeight),
            natural > inner ? metaFm.elidedText(text, Qt::ElideRight, inner) : text);
        x += textWidth + 12;
    }
    // Closes the last meta line, which the loop leaves open, and adds the bottom padding. The
    // space between cards is not part of this height; sizeHint() adds it.
    y += metaHeight + kPad;
    g.height = y;
}

// Paints a card laid out by `layoutCard` with its top left at the painter's origin.
void paintCard(QPainter& p, const CardGeometry& g, const Workorder& w, const CardTexts& texts, const QFont& base)
{
    const KitStyle& s = KitResources::style();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(s.divider, 1));
    p.setBrush(s.surface);
    // A 1 pixel pen is centred on the outline, so the half pixel inset puts the border on whole
    // pixels and keeps it inside the card.
    p.drawRoundedRect(QRectF(0, 0, g.width, g.height).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);

    p.setFont(pixelFont(base, 16, true));
    p.setPen(s.text);
    p.drawText(g.title, Qt::AlignLeft | Qt::AlignVCenter, g.titleText);
    p.setFont(pixelFont(base, 12, false));
    drawTag(p, g.statusTag, texts.status, statusColor(w.status));
    if (!texts.type.isEmpty()) {
        drawTag(p, g.typeTag, texts.type, s.secondaryText);
    }
    p.setFont(pixelFont(base, 14, false));
    p.setPen(s.secondaryText);
    for (const auto& [r, text] : g.description) {
        p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, text);
    }
    p.setFont(pixelFont(base, 12, false));
    for (const auto& [r, text] : g.meta) {
        p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, text);
    }
}

} // namespace

// The loaded work orders, one row each, with their card texts and layout (worked out once
// per width).
class WorkorderCardModel : public QAbstractListModel {
public:
    // The view is a copy of the list's item. Texts and geometry are derived from it and must be
    // renewed when the language, or what the card has to make room for, changes.
    struct Row {
        WorkorderView view;
        CardTexts texts;
        CardGeometry geometry;
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_rows.size());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= int(m_rows.size())) {
            return {};
        }
        const Row& row = m_rows[std::size_t(index.row())];
        // Only the title and the id are offered through roles. The delegate and the page read the
        // whole row through row() instead.
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
            return row.view.workorder.title;
        }
        if (role == Qt::UserRole) {
            return row.view.workorder.id;
        }
        return {};
    }

    // Does not check the range, so callers pass an index of this model or a result of rowOf() that
    // is not negative. The reference holds only until the rows change in sync(), so work that
    // waits needs its own copy.
    const Row& row(int index) const { return m_rows[std::size_t(index)]; }
    bool deleteShown() const { return m_deleteShown; }

    // Searches from the start and returns the first match, or -1 when the id is not loaded.
    int rowOf(const QString& id) const
    {
        for (std::size_t i = 0; i < m_rows.size(); ++i) {
            if (m_rows[i].view.workorder.id == id) {
                return int(i);
            }
        }
        return -1;
    }

    // The card of `index` laid out at `width` (done again only when the width changed).
    const CardGeometry& geometry(int index, const QFont& base, int width)
    {
        Row& row = m_rows[std::size_t(index)];
        // The width is the only key of the cache. Any other change that affects the layout has to
        // set it to -1 first, as setDeleteShown() and retranslate() do.
        if (row.geometry.width != width) {
            layoutCard(row.geometry, row.view.workorder, row.texts, base, width, m_deleteShown);
        }
        return row.geometry;
    }

    // Follows the list: a new page is appended, a list started again is taken anew.
    void sync(const std::vector<WorkorderView>& items, quint64 generation)
    {
        // A new generation or a shorter list drops all rows; otherwise only items past the known
        // count are added. With 20 rows and 40 items of the same generation, rows 20 to 39 are
        // inserted. Rows already held are not compared, so a changed item shows only after a new
        // generation.
        if (generation != m_generation || items.size() < m_rows.size()) {
            beginResetModel();
            m_rows.clear();
            m_generation = generation;
            endResetModel();
        }
        // Also ends the call for an empty list, where the insert below would name a last row
        // before the first.
        if (items.size() == m_rows.size()) {
            return;
        }
        const AppL10n& t = AppL10n::current();
        beginInsertRows(QModelIndex(), int(m_rows.size()), int(items.size()) - 1);
        for (std::size_t i = m_rows.size(); i < items.size(); ++i) {
            m_rows.push_back(Row {items[i], cardTexts(t, items[i]), {}});
        }
        endInsertRows();
    }

    void setDeleteShown(bool shown)
    {
        // render() calls this each time, so without the early return each render would lay out all
        // the cards again.
        if (shown == m_deleteShown) {
            return;
        }
        emit layoutAboutToBeChanged();
        m_deleteShown = shown;
        for (Row& row : m_rows) {
            // The button takes room from the title and moves the status tag, so the cached layouts
            // no longer hold. The view measures them again when layoutChanged arrives.
            row.geometry.width = -1;
        }
        emit layoutChanged();
    }

    // The cards' texts in the current language.
    void retranslate()
    {
        // New texts have new widths and may wrap differently, so a card's height can change with
        // the language. That is why this reports a changed layout rather than asking for a
        // repaint.
        emit layoutAboutToBeChanged();
        const AppL10n& t = AppL10n::current();
        for (Row& row : m_rows) {
            row.texts = cardTexts(t, row.view);
            row.geometry.width = -1;
        }
        emit layoutChanged();
    }

private:
    std::vector<Row> m_rows;
    quint64 m_generation = 0;
    bool m_deleteShown = false;
};

// Paints each row as its card (and its delete button when shown), cards 12 apart.
class WorkorderCardDelegate : public QAbstractItemDelegate {
public:
    WorkorderCardDelegate(WorkorderCardModel* model, QAbstractScrollArea* view)
        : QAbstractItemDelegate(view)
        , m_model(model)
        , m_view(view)
    {
        KitResources::followStyle(this, [this] {
            // The icon is coloured when it is made, so a change of style needs a new one. A
            // repaint is enough after that, as colours do not affect the layout.
            m_deleteIcon = kitSvgIcon(workorderui::icons::remove, KitResources::style().danger, kDeleteIcon);
            m_view->viewport()->update();
        });
    }

    // Measuring, painting and hit testing all use this width, which keeps the button that is drawn
    // and the one that is tapped in the same place.
    int cardWidth() const { return std::max(200, m_view->viewport()->width()); }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        // WorkorderCardView uses only the height. The spacing goes into it, so a card 120 high
        // takes a row of 132 and the 12 below it stay unpainted.
        return {200, m_model->geometry(index.row(), m_view->font(), cardWidth()).height + kCardSpacing};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const WorkorderCardModel::Row& row = m_model->row(index.row());
        const CardGeometry& g = m_model->geometry(index.row(), m_view->font(), cardWidth());
        painter->save();
        painter->translate(option.rect.topLeft());
        paintCard(*painter, g, row.view.workorder, row.texts, m_view->font());
        if (m_model->deleteShown()) {
            const QRect button = deleteRect(g.width);
            const int inset = (kDeleteSize - kDeleteIcon) / 2;
            m_deleteIcon.paint(painter, button.adjusted(inset, inset, -inset, -inset));
        }
        painter->restore();
    }

    // The card's delete button in the viewport, or an empty rectangle.
    QRect deleteButtonAt(const QRect& itemRect) const
    {
        // Only the top left corner of the rectangle is used, so a row with its spacing and a bare
        // card give the same button. An empty rectangle, as for a row without a place, gives an
        // empty result.
        if (!m_model->deleteShown() || !itemRect.isValid()) {
            return {};
        }
        return deleteRect(cardWidth()).translated(itemRect.topLeft());
    }

private:
    WorkorderCardModel* m_model;
    QAbstractScrollArea* m_view;
    QIcon m_deleteIcon;
};

// The cards one below the other, scrolled by pixels. Each card's top is kept in a running
// sum, so a new page lays out its own cards only, and a paint or a tap finds its cards by
// a binary search: the cost does not grow with the number of cards loaded.
class WorkorderCardView : public QAbstractScrollArea {
public:
    explicit WorkorderCardView(WorkorderCardModel* model, QWidget* parent = nullptr)
        : QAbstractScrollArea(parent)
        , m_model(model)
    {
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setFocusPolicy(Qt::NoFocus);
        viewport()->setAutoFillBackground(false);
        viewport()->setCursor(Qt::PointingHandCursor);
        verticalScrollBar()->setSingleStep(40);
        // The model announces new rows once they are in place, so their heights can be asked for
        // at once. When a list starts again, the reset first brings m_tops back to a single 0, and
        // the insert after it then counts as an append at row 0.
        connect(model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { appendRows(first, last); });
        connect(model, &QAbstractItemModel::modelReset, this, &WorkorderCardView::relayout);
        connect(model, &QAbstractItemModel::layoutChanged, this, &WorkorderCardView::relayout);
        connect(model, &QAbstractItemModel::dataChanged, viewport(), qOverload<>(&QWidget::update));
    }

    // Has to be set before rows arrive, because without a delegate they are measured with height
    // 0. The view does not delete it; its parent does.
    void setDelegate(WorkorderCardDelegate* delegate) { m_delegate = delegate; }
    void setClicked(std::function<void(const QModelIndex&)> clicked) { m_clicked = std::move(clicked); }

    // The row's place in the viewport (its card and the space below it), or empty.
    QRect visualRect(const QModelIndex& index) const
    {
        const int row = index.row();
        // Row r reaches from m_tops[r] to m_tops[r + 1], so a row is known only when the entry
        // after it exists.
        if (!index.isValid() || row < 0 || std::size_t(row) + 1 >= m_tops.size()) {
            return {};
        }
        const int scroll = verticalScrollBar()->value();
        return {0, m_tops[std::size_t(row)] - scroll, viewport()->width(),
            m_tops[std::size_t(row) + 1] - m_tops[std::size_t(row)]};
    }

    QModelIndex indexAt(const QPoint& pos) const
    {
        const int y = pos.y() + verticalScrollBar()->value();
        if (m_tops.size() < 2 || y < 0 || y >= m_tops.back()) {
            return {};
        }
        // Finds the first top beyond y; the row before it contains y. With tops 0, 132 and 264, y
        // = 140 finds 264 at position 2 and gives row 1, and y = 132 also gives row 1. The space
        // below a card belongs to that card, and the horizontal position is not looked at.
        const auto next = std::upper_bound(m_tops.begin(), m_tops.end(), y);
        return m_model->index(int(next - m_tops.begin()) - 1);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QAbstractScrollArea::resizeEvent(event);
        // Only a new width can change the heights of the cards. A new height changes no more than
        // the range of the scroll bar.
        if (viewport()->width() != m_laidOutWidth) {
            relayout();
        } else {
            updateScrollBar();
        }
    }

    void scrollContentsBy(int, int) override { viewport()->update(); }

    void paintEvent(QPaintEvent* event) override
    {
        if (!m_delegate || m_tops.size() < 2) {
            return;
        }
        QPainter painter(viewport());
        const QRect area = event->rect();
        QStyleOptionViewItem option;
        option.initFrom(viewport());
        // Starts at the card that covers the top of the area to repaint and stops at the first one
        // below it, so only cards touching that area are drawn. If the area begins below the last
        // card, indexAt() is invalid and nothing is drawn.
        for (QModelIndex index = indexAt(QPoint(0, std::max(0, area.top()))); index.isValid();
             index = m_model->index(index.row() + 1)) {
            option.rect = visualRect(index);
            if (option.rect.top() > area.bottom()) {
                break;
            }
            m_delegate->paint(&painter, option, index);
            if (index.row() + 1 >= m_model->rowCount()) {
                break;
            }
        }
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        // A persistent index follows its row while pages are appended and becomes invalid when the
        // model is reset. A release after the list started again is therefore no click, even if a
        // card lies at the same place.
        m_pressed = event->button() == Qt::LeftButton ? QPersistentModelIndex(indexAt(event->position().toPoint()))
                                                      : QPersistentModelIndex();
        QAbstractScrollArea::mousePressEvent(event);
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        const QModelIndex index = indexAt(event->position().toPoint());
        const bool click = event->button() == Qt::LeftButton && index.isValid() && index == m_pressed;
        // Forgotten before the callback runs, so that nothing the callback starts meets a press
        // that is already dealt with.
        m_pressed = QPersistentModelIndex();
        if (click && m_clicked) {
            m_clicked(index);
        }
        QAbstractScrollArea::mouseReleaseEvent(event);
    }

    bool viewportEvent(QEvent* event) override
    {
        if (event->type() == QEvent::ToolTip && m_delegate) {
            auto* help = static_cast<QHelpEvent*>(event);
            const QModelIndex index = indexAt(help->pos());
            // The delete button is painted and has no tooltip of its own, so the position decides.
            // Elsewhere on a card a tooltip still showing is hidden.
            if (index.isValid() && m_delegate->deleteButtonAt(visualRect(index)).contains(help->pos())) {
                QToolTip::showText(help->globalPos(), AppL10n::current().woDelete(), viewport());
            } else {
                QToolTip::hideText();
            }
            return true;
        }
        return QAbstractScrollArea::viewportEvent(event);
    }

private:
    // Lays out every card anew (new width, new language, another list).
    void relayout()
    {
        // The single 0 is the top of the first card and the base appendRows() adds to. Cards
        // already laid out at this width keep their cached geometry, so only outdated ones cost a
        // new layout.
        m_tops.assign(1, 0);
        m_laidOutWidth = viewport()->width();
        if (m_model->rowCount() > 0) {
            appendRows(0, m_model->rowCount() - 1);
        } else {
            updateScrollBar();
            viewport()->update();
        }
    }

    void appendRows(int first, int last)
    {
        // Rows can be appended only when the first new one follows the last one measured.
        // relayout() leaves exactly one entry and passes row 0, which meets this condition, so the
        // two methods do not call each other endlessly.
        if (m_tops.empty() || std::size_t(first) + 1 != m_tops.size()) {
            relayout(); // not at the end: take the list anew
            return;
        }
        QStyleOptionViewItem option;
        for (int row = first; row <= last; ++row) {
            const int height = m_delegate ? m_delegate->sizeHint(option, m_model->index(row)).height() : 0;
            m_tops.push_back(m_tops.back() + height);
        }
        updateScrollBar();
        // Cards added below the visible ones change nothing on screen but the scroll bar.
        if (m_tops[std::size_t(first)] < verticalScrollBar()->value() + viewport()->height()) {
            viewport()->update();
        }
    }

    void updateScrollBar()
    {
        const int total = m_tops.empty() ? 0 : m_tops.back();
        QScrollBar* bar = verticalScrollBar();
        bar->setPageStep(viewport()->height());
        // Scrolling ends when the last row reaches the bottom: 1320 of content in a viewport 600
        // high gives 0 to 720. Content that fits gives 0 to 0.
        bar->setRange(0, std::max(0, total - viewport()->height()));
    }

    WorkorderCardModel* m_model;
    WorkorderCardDelegate* m_delegate = nullptr;
    std::function<void(const QModelIndex&)> m_clicked;
    // Holds one entry more than there are measured rows: it starts with 0, never decreases, and
    // ends with the height of the whole content. The binary search in indexAt() depends on that
    // order.
    std::vector<int> m_tops {0};
    int m_laidOutWidth = -1;
    QPersistentModelIndex m_pressed;
};

// ---------------------------------------------------------------------------------------
// Page

WorkorderListPage::WorkorderListPage(WorkorderEnvPtr env, QWidget* parent)
    : QWidget(parent)
    , m_env(std::move(env))
    , m_controller(m_env->context)
    , m_searchTimer(new QTimer(this))
    , m_search(new QLineEdit())
    , m_statusMenu(new QToolButton())
    , m_typeMenu(new QToolButton())
    , m_add(new QToolButton())
    , m_cards(new WorkorderCardModel(this))
    , m_view(new WorkorderCardView(m_cards))
    , m_indicator(new QLabel())
    , m_footer(new QLabel())
    , m_listColumn(new QVBoxLayout())
{
    const pageparts::Scaffold s = pageparts::makeScaffold(this, true);
    m_add->setObjectName(QStringLiteral("addButton"));
    m_add->setAutoRaise(true);
    s.bar->addAction(m_add);
    connect(m_add, &QToolButton::clicked, this, &WorkorderListPage::openCreatePage);
    // Renders first and then passes the signal on, so whoever waits for pageLoaded() finds the new
    // cards in place. refreshWorkorders() ends its wait on this signal.
    connect(&m_controller, &WorkorderListController::pageLoaded, this, [this] {
        render();
        emit pageLoaded();
    });
    // render() reads canDelete() anew, so the delete buttons can appear or go once the user is
    // known, without another fetch of the list.
    connect(&m_controller, &WorkorderListController::userLoaded, this, [this] { render(); });

    auto* column = new QWidget();
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(12, 12, 12, 0);
    layout->setSpacing(10);
    m_search->setParent(column);
    m_search->setObjectName(QStringLiteral("searchField"));
    m_search->setClearButtonEnabled(true);
    layout->addWidget(m_search);
    auto* filters = new QHBoxLayout();
    filters->setSpacing(12);
    for (QToolButton* menu : {m_statusMenu, m_typeMenu}) {
        menu->setParent(column);
        menu->setPopupMode(QToolButton::InstantPopup);
        menu->setToolButtonStyle(Qt::ToolButtonTextOnly);
        menu->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        menu->setMenu(new QMenu(menu));
        // The style's own arrow is hidden because rebuildMenus() writes one into the caption.
        menu->setStyleSheet(QStringLiteral("QToolButton::menu-indicator{image:none;}"));
        filters->addWidget(menu, 1);
    }
    m_statusMenu->setObjectName(QStringLiteral("statusMenu"));
    m_typeMenu->setObjectName(QStringLiteral("typeMenu"));
    layout->addLayout(filters);
    m_listColumn->setContentsMargins(0, 0, 0, 0);
    m_listColumn->setSpacing(0);
    // The order in this column matters: indicator at 0, cards at 1, then the stretch and the
    // footer. render() inserts the state widget at 2 and finds the stretch as the last item but
    // one, so a widget added here has to respect both.
    m_listColumn->addWidget(m_indicator);
    m_view->setObjectName(QStringLiteral("workorderList"));
    m_delegate = new WorkorderCardDelegate(m_cards, m_view);
    m_view->setDelegate(m_delegate);
    m_view->setClicked([this](const QModelIndex& index) { onCardClicked(index); });
    // The filter sees the release before the view handles it, so m_releasePos is up to date when
    // the view calls onCardClicked().
    m_view->viewport()->installEventFilter(this);
    m_listColumn->addWidget(m_view, 1);
    m_listColumn->addStretch(0); // takes the room while there are no cards
    m_listColumn->addWidget(m_footer);
    layout->addLayout(m_listColumn, 1);
    s.body->addWidget(kit::centredColumn(column, 900, 0, QSizePolicy::Expanding), 1);

    m_searchTimer->setSingleShot(true);
    m_searchTimer->setInterval(WorkorderListModel::kSearchDebounceMs);
    connect(m_search, &QLineEdit::textChanged, this, &WorkorderListPage::onSearchChanged);
    connect(m_searchTimer, &QTimer::timeout, this, [this] {
        if (m_controller.list().applySearch(m_search->text())) {
            reload();
        }
    });
    // Has to exist before the localizer is bound below, because retranslate() ends in render(),
    // which uses m_paging.
    m_paging = new KitPullPaging(m_view, m_indicator, m_footer, this);
    connect(m_paging, &KitPullPaging::loadMoreRequested, this, &WorkorderListPage::loadMore);
    connect(m_paging, &KitPullPaging::refreshRequested, this, [this] {
        m_calls.run([&] { runInBackground(refreshWorkorders(), QStringLiteral("WorkorderListPage refresh")); });
    });

    // The first page is asked for at once (the list's own end check comes later).
    const WorkorderListModel::Request first = m_controller.list().reload();
    AppLocalizer::bind(this, [this, bar = s.bar] {
        bar->setTitle(AppL10n::current().workOrders());
        retranslate();
    });
    KitResources::followStyle(
        this, [this] { m_add->setIcon(kitSvgIcon(workorderui::icons::add, KitResources::style().text, 22)); });

    m_calls.run([&] { runInBackground(m_controller.loadCurrentUser(), QStringLiteral("WorkorderListPage user")); });
    startFetch(first);
}

WorkorderListPage::~WorkorderListPage() = default;

QStringList WorkorderListPage::shownIds() const
{
    QStringList ids;
    for (int i = 0; i < m_cards->rowCount(); ++i) {
        ids << m_cards->row(i).view.workorder.id;
    }
    return ids;
}

// Returns null when the id is not loaded. The pointer leads into the model's rows, so it must not
// be kept past the next change of the list.
const WorkorderView* WorkorderListPage::viewOf(const QString& id) const
{
    const int row = m_cards->rowOf(id);
    return row < 0 ? nullptr : &m_cards->row(row).view;
}

QWidget* WorkorderListPage::listViewport() const
{
    return m_view->viewport();
}

QRect WorkorderListPage::cardRect(const QString& id) const
{
    const int row = m_cards->rowOf(id);
    if (row < 0) {
        return {};
    }
    // Takes the spacing off the row, leaving the card as painted. The rectangle is in viewport
    // coordinates and may lie outside the visible part when the list is scrolled.
    return m_view->visualRect(m_cards->index(row)).adjusted(0, 0, 0, -kCardSpacing);
}

QRect WorkorderListPage::deleteButtonRect(const QString& id) const
{
    return m_delegate->deleteButtonAt(cardRect(id));
}

// Gives the texts in the order they are painted: the status, the type if there is one, then the
// meta texts. Title and description are not included.
QStringList WorkorderListPage::cardTexts(const QString& id) const
{
    const int row = m_cards->rowOf(id);
    if (row < 0) {
        return {};
    }
    const CardTexts& texts = m_cards->row(row).texts;
    QStringList shown {texts.status};
    if (!texts.type.isEmpty()) {
        shown << texts.type;
    }
    return shown + texts.meta;
}

QString WorkorderListPage::indicatorText() const
{
    return m_paging->indicatorText();
}

// The view reports only which card was tapped. Whether the tap meant delete or open is decided
// here, by testing the release point against the same rectangle the delegate paints the icon in.
void WorkorderListPage::onCardClicked(const QModelIndex& index)
{
    // A pull is no tap on a card.
    if (m_paging->pulledSincePress() || !index.isValid()) {
        return;
    }
    const WorkorderView& view = m_cards->row(index.row()).view;
    if (m_delegate->deleteButtonAt(m_view->visualRect(index)).contains(m_releasePos)) {
        deleteWorkorder(view);
    } else {
        openDetail(view.workorder);
    }
}

void WorkorderListPage::finishLoadMore(bool hasMore)
{
    m_paging->finishLoadMore(hasMore);
}

void WorkorderListPage::finishRefresh()
{
    m_paging->finishRefresh();
}

bool WorkorderListPage::eventFilter(QObject* watched, QEvent* event)
{
    // Where a tap ends tells a card's delete button from the card.
    if (watched == m_view->viewport() && event->type() == QEvent::MouseButtonRelease) {
        m_releasePos = static_cast<QMouseEvent*>(event)->position().toPoint();
    }
    // Only notes the position; the event itself goes on, or the view would never see the release
    // and no card could be tapped.
    return QWidget::eventFilter(watched, event);
}

void WorkorderListPage::retranslate()
{
    const AppL10n& t = AppL10n::current();
    m_search->setPlaceholderText(t.woSearchPlaceholder());
    m_add->setToolTip(t.createWorkOrder());
    rebuildMenus();
    m_cards->retranslate();
    render();
}

void WorkorderListPage::rebuildMenus()
{
    const AppL10n& t = AppL10n::current();
    // Fills one menu from its raw values. The label function is called at once and only makes the
    // text shown, while the raw value is kept in the action and handed to the list when chosen.
    auto fill
        = [this](QToolButton* button, const QStringList& values, const QString& marked,
              const std::function<QString(const QString&)>& label, void (WorkorderListPage::*choose)(const QString&)) {
              QMenu* menu = button->menu();
              menu->clear();
              auto* group = new QActionGroup(menu);
              for (const QString& value : values) {
                  QAction* action = menu->addAction(label(value));
                  action->setCheckable(true);
                  action->setChecked(value == marked);
                  action->setData(value);
                  group->addAction(action);
                  // The choice leads back to rebuildMenus(), which clears this menu. Run directly,
                  // it would delete the action while that is still sending its signal. The value
                  // and the method are captured by value because the timer fires after this
                  // function has returned.
                  connect(action, &QAction::triggered, this, [this, value, choose] {
                      // After the menu has closed.
                      QTimer::singleShot(0, this, [this, value, choose] { (this->*choose)(value); });
                  });
              }
          };
    fill(
        m_statusMenu, WorkorderListModel::statusOptions(), m_controller.list().markedStatus(),
        [&t](const QString& v) { return WorkorderListModel::statusOptionLabel(t, v); },
        &WorkorderListPage::chooseStatus);
    fill(
        m_typeMenu, WorkorderListModel::typeOptions(), m_controller.list().markedType(),
        [&t](const QString& v) { return WorkorderListModel::typeOptionLabel(t, v); }, &WorkorderListPage::chooseType);
    m_statusMenu->setText(m_controller.list().statusCaption(t) + QStringLiteral("  ▾"));
    m_typeMenu->setText(m_controller.list().typeCaption(t) + QStringLiteral("  ▾"));
}

void WorkorderListPage::chooseStatus(const QString& value)
{
    // Nothing is fetched when the list returns false. Otherwise the menus are filled again, so
    // that the mark and the caption follow the choice before the reload.
    if (m_controller.list().chooseStatus(value)) {
        rebuildMenus();
        reload();
    }
}

void WorkorderListPage::chooseType(const QString& value)
{
    if (m_controller.list().chooseType(value)) {
        rebuildMenus();
        reload();
    }
}

void WorkorderListPage::onSearchChanged()
{
    // Starting a running timer begins its interval anew, so fast typing leads to one search after
    // the last key instead of one per key.
    m_searchTimer->start();
}

void WorkorderListPage::reload()
{
    startFetch(m_controller.list().reload());
}

void WorkorderListPage::retry()
{
    // There may be nothing to retry; then no request comes back and the page stays as it is.
    if (const auto request = m_controller.list().retry()) {
        startFetch(*request);
    }
}

void WorkorderListPage::loadMore()
{
    if (const auto request = m_controller.list().next()) {
        startFetch(*request);
    } else {
        // No fetch starts here, so no later render would end the pull. The paging is told at once,
        // and after an error it hears that there is no more, which leaves going on to the retry
        // button.
        finishLoadMore(m_controller.list().hasNext() && !m_controller.list().error());
    }
}

void WorkorderListPage::startFetch(WorkorderListModel::Request request)
{
    // Renders before the request goes out, so the state below the cards changes at once and an old
    // error with its button disappears. The call below captures by reference and so relies on
    // run() invoking it before returning.
    render();
    m_calls.run([&] {
        runInBackground(m_controller.fetchPage(std::move(request)), QStringLiteral("WorkorderListPage fetch"));
    });
}

QCoro::Task<> WorkorderListPage::refreshWorkorders()
{
    QPointer<WorkorderListPage> self(this);
    reload();
    // Done when the list has loaded, or after 10 s at the latest.
    std::unique_ptr<OnceSignal, LaterDeleter> done(new OnceSignal());
    // Whichever comes first ends the wait. Any page that loads counts, not just the one asked for
    // here. The signal object is the context of both the connection and the timer, so neither
    // reaches it once it is gone.
    connect(this, &WorkorderListPage::pageLoaded, done.get(), [once = done.get()] { once->fire(); });
    QTimer::singleShot(kPullRefreshLimitMs, done.get(), [once = done.get()] { once->fire(); });
    QCoro::Task<int> waiting = done->wait();
    co_await std::move(waiting);
    if (self) {
        finishRefresh();
    }
}

void WorkorderListPage::openDetail(const Workorder& workorder)
{
    m_calls.run([&] { runInBackground(runOpenDetail(workorder), QStringLiteral("WorkorderListPage detail")); });
}

// Takes its own copy of the work order. The caller's reference leads into the model's rows, which
// may be replaced while the detail page is open.
QCoro::Task<> WorkorderListPage::runOpenDetail(Workorder workorder)
{
    QPointer<WorkorderListPage> self(this);
    QCoro::Task<> closing = workorders::pushAndWait(m_env, new WorkorderDetailPage(m_env, workorder));
    co_await std::move(closing);
    if (self) {
        reload(); // whatever the page did
    }
}

void WorkorderListPage::openCreatePage()
{
    m_calls.run([&] { runInBackground(runOpenCreate(), QStringLiteral("WorkorderListPage create")); });
}

QCoro::Task<> WorkorderListPage::runOpenCreate()
{
    QPointer<WorkorderListPage> self(this);
    // Shared between this coroutine and the editor's callback, so the flag lives as long as either
    // needs it. It is read only after the page has closed, and closing without saving causes no
    // reload.
    auto saved = std::make_shared<bool>(false);
    QWidget* page = workorders::makeEditorPage(*m_env, std::nullopt, std::nullopt, [saved] { *saved = true; });
    QCoro::Task<> closing = workorders::pushAndWait(m_env, page);
    co_await std::move(closing);
    if (self && *saved) {
        reload();
    }
}

void WorkorderListPage::deleteWorkorder(const WorkorderView& view)
{
    // Allows one deletion at a time, from the question until the answer to the call. While the
    // page exists, each way out of runDelete() clears the flag; a new exit there has to do so too,
    // or deleting stays blocked.
    if (m_deleting) {
        return;
    }
    m_deleting = true;
    m_calls.run([&] { runInBackground(runDelete(view), QStringLiteral("WorkorderListPage delete")); });
}

// Works on a copy of the view, since the list can load anew while the question is open and the
// title and id are needed until the end.
QCoro::Task<> WorkorderListPage::runDelete(WorkorderView view)
{
    QPointer<WorkorderListPage> self(this);
    const AppL10n& t = AppL10n::current();
    QCoro::Task<bool> asking = kitConfirm(this, t.woDeleteTitle(),
        t.woDeleteText(QLatin1Char('"') + view.workorder.title + QLatin1Char('"')), t.woDelete(), true);
    const bool yes = co_await std::move(asking);
    // After each wait the page may be gone, so members, including m_deleting, may be touched only
    // after this check.
    if (!self) {
        co_return;
    }
    if (!yes) {
        m_deleting = false;
        co_return;
    }
    QCoro::Task<bool> deleting = m_controller.deleteWorkorder(view.workorder.id);
    const bool ok = co_await std::move(deleting);
    if (!self) {
        co_return;
    }
    m_deleting = false;
    if (ok) {
        // The language is asked for again instead of using the reference from before the waits, as
        // it may have changed in between.
        KitToast::show(this, AppL10n::current().woDeletedSuccessfully(), KitToast::Kind::success);
        reload();
    } else {
        KitToast::show(this, AppL10n::current().failedLower(), KitToast::Kind::failure);
    }
}

// Brings the page in line with the list's state and may be called at any time: after a load,
// before a fetch, on a new language or when the user is known. The cards are synced incrementally,
// while the state widget is built anew each time.
void WorkorderListPage::render()
{
    m_cards->sync(m_controller.list().items(), m_controller.list().generation());
    m_cards->setDeleteShown(m_controller.list().canDelete());

    // The state below the cards.
    if (m_state) {
        m_state->hide();
        // The old state may be the very button whose click led here through retry(), so it cannot
        // be deleted on the spot. It is hidden at once so that it does not show beside the new one
        // until the event loop removes it.
        m_state->deleteLater();
        m_state = nullptr;
    }
    m_stateText.clear();
    const AppL10n& t = AppL10n::current();
    const KitStyle& s = KitResources::style();
    QWidget* state = nullptr;
    // Asked before error(), so that a failed first page gets its explanation with a retry button,
    // not just the button for loading more. Both errors also come before the loading and empty
    // states.
    if (m_controller.list().firstPageFailed()) {
        state = new QWidget();
        auto* col = new QVBoxLayout(state);
        m_stateText = t.woLoadFailed();
        auto* text = workorderui::textLabel(m_stateText, 14, false, s.secondaryText, state);
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignCenter);
        col->addWidget(text);
        auto* again = new KitButton(KitButton::Kind::light, t.retry(), state);
        again->setObjectName(QStringLiteral("retryButton"));
        connect(again, &QPushButton::clicked, this, &WorkorderListPage::retry);
        col->addWidget(again, 0, Qt::AlignHCenter);
    } else if (m_controller.list().error()) {
        m_stateText = t.woLoadMoreFailed();
        auto* again = new KitButton(KitButton::Kind::light, m_stateText);
        again->setObjectName(QStringLiteral("retryButton"));
        connect(again, &QPushButton::clicked, this, &WorkorderListPage::retry);
        state = again;
    } else if (m_controller.list().loading()) {
        m_stateText = t.loading();
        auto* label = workorderui::textLabel(m_stateText, 14, false, s.secondaryText, nullptr);
        label->setAlignment(Qt::AlignCenter);
        state = label;
    } else if (m_controller.list().showsEmpty()) {
        m_stateText = t.woNoWorkOrders();
        state = new QWidget();
        auto* row = new QHBoxLayout(state);
        row->addStretch();
        auto* icon = new QLabel(state);
        icon->setPixmap(kitIconPixmap(KitIcon::info, s.secondaryText, 20, devicePixelRatioF()));
        row->addWidget(icon);
        row->addWidget(workorderui::textLabel(m_stateText, 14, false, s.secondaryText, state));
        row->addStretch();
    }
    if (state) {
        state->setObjectName(QStringLiteral("listState"));
        m_listColumn->insertWidget(2, state); // below the cards
        m_state = state;
    }
    // Without cards the state stands at the top.
    const bool empty = m_cards->rowCount() == 0;
    m_view->setVisible(!empty);
    m_listColumn->setStretch(m_listColumn->indexOf(m_view), empty ? 0 : 1);
    // The stretch is counted from the end because the items before it vary: there may be a new
    // state, and an old one waiting for deletion still sits in the layout. Exactly one of the card
    // view and the stretch takes the spare height.
    m_listColumn->setStretch(m_listColumn->count() - 2, empty ? 1 : 0);
    // After an error the paging is told that there is no more, so reaching the end of the list
    // does not ask again by itself. The retry button is the way on.
    m_paging->setHasMore(m_controller.list().hasNext() && !m_controller.list().error());
    // startFetch() also renders, with the fetch still ahead. Ending the pull then would be too
    // early, so it ends only in a render where nothing is loading.
    if (!m_controller.list().loading()) {
        finishLoadMore(m_controller.list().hasNext() && !m_controller.list().error());
    }
}
