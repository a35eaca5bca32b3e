/*
 * Checks the database worker: jobs run one at a time on another thread, an awaiting coroutine
 * resumes on its own thread, and failures come out at the await. The later tests open files
 * through the registry that the worker passes to each job, and follow how the version of a file
 * selects the create or upgrade step. Handles are used inside jobs, and plain values are carried
 * back to the test. Small coroutines submit the batches, and onWorker runs a single job and gives
 * its result.
 */
#include "storage/database_worker.h"

#include "storage_test_fixture.h"

#include <QFileInfo>
#include <QThread>

#include <atomic>
#include <stdexcept>
#include <vector>

using testsupport::runTask;

namespace {

QCoro::Task<QList<int>> submitInOrder(int count)
{
    QList<int> order;
    std::vector<QCoro::Task<int>> tasks;
    for (int i = 0; i < count; ++i) {
        // All jobs are queued before the first await. The lambda copies i and count because it
        // runs on the worker's thread while this loop moves on.
        tasks.push_back(DatabaseWorker::instance().run([i, count](DatabaseRegistry&) {
            // Early jobs take longest: a pool or a reordering queue would show it.
            QThread::usleep(static_cast<unsigned long>((count - i) * 200));
            return i;
        }));
    }
    for (auto& task : tasks) {
        order.append(co_await std::move(task));
    }
    co_return order;
}

// Jobs append their own number, so the list shows the order in which they ran, whatever the order
// of the awaits. The list has no lock and relies on the worker running one job at a time. Each job
// shares ownership, so the list lives as long as a job may still write to it.
QCoro::Task<QList<int>> recordCompletion(int count)
{
    auto finished = std::make_shared<QList<int>>();
    std::vector<QCoro::Task<>> tasks;
    for (int i = 0; i < count; ++i) {
        tasks.push_back(DatabaseWorker::instance().run([i, finished](DatabaseRegistry&) { finished->append(i); }));
    }
    // Every job is awaited before the list is read, so none can still be appending.
    for (auto& task : tasks) {
        co_await std::move(task);
    }
    co_return *finished;
}

struct Threads {
    QThread* job = nullptr;
    QThread* resumed = nullptr;
};

QCoro::Task<Threads> threadsAroundAJob()
{
    Threads t;
    QCoro::Task<QThread*> job
        = DatabaseWorker::instance().run([](DatabaseRegistry&) { return QThread::currentThread(); });
    t.job = co_await std::move(job);
    // Read after the await, so it gives the thread on which the coroutine was resumed, which must
    // be the caller's and not the worker's.
    t.resumed = QThread::currentThread();
    co_return t;
}

// The steps record their names in a list owned by the test, which must outlive every spec that
// points to it. They write from the worker's thread while the test waits for the job. The upgrade
// step only notes its two version numbers and leaves the schema alone.
DatabaseSpec specAt(const QString& path, int version, QStringList* steps)
{
    DatabaseSpec spec;
    spec.path = path;
    spec.version = version;
    spec.onCreate = [steps](SqliteDatabase& db) {
        db.exec("CREATE TABLE t (a INTEGER)");
        steps->append(QStringLiteral("create"));
    };
    spec.onUpgrade = [steps](SqliteDatabase&, int from, int to) {
        steps->append(QStringLiteral("upgrade %1 %2").arg(from).arg(to));
    };
    return spec;
}

} // namespace

using DatabaseWorkerTest = StorageTest;

TEST_F(DatabaseWorkerTest, RunsJobsOneAtATimeInSubmissionOrderOffTheCallingThread)
{
    QList<int> expected;
    for (int i = 0; i < 50; ++i) {
        expected << i;
    }
    EXPECT_EQ(runTask(submitInOrder(20)), expected.mid(0, 20));
    EXPECT_EQ(runTask(recordCompletion(50)), expected);

    const auto threads = runTask(threadsAroundAJob());
    EXPECT_NE(threads.job, QThread::currentThread());
    EXPECT_EQ(threads.resumed, QThread::currentThread());
}

