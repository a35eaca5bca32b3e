/*
 * Picks the work-order editor page and lets a coroutine wait until a pushed page has been
 * destroyed.
 */
#include "ui/workorders/workorder_env.h"

#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "app/pages/page_parts.h"
#include "core/async/waits.h"
#include "kit/dialog_finished.h"
#include "kit/kit_app_bar.h"
#include "kit/kit_button.h"
#include "kit/kit_dialog.h"
#include "kit/kit_resources.h"
#include "ui/workorders/save_workorder_page.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace workorders {

QWidget* makeEditorPage(const WorkorderEnv& env, std::optional<QString> id, std::optional<WorkorderSaveDraft> draft,
    std::function<void()> onSaved)
{
    if (env.editorPage) {
        return env.editorPage(std::move(id), std::move(draft), std::move(onSaved));
    }
    return makeSaveWorkorderPage(std::move(id), std::move(draft), std::move(onSaved));
}

// `env` is taken by value, so the coroutine frame keeps the environment alive for as long as the
// page stays open.
QCoro::Task<> pushAndWait(WorkorderEnvPtr env, QWidget* page)
{
    // The push may already delete the page; the guard then reads null and the raw pointer is not
    // used again.
    QPointer<QWidget> guard(page);
    env->context->push(page);
    if (guard) {
        QCoro::Task<> closed = untilDestroyed(page);
        co_await std::move(closed);
    }
}

} // namespace workorders
