#include "core/async/detached.h"

#include "core/error_text.h"
#include "core/log.h"

void runInBackground(QCoro::Task<> task, const QString& what)
{
    QCoro::Task<> detached = runDetached(std::move(task),
        [what](std::exception_ptr error) { errorLog(what + QStringLiteral(": ") + exceptionText(error)); });
    Q_UNUSED(detached);
}