TEST_F(DatabaseWorkerTest, AJobsFailureIsThrownAtTheAwaitAndTheWorkerGoesOn)
{
    // A job with a result and, below, one without are both covered. The explicit return type is
    // needed because a body that only throws would be deduced as void.
    EXPECT_THROW(onWorker([](DatabaseRegistry&) -> int { throw DatabaseError("broken", 1); }), DatabaseError);
    try {
        // Caught by hand, since EXPECT_THROW alone would not show that the text survives the way
        // back along with the type.
        onWorker([](DatabaseRegistry&) { throw std::invalid_argument("bad input"); });
        FAIL() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "bad input");
    }
    EXPECT_EQ(onWorker([](DatabaseRegistry&) { return 7; }), 7);
}

TEST_F(DatabaseWorkerTest, OneHandlePerFileWithTheVersionSteps)
{
    const QString path = dirs.appSupport() + QStringLiteral("/sub/folder/x.db");
    QStringList steps;
    const DatabaseSpec v1 = specAt(path, 1, &steps);

    const auto same = onWorker([v1](DatabaseRegistry& registry) {
        SqliteDatabase* a = &registry.open(v1);
        DatabaseSpec other = v1;
        // The path is spelled differently but names the same file, so the registry has to compare
        // resolved paths. Two handles to one file would show up as different addresses and a count
        // of 2.
        other.path = QFileInfo(v1.path).absolutePath() + QStringLiteral("/./x.db"); // the same file
        SqliteDatabase* b = &registry.open(other);
        return a == b && registry.openCount() == 1;
    });
    EXPECT_TRUE(same);
    EXPECT_EQ(steps, QStringList {QStringLiteral("create")});

    // Reopened at version 3: one upgrade step from 1 to 3, then nothing at 3.
    const DatabaseSpec v3 = specAt(path, 3, &steps);
    const int version = onWorker([v3](DatabaseRegistry& registry) {
        // An open handle would be handed out again, so closing is what makes the next open look at
        // the stored version. The second close and open then finds 3 for 3 and runs no step.
        registry.close(v3.path);
        registry.open(v3);
        registry.close(v3.path);
        return registry.open(v3).userVersion();
    });
    EXPECT_EQ(version, 3);
    EXPECT_EQ(steps, (QStringList {QStringLiteral("create"), QStringLiteral("upgrade 1 3")}));

    // A newer file than asked for is left as it is.
    const DatabaseSpec v2 = specAt(path, 2, &steps);
    const int kept = onWorker([v2](DatabaseRegistry& registry) {
        registry.close(v2.path);
        return registry.open(v2).userVersion();
    });
    // Asking for version 2 of a file at version 3 neither lowers the number nor adds a third step.
    EXPECT_EQ(kept, 3);
    EXPECT_EQ(steps.size(), 2);

    const QString journal = onWorker([v2](DatabaseRegistry& registry) {
        SqliteStatement st = registry.open(v2).prepare("PRAGMA journal_mode");
        st.step();
        return st.text(0);
    });
    EXPECT_EQ(journal, QStringLiteral("wal"));
}

TEST_F(DatabaseWorkerTest, AFailedCreateStepLeavesNothingOpenAndNoVersion)
{
    const QString path = dirs.appSupport() + QStringLiteral("/bad.db");
    DatabaseSpec spec;
    spec.path = path;
    spec.version = 2;
    spec.onCreate = [](SqliteDatabase& db) {
        // This first table is created successfully, so the failure of the next statement leaves
        // something that has to be undone.
        db.exec("CREATE TABLE a (x)");
        db.exec("CREATE TABLE a (x)"); // fails
    };
    EXPECT_THROW(onWorker([spec](DatabaseRegistry& registry) { registry.open(spec); }), DatabaseError);
    const auto state = onWorker([spec](DatabaseRegistry& registry) {
        const bool open = registry.isOpen(spec.path);
        DatabaseSpec plain = spec;
        // The second open has its own create step with another table. Table a could therefore be
        // found only if the failed attempt had left it in the file.
        plain.onCreate = [](SqliteDatabase& db) { db.exec("CREATE TABLE b (x)"); };
        SqliteDatabase& db = registry.open(plain);
        SqliteStatement st = db.prepare("SELECT count(*) FROM sqlite_master WHERE name = 'a'");
        st.step();
        return std::make_pair(open, st.int64(0));
    });
    EXPECT_FALSE(state.first);
    EXPECT_EQ(state.second, 0); // the half-made table was rolled back with the step
}
