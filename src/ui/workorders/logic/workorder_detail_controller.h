#pragma once

#include "app/async/async_action.h"
#include "platform/user.h"
#include "platform/workorder.h"
#include "ui/workorders/logic/workorder_rules.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace brenmor_client {
class TbClientService;
}

// The work order detail page's flows without widgets: the signed-in user (who decides
// what may be done), the detail and its reloads, the status change after a confirmation,
// and one platform step followed by a reload. A flow runs in the call scope current when
// it starts (the page's); once the controller is gone a reply changes nothing.
class WorkorderDetailController : public QObject {
    Q_OBJECT
public:
    // Whether the user confirms changing the status from `from` to `to`.
    using ConfirmStatus = std::function<QCoro::Task<bool>(QString from, QString to)>;

    WorkorderDetailController(brenmor_client::TbClientService* login, brenmor_client::Workorder workorder,
        ConfirmStatus confirmStatus, QObject* parent = nullptr);

    const brenmor_client::WorkorderView& detail() const { return m_detail; }
    const std::optional<brenmor_client::User>& currentUser() const { return m_user; }
    bool userLoaded() const { return m_userLoaded; }
    WorkorderRights rights() const;
    bool loading() const { return m_loading; }
    bool statusChanging() const { return m_statusChanging; }

    // Reads the signed-in user (a failure leaves the page read-only).
    QCoro::Task<> loadCurrentUser();
    // Loads the detail again; a newer load takes over from an older one. Never throws.
    QCoro::Task<> load();
    // Changes the status to `target` once the user confirmed it.
    QCoro::Task<> chooseStatus(QString target);
    // One platform step: actionDone(), and a reload when it went; whether it went.
    QCoro::Task<bool> runAction(std::function<QCoro::Task<>()> step);

signals:
    // A load started (loading() holds).
    void loadingStarted();
    // statusChanging() changed, or a status change was declined: the page shows the
    // detail again.
    void changed();
    // The user was read.
    void userChanged();
    // A load ended; the detail is new when `ok`.
    void loaded(bool ok);
    // A step of runAction() ended.
    void actionDone(bool ok);

private:
    QCoro::Task<> submitStatusChange(QString target);
    QCoro::Task<> applyStatus(QString id, QString target);

    brenmor_client::TbClientService* m_login;
    ConfirmStatus m_confirmStatus;
    brenmor_client::WorkorderView m_detail;
    std::optional<brenmor_client::User> m_user;
    bool m_userLoaded = false;
    bool m_loading = true;
    bool m_statusChanging = false;
    int m_loadGeneration = 0;
    AsyncAction m_userRead;
    AsyncAction m_load;
    AsyncAction m_action;
};
