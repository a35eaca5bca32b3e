/*
 * Keeps the detail page's state (user, work order detail, busy flags) and changes it through three
 * actions: reading the user, loading the detail and running a platform step. A status change
 * passes from the confirmation through submitStatusChange() and runAction() to applyStatus(), and
 * runAction() ends with a load() that replaces the whole detail. Loads may overlap, and a
 * generation counter lets only the newest one change the state. Signals tell the page when to read
 * the state again.
 */
#include "ui/workorders/logic/workorder_detail_controller.h"

#include "core/log.h"
#include "platform/tb_client_service.h"
#include "platform/thingsboard_client.h"
#include "platform/workorder_service.h"

#include <QPointer>

#include <stdexcept>

using brenmor_client::TbClientService;
using brenmor_client::User;
using brenmor_client::Workorder;
using brenmor_client::WorkorderView;

WorkorderDetailController::WorkorderDetailController(
    TbClientService* login, Workorder workorder, ConfirmStatus confirmStatus, QObject* parent)
    : QObject(parent)
    , m_login(login)
    , m_confirmStatus(std::move(confirmStatus))
    , m_userRead(AsyncAction::platformText())
    , m_load(AsyncAction::platformText())
    , m_action(AsyncAction::platformText())
{
    // Gives the page an id and a status to work with before the first load() replies; the other
    // parts of the detail stay at their defaults until then.
    m_detail.workorder = std::move(workorder);
    // A newer load may start while an older one is on its way.
    m_load.allowOverlap();
    m_action.allowOverlap();
}

WorkorderRights WorkorderDetailController::rights() const
{
    // Worked out afresh on each call, so the answer follows the latest user and detail without a
    // cached copy to keep in step.
    return workorderRights(m_user, m_detail.workorder, m_detail.creator, m_detail.assignees, m_detail.collaborators);
}

QCoro::Task<> WorkorderDetailController::loadCurrentUser()
{
    if (!m_login || !m_login->authenticated()) {
        co_return;
    }
    TbClientService* login = m_login;
    // A failure leaves the page read-only.
    QCoro::Task<bool> syncing = m_userRead.run<std::optional<User>>([login] { return login->syncCurrentUser(true); },
        [this](std::optional<User> user) {
            m_user = std::move(user);
            m_userLoaded = true;
            emit userChanged();
        });
    co_await std::move(syncing);
}

QCoro::Task<> WorkorderDetailController::load()
{
    // If load 1 is pending when load 2 starts, the counter stands at 2. The reply of load 1 still
    // carries 1 and is dropped, and m_loading stays true until load 2 ends.
    const int generation = ++m_loadGeneration;
    m_loading = true;
    emit loadingStarted();
    TbClientService* login = m_login;
    const QString id = m_detail.workorder.id;
    QCoro::Task<bool> loading = m_load.run<WorkorderView>(
        [login, id] {
            // Thrown inside the step so that a missing login takes the same way as a failed
            // request and ends in loaded(false).
            if (!login) {
                throw std::runtime_error("not signed in");
            }
            return login->client().getWorkorderService().getWorkorderDetail(id);
        },
        [this, generation](WorkorderView fresh) {
            if (generation != m_loadGeneration) {
                return; // a newer load took over
            }
            m_loading = false;
            m_detail = std::move(fresh);
            emit loaded(true);
        },
        [this, generation](const QString& failure) {
            // A failure of an outdated load is still logged, but it must not end the loading state
            // of the newer one.
            debugLog(QStringLiteral("加载工单详情失败: ") + failure + QStringLiteral("\nWorkorderDetailPage.load"));
            if (generation != m_loadGeneration) {
                return;
            }
            m_loading = false;
            emit loaded(false);
        });
    co_await std::move(loading);
}

// The result speaks for the step alone: a reload that fails afterwards reports loaded(false), yet
// this still returns true.
QCoro::Task<bool> WorkorderDetailController::runAction(std::function<QCoro::Task<>()> step)
{
    QPointer<WorkorderDetailController> self(this);
    QCoro::Task<bool> acting = m_action.run(std::move(step), {}, [this](const QString& failure) {
        debugLog(QStringLiteral("工单操作失败: ") + failure + QStringLiteral("\nWorkorderDetailPage.runAction"));
        emit actionDone(false);
    });
    const bool ok = co_await std::move(acting);
    if (!ok || !self) {
        co_return false;
    }
    emit actionDone(true);
    // A slot connected to actionDone may destroy the controller, so it is checked again before
    // load() uses its members.
    if (!self) {
        co_return false;
    }
    QCoro::Task<> reloading = load();
    co_await std::move(reloading);
    co_return true;
}

QCoro::Task<> WorkorderDetailController::chooseStatus(QString target)
{
    if (m_statusChanging || target == m_detail.workorder.status || !m_confirmStatus) {
        co_return;
    }
    QPointer<WorkorderDetailController> self(this);
    QCoro::Task<bool> asking = m_confirmStatus(m_detail.workorder.status, target);
    const bool yes = co_await std::move(asking);
    if (!self) {
        co_return;
    }
    if (!yes) {
        emit changed(); // back to the current status
        co_return;
    }
    QCoro::Task<> submitting = submitStatusChange(target);
    co_await std::move(submitting);
}

QCoro::Task<> WorkorderDetailController::submitStatusChange(QString target)
{
    // Checked again because the confirmation took time: another change may have started, or a
    // reload may have brought the target status already.
    if (m_statusChanging || target == m_detail.workorder.status) {
        co_return;
    }
    QPointer<WorkorderDetailController> self(this);
    // Stays set through the step and the reload after it, since runAction() returns only when both
    // have ended. Other status changes are turned away until then.
    m_statusChanging = true;
    emit changed();
    const QString id = m_detail.workorder.id;
    QCoro::Task<bool> acting = runAction([this, id, target] { return applyStatus(id, target); });
    co_await std::move(acting);
    if (self) {
        m_statusChanging = false;
        emit changed();
    }
}

QCoro::Task<> WorkorderDetailController::applyStatus(QString id, QString target)
{
    QPointer<WorkorderDetailController> self(this);
    // runAction() catches this through its action and reports it as actionDone(false).
    if (!m_login) {
        throw std::runtime_error("not signed in");
    }
    QCoro::Task<Workorder> setting
        = m_login->client().getWorkorderService().setStatus(id, brenmor_client::WorkorderStatusActionRequest {target});
    Workorder updated = co_await std::move(setting);
    // Runs before actionDone(true) is emitted, so its listeners already see the new status.
    if (self) {
        // The people, references, alarms and events stay until the reload.
        m_detail.workorder = std::move(updated);
    }
}
