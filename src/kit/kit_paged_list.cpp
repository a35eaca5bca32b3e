/*
 * Turns mouse, wheel and scroll bar activity into requests for a refresh or a further page.
 * `KitPullPaging` feeds the input to `PullRefreshModel`, which decides, then updates the labels
 * and emits the request; `KitPagedList` wraps both around a column of item widgets. The receiver
 * must answer `refreshRequested` with `finishRefresh`, and `loadMoreRequested` with
 * `finishLoadMore`: until then the model refuses further requests of the same kind.
 */
#include "kit/kit_paged_list.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

// Ignored from the start of a refresh until it has settled. Otherwise the state follows the
// distance both ways: 63 is pulling, 64 is armed, and going back to 0 or above the start returns
// to idle.
void PullRefreshModel::pull(int distance)
{
    if (m_state == State::refreshing || m_state == State::complete) {
        return;
    }
    m_distance = qMax(0, distance);
    if (m_distance == 0) {
        m_state = State::idle;
    } else {
        m_state = m_distance >= kThreshold ? State::armed : State::pulling;
    }
}

// The distance is cleared in every case, but a running or just completed refresh keeps its state.
bool PullRefreshModel::release()
{
    const bool start = m_state == State::armed;
    m_distance = 0;
    if (start) {
        m_state = State::refreshing;
    } else if (m_state == State::pulling) {
        m_state = State::idle;
    }
    return start;
}

// Unlike a pull, this also starts from `complete`. The settling timer of the earlier refresh then
// finds `refreshing` and leaves it alone.
bool PullRefreshModel::startRefresh()
{
    if (m_state == State::refreshing) {
        return false;
    }
    m_state = State::refreshing;
    m_distance = 0;
    return true;
}

void PullRefreshModel::finishRefresh()
{
    if (m_state == State::refreshing) {
        m_state = State::complete;
    }
}

void PullRefreshModel::settle()
{
    if (m_state == State::complete) {
        m_state = State::idle;
    }
}

// The end counts as near at 48 px or less. Marking the load here makes the many scroll events near
// the end yield one request. `m_hasMore` starts false, so no page is asked for until the owner
// says there is one.
bool PullRefreshModel::reachEnd(int remainingPixels)
{
    if (remainingPixels > 48 || !m_hasMore || m_loadingMore || m_state == State::refreshing) {
        return false;
    }
    m_loadingMore = true;
    return true;
}

void PullRefreshModel::finishLoadMore(bool hasMore)
{
    m_loadingMore = false;
    m_hasMore = hasMore;
}

QString PullRefreshModel::text(const KitTexts& t) const
{
    switch (m_state) {
    case State::idle:
        return {};
    case State::pulling:
        return t.pullToRefresh;
    case State::armed:
        return t.releaseToRefresh;
    case State::refreshing:
        return t.refreshing;
    case State::complete:
        break;
    }
    return t.refreshComplete;
}

KitPullPaging::KitPullPaging(QAbstractScrollArea* area, QLabel* indicator, QLabel* footer, QObject* parent)
    : QObject(parent)
    , m_viewport(area->viewport())
    , m_bar(area->verticalScrollBar())
    , m_indicator(indicator)
    , m_footer(footer)
{
    m_indicator->setAlignment(Qt::AlignCenter);
    m_indicator->hide();
    m_footer->setAlignment(Qt::AlignCenter);
    m_footer->hide();
    m_viewport->installEventFilter(this);
    connect(m_bar, &QScrollBar::valueChanged, this, &KitPullPaging::checkEnd);
    // Added items or a resize change the range without necessarily moving the value, so both
    // signals are needed.
    connect(m_bar, &QScrollBar::rangeChanged, this, &KitPullPaging::checkEnd);
    // Runs once right away, which also brings the labels in line with the model's first state.
    KitResources::follow(this, [this] {
        if (!m_indicator || !m_footer) {
            return;
        }
        QPalette pal = m_indicator->palette();
        pal.setColor(QPalette::WindowText, KitResources::style().secondaryText);
        m_indicator->setPalette(pal);
        m_footer->setPalette(pal);
        updateIndicator();
    });
}

void KitPullPaging::refresh()
{
    if (m_model.startRefresh()) {
        updateIndicator();
        emit refreshRequested();
    }
}

void KitPullPaging::finishRefresh()
{
    m_model.finishRefresh();
    updateIndicator();
    // The timer is bound to this object, so it does not fire after deletion.
    QTimer::singleShot(kSettleMs, this, [this] {
        m_model.settle();
        updateIndicator();
    });
}

// Makes no check of the end itself; the next request comes from a later scroll, range change or
// call to `checkEnd`.
void KitPullPaging::finishLoadMore(bool hasMore)
{
    m_model.finishLoadMore(hasMore);
    updateIndicator();
}

void KitPullPaging::setHasMore(bool hasMore)
{
    m_model.setHasMore(hasMore);
    checkEnd();
}

QString KitPullPaging::indicatorText() const
{
    // `isHidden` is about the label's own hiding, so the text can be read even before the window
    // is shown.
    return !m_indicator || m_indicator->isHidden() ? QString() : m_indicator->text();
}

