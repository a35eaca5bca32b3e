#pragma once

#include "app/pages/page_context.h"
#include "core/async/call_scope.h"
#include "platform/project_info.h"
#include "ui/alarms/logic/alarm_contact_book.h"

#include <QCoroTask>
#include <QWidget>

#include <memory>

class KitButton;
class QLabel;
class QLineEdit;
class QVBoxLayout;

// The external alarm contacts of one project ("externalAlarmContacts"): a local search,
// and "Add", "Edit" and "Delete", each writing the whole list at once. Nothing is
// written until the list was read, and one change runs at a time (see AlarmContactBook).
class AlarmConfigurePage : public QWidget {
    Q_OBJECT

public:
    AlarmConfigurePage(PageContextPtr context, brenmor_client::ProjectInfo project, QWidget* parent = nullptr);

    const AlarmContactBook& book() const { return *m_book; }
    bool loading() const { return m_loading; }
    QLineEdit* searchField() const { return m_search; }
    KitButton* addButton() const { return m_add; }
    // The name lines of the contacts shown, in order.
    QStringList shownLines() const;
    // The text shown in place of the list (a failed read), else empty.
    QString stateText() const;

    // The actions on the full list (`index` into book().contacts()).
    void addContact();
    void editContact(int index);
    void deleteContact(int index);

private:
    QCoro::Task<> load();
    QCoro::Task<> runChange(QCoro::Task<AlarmContactBook::Change> change, bool deleting);
    void render();
    QWidget* makeCard(const brenmor_client::AlarmContact& contact, int index);

    PageContextPtr m_context;
    brenmor_client::ProjectInfo m_project;
    std::shared_ptr<AlarmContactBook> m_book;
    bool m_loading = true;
    bool m_readFailed = false;
    QLineEdit* m_search;
    KitButton* m_add;
    QLabel* m_state;
    QWidget* m_listHost;
    QVBoxLayout* m_list;
    CallScope m_calls;
};
