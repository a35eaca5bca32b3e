#pragma once

#include "core/async/call_scope.h"
#include "kit/kit_paged_list.h"
#include "ui/workorders/logic/workorder_list_controller.h"
#include "ui/workorders/logic/workorder_list_model.h"
#include "ui/workorders/workorder_env.h"

#include <QCoroTask>
#include <QModelIndex>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QTimer;
class QToolButton;
class QVBoxLayout;
class WorkorderCardDelegate;
class WorkorderCardModel;
class WorkorderCardView;

// "Work Orders": the platform's work orders the user may see, newest first, 20 a page
// in an endless list with pull-to-refresh, narrowed by a status filter (default: not
// closed), a type filter and a debounced search. Administrators may delete.
class WorkorderListPage : public QWidget {
    Q_OBJECT
public:
    explicit WorkorderListPage(WorkorderEnvPtr env, QWidget* parent = nullptr);
    ~WorkorderListPage() override;

    // For tests and automation.
    const WorkorderListModel& list() const { return m_controller.list(); }
    QLineEdit* searchField() const { return m_search; }
    QToolButton* statusMenuButton() const { return m_statusMenu; }
    QToolButton* typeMenuButton() const { return m_typeMenu; }
    QToolButton* addButton() const { return m_add; }
    QStringList shownIds() const;
    // The loaded work order `id`, or null.
    const brenmor_client::WorkorderView* viewOf(const QString& id) const;
    // The list's viewport; the cards are painted into it.
    QWidget* listViewport() const;
    // Where the card of `id` and its delete button are, in the viewport (empty when the
    // card is not loaded or has no delete button).
    QRect cardRect(const QString& id) const;
    QRect deleteButtonRect(const QString& id) const;
    // The texts the card of `id` shows besides title and description: status, type (when
    // it has one) and the meta texts ("Created By Olga", ...).
    QStringList cardTexts(const QString& id) const;
    // The pull-to-refresh indicator's text, or empty.
    QString indicatorText() const;
    // The text of the list's state ("No work orders", the error, ...), or empty.
    QString stateText() const { return m_stateText; }
    bool userLoaded() const { return m_controller.list().user().has_value(); }
    bool deleting() const { return m_deleting; }

    // What the menus, the cards, the add action and the list do.
    void chooseStatus(const QString& value);
    void chooseType(const QString& value);
    void openDetail(const brenmor_client::Workorder& workorder);
    void openCreatePage();
    void deleteWorkorder(const brenmor_client::WorkorderView& view);
    void retry();
    void loadMore();
    // Pull-to-refresh: reloads and completes when the list has loaded, or after 10 s.
    QCoro::Task<> refreshWorkorders();

signals:
    void pageLoaded();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onCardClicked(const QModelIndex& index);
    void finishLoadMore(bool hasMore);
    void finishRefresh();
    void reload();
    void startFetch(WorkorderListModel::Request request);
    QCoro::Task<> runDelete(brenmor_client::WorkorderView view);
    QCoro::Task<> runOpenDetail(brenmor_client::Workorder workorder);
    QCoro::Task<> runOpenCreate();
    void onSearchChanged();
    void rebuildMenus();
    void retranslate();
    void render();

    WorkorderEnvPtr m_env;
    WorkorderListController m_controller;
    bool m_deleting = false;
    QTimer* m_searchTimer;
    QLineEdit* m_search;
    QToolButton* m_statusMenu;
    QToolButton* m_typeMenu;
    QToolButton* m_add;
    // The cards: a view over a model of the loaded work orders, painted by a delegate,
    // so a new page costs the same however many are loaded.
    WorkorderCardModel* m_cards;
    WorkorderCardDelegate* m_delegate;
    WorkorderCardView* m_view;
    QLabel* m_indicator;
    QLabel* m_footer;
    QVBoxLayout* m_listColumn;
    KitPullPaging* m_paging;
    QPoint m_releasePos;
    QWidget* m_state = nullptr;
    QString m_stateText;
    bool m_refreshing = false;
    CallScope m_calls;
};
