#pragma once

#include "app/pages/page_context.h"
#include "core/async/call_scope.h"
#include "platform/project_info.h"
#include "ui/alarms/logic/alarm_center_model.h"

#include <QCoroTask>
#include <QWidget>

class AlarmCard;
class KitPagedList;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QStackedWidget;
class QTimer;
class QVBoxLayout;

// The alarms of one monitoring project's entities, newest first, twenty a page with
// pull-to-refresh; filtered by status (active and unacknowledged at first) and severity,
// searched by the platform (debounced by 320 ms), one card per alarm with its actions.
// "Alarm Notification Config" opens the project's contact list.
class AlarmCenterPage : public QWidget {
    Q_OBJECT

public:
    static constexpr int kSearchDebounceMs = 320;
    static constexpr int kRefreshLimitMs = 10'000;

    AlarmCenterPage(PageContextPtr context, brenmor_client::ProjectInfo project, QWidget* parent = nullptr);
    ~AlarmCenterPage() override;

    const AlarmCenterModel& model() const { return m_model; }
    QList<AlarmCard*> cards() const;
    QLineEdit* searchField() const { return m_search; }
    QPushButton* statusButton() const { return m_statusButton; }
    QPushButton* severityButton() const { return m_severityButton; }
    QPushButton* contactsButton() const { return m_contacts; }
    QWidget* filterRow() const { return m_filters; }
    KitPagedList* list() const { return m_list; }
    // The text of the list's state (failure, empty) or of its footer, else empty.
    QString stateText() const;

    // The drop-downs' choices: "" for all, else the member's name.
    void chooseStatus(const QString& value);
    void chooseSeverity(const QString& value);
    // Loads the next page when one is due (the list's end came near, or "Retry").
    void loadMore();
    // Cancels what runs and loads again from the first page.
    void refreshPaging();
    // How long a pull-to-refresh waits for its first page (tests shorten it).
    void setRefreshLimit(int ms);
    // A pull-to-refresh is waiting for its first page.
    bool pulling() const { return m_pulling; }

private:
    void start(AlarmCenterModel::Request request);
    QCoro::Task<> fetch(AlarmCenterModel::Request request);
    void render();
    void updateFilterButtons();
    void openContacts();
    void finishPull();
    void onScrolled();

    PageContextPtr m_context;
    brenmor_client::ProjectInfo m_project;
    AlarmCenterModel m_model;
    QPushButton* m_severityButton;
    QPushButton* m_statusButton;
    QPushButton* m_contacts;
    QWidget* m_filters; // the drop-downs and the contacts button
    QLineEdit* m_search;
    QTimer* m_debounce;
    QTimer* m_pullLimit;
    bool m_pulling = false;
    QStackedWidget* m_stack;
    QWidget* m_spinner; // the first page loading
    QWidget* m_failed;
    QLabel* m_failedText;
    QWidget* m_empty;
    QLabel* m_emptyText;
    KitPagedList* m_list;
    QScrollBar* m_scrollBar = nullptr;
    QWidget* m_cardHost;
    QVBoxLayout* m_cardColumn;
    QPushButton* m_moreFailed;
    QWidget* m_end;
    std::size_t m_shown = 0; // alarms of the model that have a card
    CallScope m_calls;
};
