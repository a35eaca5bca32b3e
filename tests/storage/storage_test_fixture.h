#pragma once

#include "core/log.h"
#include "storage/database_worker.h"
#include "support/coro_test.h"
#include "support/temp_app_dirs.h"

#include <gtest/gtest.h>

#include <QStringList>

// Every storage test gets fresh folders; the handles it opened are closed before
// the folders go.
class StorageTest : public ::testing::Test {
protected:
    void SetUp() override { clearLogs(); }
    void TearDown() override
    {
        testsupport::runTask(DatabaseWorker::instance().closeAllDatabases());
        clearLogs();
    }

    static QStringList logLines(LogLevel level)
    {
        QStringList out;
        for (const LogMessage& m : AppLog::historyLogs()) {
            if (m.level == level) {
                out << m.message;
            }
        }
        return out;
    }

    static bool logged(LogLevel level, const QString& prefix)
    {
        for (const QString& line : logLines(level)) {
            if (line.startsWith(prefix)) {
                return true;
            }
        }
        return false;
    }

    // Runs a job on the database worker and waits for it.
    template <typename F> static auto onWorker(F job)
    {
        return testsupport::runTask(DatabaseWorker::instance().run(std::move(job)));
    }

    testsupport::TempAppDirs dirs;
};
