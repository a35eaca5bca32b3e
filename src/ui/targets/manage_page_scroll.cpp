/*
 * Builds the scrolling frame of a manager page, its operation row and a button that floats at the
 * top right. The operation row takes two steps: rebuildOperationRow() hands out an empty row, and
 * finish() puts it into its scroll area once the caller has added the buttons.
 */
#include "ui/targets/manage_page_scroll.h"
#include "kit/kit_scroll.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

ManagePageColumn managePageColumn(QWidget* page)
{
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* scroll = kitScrollArea(nullptr, page);
    scroll->setObjectName(QStringLiteral("pageScroll"));
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("pageContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Comes after the layout is set, as QScrollArea requires, and gives the scroll area ownership
    // of `content`.
    scroll->setWidget(content);
    outer->addWidget(scroll);
    return {scroll, column};
}

namespace {

// Belongs to the button and goes with it, so m_button is valid as long as the filter runs. The
// button needs its parent before this is built.
class TopRightPin : public QObject {
public:
    TopRightPin(QWidget* button, int right, std::function<int()> top)
        : QObject(button)
        , m_button(button)
        , m_right(right)
        , m_top(std::move(top))
    {
        button->parentWidget()->installEventFilter(this);
        // Places the button at once, as no resize may follow.
        place();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize && watched == m_button->parentWidget()) {
            place();
        }
        // The event goes on, so the parent still handles its own resize.
        return false;
    }

private:
    void place()
    {
        const QWidget* parent = m_button->parentWidget();
        // In a parent 400 wide, a button of 80 with `right` 12 lands at x = 308. `m_top` is asked
        // each time, so the height may change.
        m_button->move(parent->width() - m_button->width() - m_right, m_top());
        m_button->raise();
    }

    QWidget* m_button;
    int m_right;
    std::function<int()> m_top;
};

} // namespace

void pinToTopRight(QWidget* button, int right, std::function<int()> top)
{
    new TopRightPin(button, right, std::move(top));
}

OperationRow rebuildOperationRow(QWidget* operations)
{
    // A widget holds one layout, so the old one must go before the new one is set. Only direct
    // children are deleted, since each takes its own children along.
    delete operations->layout();
    qDeleteAll(operations->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
    auto* outer = new QHBoxLayout(operations);
    outer->setContentsMargins(12, 6, 12, 6);
    outer->setSpacing(8);
    auto* group = kitScrollArea(nullptr, operations, {.vertical = Qt::ScrollBarAlwaysOff});
    group->setObjectName(QStringLiteral("operationGroup"));
    auto* body = new QWidget;
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->setAlignment(Qt::AlignTop);
    return {outer, group, body, row};
}

// Call once, after the buttons are in `row`: the height is taken from the body's size hint at this
// moment. Room for the horizontal bar is added so that it does not cover the buttons: 32 plus a
// bar of 14 gives 46.
void OperationRow::finish() const
{
    group->setWidget(body);
    group->setFixedHeight(body->sizeHint().height() + group->horizontalScrollBar()->sizeHint().height());
    outer->addWidget(group, 1);
}
