#pragma once

#include <QCoroTask>
#include <QString>

// Starts a task without waiting for it; a failure is logged as `what` + ": " + error.
void runInBackground(QCoro::Task<> task, const QString& what);
