/*
 * Pushes a page, waits for its destruction, then reads the shared flag; a page already gone after
 * the push skips the wait.
 */
#include "ui/projects/projects_env.h"

#include "core/async/waits.h"

#include <QPointer>
#include <QWidget>

namespace projects {

QCoro::Task<bool> pushForResult(ProjectsEnvPtr env, QWidget* page, std::shared_ptr<bool> saved)
{
    QPointer<QWidget> guard(page);
    env->context->push(page);
    if (guard) {
        QCoro::Task<> closed = untilDestroyed(page);
        co_await std::move(closed);
    }
    co_return *saved;
}

} // namespace projects
