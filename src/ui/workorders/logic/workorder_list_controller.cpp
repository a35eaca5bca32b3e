/*
 * Runs the list page's three platform calls, each through its own AsyncAction, and hands the
 * replies to the list model, which holds the state. A page load starts from a Request the model
 * made, and the reply is matched against the model's current generation before it is applied or
 * announced. Deleting leaves the model alone, so the row stays in it until a reload.
 */
#include "ui/workorders/logic/workorder_list_controller.h"

#include "core/log.h"
#include "platform/tb_client_service.h"
#include "platform/thingsboard_client.h"
#include "platform/workorder_service.h"

using brenmor_client::WorkorderView;

WorkorderListController::WorkorderListController(PageContextPtr context, QObject* parent)
    : QObject(parent)
    , m_context(std::move(context))
    , m_fetch(AsyncAction::platformText())
    , m_user(AsyncAction::platformText())
    , m_delete(AsyncAction::platformText())
{
    // A newer load may start while an older page is on its way.
    m_fetch.allowOverlap();
    m_delete.allowOverlap();
}

QCoro::Task<> WorkorderListController::fetchPage(WorkorderListModel::Request request)
{
    QCoro::Task<bool> finding = m_fetch.run<brenmor_client::NopPageData<WorkorderView>>(
        [this, request] {
            return m_context->login->client().getWorkorderService().findWorkorders(
                request.search, request.offset, request.status, request.statuses, request.workorderType);
        },
        [this, request](brenmor_client::NopPageData<WorkorderView> page) {
            // The model would drop a late reply as well, but quietly; testing here also keeps
            // pageLoaded from being emitted. If a load of generation 3 is open and reload() moves
            // on to 4, its reply ends here.
            if (request.generation != m_list.generation()) {
                return; // a newer load took over
            }
            m_list.applyPage(request, std::move(page.items), page.total);
            emit pageLoaded();
        },
        [this, request](const QString& failure) {
            if (request.generation != m_list.generation()) {
                return;
            }
            debugLog(QStringLiteral("加载工单失败: ") + failure
                + QStringLiteral("\nWorkorderListPage.fetchPage key %1").arg(request.key));
            // This ends the loading state and stores the text, after which next() gives nothing
            // until retry() or reload().
            m_list.failPage(request, failure);
            emit pageLoaded();
        });
    co_await std::move(finding);
}

QCoro::Task<> WorkorderListController::loadCurrentUser()
{
    // Not signed in: the model's user is left as it was and userLoaded is not emitted.
    if (!m_context->login || !m_context->login->authenticated()) {
        co_return;
    }
    QCoro::Task<bool> syncing
        = m_user.run<std::optional<brenmor_client::User>>([this] { return m_context->login->syncCurrentUser(false); },
            [this](std::optional<brenmor_client::User> user) {
                m_list.setUser(std::move(user));
                emit userLoaded();
            });
    co_await std::move(syncing);
}

QCoro::Task<bool> WorkorderListController::deleteWorkorder(QString id)
{
    QCoro::Task<bool> deleting
        = m_delete.run([this, id] { return m_context->login->client().getWorkorderService().deleteWorkorder(id); }, {},
            [](const QString& failure) {
                debugLog(
                    QStringLiteral("删除工单失败: ") + failure + QStringLiteral("\nWorkorderListPage.deleteWorkorder"));
            });
    const bool deleted = co_await std::move(deleting);
    co_return deleted;
}
