#pragma once

#include "app/async/async_action.h"
#include "app/pages/page_context.h"
#include "ui/workorders/logic/workorder_list_model.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

// The work order list page's flows without widgets: the pages of the list, the current
// user (who may delete) and the delete call. A flow runs in the call scope current when
// it starts (the page's); once the controller is gone a reply changes nothing.
class WorkorderListController : public QObject {
    Q_OBJECT
public:
    explicit WorkorderListController(PageContextPtr context, QObject* parent = nullptr);

    WorkorderListModel& list() { return m_list; }
    const WorkorderListModel& list() const { return m_list; }

    // Fetches the page `request` asks for into the list; a reply for an older load
    // changes nothing.
    QCoro::Task<> fetchPage(WorkorderListModel::Request request);
    // Reads the current user (a failure is not reported: no delete buttons).
    QCoro::Task<> loadCurrentUser();
    // Deletes a work order; whether it went.
    QCoro::Task<bool> deleteWorkorder(QString id);

signals:
    // A page of the current load arrived or failed (the list holds it).
    void pageLoaded();
    // The current user was read.
    void userLoaded();

private:
    PageContextPtr m_context;
    WorkorderListModel m_list;
    AsyncAction m_fetch;
    AsyncAction m_user;
    AsyncAction m_delete;
};
