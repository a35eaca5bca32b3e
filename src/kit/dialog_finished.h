#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QPointer>

#include <optional>

// Completes with the dialog's result when it finishes, or none when it is destroyed
// before (or was already gone).
QCoro::Task<std::optional<int>> dialogFinished(QPointer<QDialog> dialog);
