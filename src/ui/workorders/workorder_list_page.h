#pragma once

#include "ui/workorders/workorder_env.h"
#include "ui/workorders/workorder_list_model.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class KitPagedList;
class QLabel;
class QLineEdit;
class QTimer;
class QToolButton;
class QVBoxLayout;

// One work order of the list: title, status tag, delete button (only for those who may
// delete), type tag, description (two lines at most) and the meta line. A click opens it.
class WorkorderListCard : public QWidget {
    Q_OBJECT
public:
    WorkorderListCard(const brenmor_client::WorkorderView& view, QWidget* parent = nullptr);
    ~WorkorderListCard() override;

    const brenmor_client::WorkorderView& view() const { return m_view; }
    QToolButton* deleteButton() const { return m_delete; }
    void setDeleteVisible(bool visible);
    // The meta texts as shown ("Created By Olga", ...).
    QStringList metaTexts() const;

    // The card's height follows its width, but it tells its list only a plain size,
    // worked out once per width: a list of thousands of cards then lays out without
    // measuring every card's text again.
    bool hasHeightForWidth() const override { return false; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void opened();
    void deleteRequested();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Geometry;
    const Geometry& geometryFor(int width) const;

    brenmor_client::WorkorderView m_view;
    QToolButton* m_delete;
    QString m_statusText;
    QColor m_statusColor;
    QString m_typeText;
    QStringList m_metaTexts;
    std::unique_ptr<Geometry> m_geometry;
};

// "Work Orders": the platform's work orders the user may see, newest first, 20 a page
// in an endless list with pull-to-refresh, narrowed by a status filter (default: not
// closed), a type filter and a debounced search. Administrators may delete.
class WorkorderListPage : public QWidget {
    Q_OBJECT
public:
    explicit WorkorderListPage(WorkorderEnvPtr env, QWidget* parent = nullptr);
    ~WorkorderListPage() override;

    // For tests and automation.
    const WorkorderListModel& list() const { return m_list; }
    QLineEdit* searchField() const { return m_search; }
    QToolButton* statusMenuButton() const { return m_statusMenu; }
    QToolButton* typeMenuButton() const { return m_typeMenu; }
    QToolButton* addButton() const { return m_add; }
    QStringList shownIds() const;
    WorkorderListCard* cardOf(const QString& id) const;
    // The text of the list's state ("No work orders", the error, ...), or empty.
    QString stateText() const { return m_stateText; }
    bool userLoaded() const { return m_list.user().has_value(); }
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

private:
    void reload();
    void startFetch(WorkorderListModel::Request request);
    QCoro::Task<> fetchPage(WorkorderListModel::Request request);
    QCoro::Task<> loadCurrentUser();
    QCoro::Task<> runDelete(brenmor_client::WorkorderView view);
    QCoro::Task<> runOpenDetail(brenmor_client::Workorder workorder);
    QCoro::Task<> runOpenCreate();
    void onSearchChanged();
    void rebuildMenus();
    void retranslate();
    void render();

    WorkorderEnvPtr m_env;
    WorkorderListModel m_list;
    bool m_deleting = false;
    QTimer* m_searchTimer;
    QLineEdit* m_search;
    QToolButton* m_statusMenu;
    QToolButton* m_typeMenu;
    QToolButton* m_add;
    KitPagedList* m_paged;
    QWidget* m_content;
    QVBoxLayout* m_column;
    std::vector<QPointer<WorkorderListCard>> m_cards;
    std::vector<QWidget*> m_chunks;
    bool m_deleteShown = false;
    QWidget* m_state = nullptr;
    QString m_stateText;
    bool m_refreshing = false;
};
