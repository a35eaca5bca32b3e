#pragma once

#include "kit/kit_resources.h"

#include <QWidget>

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QScrollBar>

class QAbstractScrollArea;
class QLabel;
class QScrollArea;
class QVBoxLayout;

// The pull-to-refresh and paging rules of a list: pulling past the threshold arms a
// refresh, releasing there starts it, releasing earlier springs back. More items are
// asked for when the end is near, there are more, and nothing is loading.
class PullRefreshModel {
public:
    enum class State { idle, pulling, armed, refreshing, complete };

    static constexpr int kThreshold = 64;

    State state() const { return m_state; }
    int distance() const { return m_distance; }

    // The user pulls the list down by `distance` while it is at its top.
    void pull(int distance);
    // Returns true when the release starts a refresh.
    bool release();
    // A refresh started by code (a key, a button): true when it started.
    bool startRefresh();
    void finishRefresh(); // refreshing -> complete
    void settle(); // complete -> idle

    bool hasMore() const { return m_hasMore; }
    bool loadingMore() const { return m_loadingMore; }
    void setHasMore(bool hasMore) { m_hasMore = hasMore; }
    // Returns true (and marks loading) when the next page should be asked for.
    bool reachEnd(int remainingPixels);
    void finishLoadMore(bool hasMore);

    // The indicator text of the state ("" at rest).
    QString text(const KitTexts& texts) const;

private:
    State m_state = State::idle;
    int m_distance = 0;
    bool m_hasMore = false;
    bool m_loadingMore = false;
};

// Pull-to-refresh and paging on any scroll area: pressing and dragging (or wheeling up)
// at the top pulls, the `indicator` over the area shows the state, and the `footer`
// under it shows "loading" while a further page is asked for. The labels and the area
// stay the caller's; they must outlive the driver (make them its parent's children), and
// the area keeps the viewport and scroll bar it has when the driver is made.
class KitPullPaging : public QObject {
    Q_OBJECT
public:
    KitPullPaging(QAbstractScrollArea* area, QLabel* indicator, QLabel* footer, QObject* parent);

    void refresh(); // starts a refresh as if pulled
    void finishRefresh(); // shows "complete" for a moment, then settles
    void finishLoadMore(bool hasMore);
    void setHasMore(bool hasMore); // and asks for more when the end is in view
    // Asks for the next page when the end is near (after the content or its size changed).
    void checkEnd();
    const PullRefreshModel& model() const { return m_model; }
    QString indicatorText() const;
    // Whether the pointer moved down past a tap's slop since the last press: such a
    // release is a pull, no tap on an item.
    bool pulledSincePress() const { return m_pulled; }

    static constexpr int kSettleMs = 600;
    static constexpr int kTapSlop = 8;

signals:
    void refreshRequested();
    void loadMoreRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateIndicator();

    // The area's viewport and scroll bar as they are when the driver is made.
    QPointer<QWidget> m_viewport;
    QPointer<QScrollBar> m_bar;
    QPointer<QLabel> m_indicator;
    QPointer<QLabel> m_footer;
    PullRefreshModel m_model;
    int m_pressY = -1;
    int m_wheelPull = 0;
    bool m_pulled = false;
};

// A scrolling list of item widgets with pull-to-refresh above and paging below.
class KitPagedList : public QWidget {
    Q_OBJECT
public:
    explicit KitPagedList(QWidget* parent = nullptr);

    void appendItem(QWidget* item);
    void clearItems();
    int itemCount() const;
    QWidget* itemAt(int index) const;

    void refresh(); // starts a refresh as if pulled
    void finishRefresh();
    void finishLoadMore(bool hasMore);
    void setHasMore(bool hasMore);
    const PullRefreshModel& model() const;
    QString indicatorText() const;

signals:
    void refreshRequested();
    void loadMoreRequested();

private:
    QScrollArea* m_scroll;
    QWidget* m_items;
    QVBoxLayout* m_itemLayout;
    KitPullPaging* m_paging;
};
