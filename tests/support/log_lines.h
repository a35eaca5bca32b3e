#pragma once

#include "core/log.h"

#include <QString>
#include <QStringList>

namespace testsupport {

// The messages of one level kept in the log history, oldest first.
QStringList logLines(LogLevel level);

// Whether a message of `level` starting with `prefix` was logged.
bool logged(LogLevel level, const QString& prefix);

} // namespace testsupport