void KitPullPaging::updateIndicator()
{
    if (!m_indicator || !m_footer) {
        return;
    }
    const QString text = m_model.text(KitResources::texts());
    m_indicator->setText(text);
    m_indicator->setVisible(!text.isEmpty());
    // The height follows the pull between 28 and 64: a distance of 10 gives 28, 50 gives 50 and
    // 200 gives 64. During a refresh the distance is 0, which gives 28.
    m_indicator->setFixedHeight(text.isEmpty() ? 0 : qBound(28, m_model.distance(), 64));
    m_footer->setText(KitResources::texts().loading);
    m_footer->setVisible(m_model.loadingMore());
}

void KitPullPaging::checkEnd()
{
    if (!m_bar) {
        return;
    }
    // Content that fits the view has maximum and value both 0, so it counts as being at the end.
    if (m_model.reachEnd(m_bar->maximum() - m_bar->value())) {
        updateIndicator();
        emit loadMoreRequested();
    }
}

bool KitPullPaging::eventFilter(QObject* watched, QEvent* event)
{
    // Events come on while the area is being deleted: nothing here calls into it.
    if (watched != m_viewport || !m_bar) {
        return false;
    }
    const auto atTop = [this] { return m_bar->value() == 0; };
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        m_pulled = false;
        // -1 marks a press away from the top; moves and the release are then ignored here, even if
        // the drag reaches the top.
        m_pressY = atTop() ? static_cast<QMouseEvent*>(event)->position().toPoint().y() : -1;
        break;
    case QEvent::MouseMove:
        if (m_pressY >= 0) {
            const int distance = static_cast<QMouseEvent*>(event)->position().toPoint().y() - m_pressY;
            // Stays set until the next press, even if the pointer moves back. 8 px down is still a
            // tap, 9 px is a pull.
            m_pulled = m_pulled || distance > kTapSlop;
            m_model.pull(distance);
            updateIndicator();
        }
        break;
    case QEvent::MouseButtonRelease:
        if (m_pressY >= 0) {
            m_pressY = -1;
            const bool start = m_model.release();
            updateIndicator();
            if (start) {
                emit refreshRequested();
            }
        }
        break;
    // A wheel has no release, so reaching the threshold releases at once. A usual notch of 120
    // adds 30, giving 30, 60, 90: the third notch starts the refresh. Returning true keeps the
    // event from the scroll area.
    case QEvent::Wheel: {
        const int dy = static_cast<QWheelEvent*>(event)->angleDelta().y();
        if (atTop() && dy > 0) {
            m_wheelPull += dy / 4;
            m_model.pull(m_wheelPull);
            updateIndicator();
            if (m_model.state() == PullRefreshModel::State::armed) {
                m_wheelPull = 0;
                m_model.release();
                updateIndicator();
                emit refreshRequested();
            }
            return true;
        }
        m_wheelPull = 0;
        break;
    }
    default:
        break;
    }
    return false;
}

KitPagedList::KitPagedList(QWidget* parent)
    : QWidget(parent)
    , m_scroll(new QScrollArea(this))
    , m_items(new QWidget())
    , m_itemLayout(new QVBoxLayout(m_items))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* indicator = new QLabel(this);
    auto* footer = new QLabel(this);
    column->addWidget(indicator);
    m_itemLayout->setContentsMargins(0, 0, 0, 0);
    m_itemLayout->setSpacing(8);
    // This stretch stays the last layout item and keeps a short list at the top. Inserting,
    // counting and clearing all rely on it.
    m_itemLayout->addStretch();
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidget(m_items);
    column->addWidget(m_scroll, 1);
    column->addWidget(footer);
    m_paging = new KitPullPaging(m_scroll, indicator, footer, this);
    connect(m_paging, &KitPullPaging::refreshRequested, this, &KitPagedList::refreshRequested);
    connect(m_paging, &KitPullPaging::loadMoreRequested, this, &KitPagedList::loadMoreRequested);
}

void KitPagedList::appendItem(QWidget* item)
{
    m_itemLayout->insertWidget(m_itemLayout->count() - 1, item);
}

void KitPagedList::clearItems()
{
    // Stops at the stretch. The layout items go at once, so `itemCount` is 0 on return, while the
    // widgets are deleted later, which lets an item's own signal handler clear the list.
    while (m_itemLayout->count() > 1) {
        QLayoutItem* item = m_itemLayout->takeAt(0);
        if (item->widget()) {
            item->widget()->deleteLater();
        }
        delete item;
    }
}

int KitPagedList::itemCount() const
{
    return m_itemLayout->count() - 1;
}

QWidget* KitPagedList::itemAt(int index) const
{
    QLayoutItem* item = m_itemLayout->itemAt(index);
    // The index just past the last item finds the stretch, whose widget is null, so it gives null
    // like one out of range.
    return item ? item->widget() : nullptr;
}

void KitPagedList::refresh()
{
    m_paging->refresh();
}

void KitPagedList::finishRefresh()
{
    m_paging->finishRefresh();
}

void KitPagedList::finishLoadMore(bool hasMore)
{
    m_paging->finishLoadMore(hasMore);
}

void KitPagedList::setHasMore(bool hasMore)
{
    m_paging->setHasMore(hasMore);
}

const PullRefreshModel& KitPagedList::model() const
{
    return m_paging->model();
}

QString KitPagedList::indicatorText() const
{
    return m_paging->indicatorText();
}
