#pragma once

#include "core/log.h"
#include "storage/database_worker.h"
#include "support/coro_test.h"
#include "support/log_lines.h"
#include "support/temp_app_dirs.h"

#include <gtest/gtest.h>

#include <QStringList>

using testsupport::logged;
using testsupport::logLines;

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

    // Runs a job on the database worker and waits for it.
    template <typename F> static auto onWorker(F job)
    {
        return testsupport::runTask(DatabaseWorker::instance().run(std::move(job)));
    }

    testsupport::TempAppDirs dirs;
};
