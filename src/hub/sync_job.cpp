/*
 * Copies the records missing from a local telemetry database out of a device, page by page over
 * HTTP. runSync compares the requested range with sync_chain to find gaps, asks for the size of
 * each, then lets up to two threads fetch pages into a bounded queue while its own thread writes
 * them. Only that writing thread touches the database and the progress; the threads share the gap
 * list, an atomic index, the queue and the stop flag. Each page is committed together with the
 * range it covers, so a job that stops or fails midway resumes from there.
 */
#include "hub/sync_job.h"

#include "hub/handoff_queue.h"

#include "hub/http_client.h"
#include "hub/record_page.h"
#include "hub/record_protocol.h"
#include "hub/sqlite_util.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <limits>
#include <optional>
#include <thread>

namespace hub {

namespace {

// The two extremes double as "no bound": a gap that reaches one of them is requested without that
// limit.
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

using Clock = std::chrono::steady_clock;

// The most record requests in flight at once, each on its own connection.
constexpr std::size_t kFetchers = 2;

// A time range of one target that the chain does not cover yet.
struct Gap {
    // Index into the list of distinct targets, not into the request's own list.
    std::size_t target = 0;
    std::int64_t start = kMin;
    std::int64_t end = kMax;
    // Records after the gap are already synchronised, so none can appear inside it
    // later: a complete fetch covers the whole gap.
    bool closedRight = false;
    // What the device reported before fetching began; an open gap with 0 is skipped.
    std::int64_t count = 0;
};

// One page on its way from a fetching thread to the writer; `gap` is an index into the gap list,
// needed because pages of different gaps can interleave.
struct FetchedPage {
    std::size_t gap = 0;
    std::vector<RecordRow> rows;
    bool last = false;
};

using PageQueue = HandoffQueue<FetchedPage>;

// Carries a requested stop out of nested calls as a type of its own, so that it ends as `stopped`
// and not as `failed`.
class SyncStopped : public std::exception { };

// Adds without wrapping: kMax + 1 stays kMax and kMin - 1 stays kMin. The limits are tested before
// the addition because signed overflow is undefined.
std::int64_t saturatingAdd(std::int64_t v, std::int64_t d)
{
    if (d > 0 && v > kMax - d) {
        return kMax;
    }
    if (d < 0 && v < kMin - d) {
        return kMin;
    }
    return v + d;
}

// Each thread makes its own client. It keeps references to the stop flag and the options, so both
// must outlive it.
class RecordClient {
public:
    RecordClient(const HttpAddress& address, const std::atomic<bool>& stop, const SyncOptions& options)
        : m_connection(address, &stop)
        , m_stop(stop)
        , m_options(options)
    {
    }

    RecordPage fetch(const std::string& target, const Gap& gap, const std::optional<std::string>& cursor, int limit)
    {
        const std::string body
            = recordRequestBody(target, gap.start == kMin ? std::nullopt : std::optional<std::int64_t>(gap.start),
                gap.end == kMax ? std::nullopt : std::optional<std::int64_t>(gap.end), cursor, limit);
        // The same body is sent again on each attempt, so a retry asks for the same page and
        // cannot skip records.
        for (int attempt = 0;; ++attempt) {
            try {
                const HttpResponse response = m_connection.post(record_protocol::kPath, body);
                if (response.status != 200) {
                    throw RecordPageError(
                        "The device answered the record request with HTTP status " + std::to_string(response.status));
                }
                return parseRecordPage(response.body);
            } catch (const HttpStopped&) {
                throw SyncStopped();
            } catch (const HttpError& e) {
                // With 3 retries a request is sent at most four times, and the pauses double: 250,
                // 500 and 1000 ms by default. The last failure goes to the caller.
                if (attempt >= m_options.retries) {
                    throw;
                }
                // The connection dropped or timed out: wait a little and ask again.
                const auto until = Clock::now() + m_options.retryDelay * (1 << attempt);
                // Waits in 10 ms slices so that a stop request is noticed during a long pause.
                while (Clock::now() < until) {
                    if (m_stop.load()) {
                        throw SyncStopped();
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
            }
        }
    }

private:
    HttpConnection m_connection;
    const std::atomic<bool>& m_stop;
    const SyncOptions& m_options;
};

// Keeps the synchronised ranges of each target in sync_chain as few, separate rows. Its prepared
// statements belong to the given Database and must be gone before that closes.
class ChainWriter {
public:
    explicit ChainWriter(Database& db)
        : m_select(db.get(),
            "SELECT start_ts, end_ts FROM sync_chain WHERE target_id = ? AND end_ts >= ? AND "
            "start_ts <= ? ORDER BY start_ts")
        , m_delete(db.get(), "DELETE FROM sync_chain WHERE target_id = ? AND end_ts >= ? AND start_ts <= ?")
        , m_insert(db.get(), "INSERT INTO sync_chain (target_id, start_ts, end_ts) VALUES (?, ?, ?)")
    {
    }

    // The synchronised ranges of `target` that meet [start, end], in order.
    std::vector<std::pair<std::int64_t, std::int64_t>> ranges(
        const std::string& target, std::int64_t start, std::int64_t end)
    {
        std::vector<std::pair<std::int64_t, std::int64_t>> out;
        // SQLite refuses new bindings on a statement that is still in the middle of its rows, so
        // the reset comes first.
        m_select.reset();
        m_select.bind(1, target);
        m_select.bind(2, start);
        m_select.bind(3, end);
        while (m_select.step()) {
            out.emplace_back(sqlite3_column_int64(m_select.get(), 0), sqlite3_column_int64(m_select.get(), 1));
        }
        return out;
    }

    // Records [start, end] as synchronised, merged with the ranges it overlaps or touches.
    void add(const std::string& target, std::int64_t start, std::int64_t end)
    {
        // Widening by one makes ranges that merely touch match too. Adding [10, 20] to stored [5,
        // 9] and [21, 30] searches [9, 21], finds both and leaves the single row [5, 30].
        const std::int64_t lo = saturatingAdd(start, -1);
        const std::int64_t hi = saturatingAdd(end, 1);
        std::int64_t newStart = start;
        std::int64_t newEnd = end;
        for (const auto& [s, e] : ranges(target, lo, hi)) {
            newStart = std::min(newStart, s);
            newEnd = std::max(newEnd, e);
        }
        // Uses the same limits as the search above, so exactly the ranges just merged are removed.
        // Delete and insert belong together: the caller must hold a transaction, or a failure
        // between them would lose the coverage.
        m_delete.reset();
        m_delete.bind(1, target);
        m_delete.bind(2, lo);
        m_delete.bind(3, hi);
        m_delete.step();
        m_insert.reset();
        m_insert.bind(1, target);
        m_insert.bind(2, newStart);
        m_insert.bind(3, newEnd);
        m_insert.step();
    }

private:
    Statement m_select;
    Statement m_delete;
    Statement m_insert;
};

// Walks the stored ranges in order of their start and emits what lies between them. For [0, 100]
// with [10, 20] and [50, 60] stored, the gaps are [0, 9] and [21, 49], both closed on the right,
// and [61, 100], which is open.
std::vector<Gap> findGaps(
    ChainWriter& chain, const std::vector<std::string>& targets, std::int64_t start, std::int64_t end)
{
    std::vector<Gap> gaps;
    for (std::size_t t = 0; t < targets.size(); ++t) {
        std::int64_t cursor = start;
        bool open = true; // cursor <= end still to examine
        for (const auto& [s, e] : chain.ranges(targets[t], start, end)) {
            if (s > cursor) {
                gaps.push_back(Gap {t, cursor, s - 1, true, 0});
            }
            // Nothing is left to examine. Leaving here also keeps e + 1 below from overflowing
            // when a stored range ends at kMax.
            if (e >= end) {
                open = false;
                break;
            }
            cursor = std::max(cursor, e + 1);
        }
        if (open && cursor <= end) {
            // No synchronised range follows inside the request, so the device may still add
            // records here later.
            gaps.push_back(Gap {t, cursor, end, false, 0});
        }
    }
    return gaps;
}

// Percent of the records done, at most 100; the caller ensures total > 0.
double percentDone(const SyncProgress& progress)
{
    return std::min(100.0, 100.0 * static_cast<double>(progress.done) / static_cast<double>(progress.total));
}

} // namespace

// Runs the whole job on the calling thread and joins the outcome into one return value: exceptions
// raised once the work has begun become `failed` or `stopped`. The final state is returned, not
// passed to `post`.
SyncProgress runSync(const SyncRequest& request, const std::atomic<bool>& stop,
    const std::function<void(const SyncProgress&)>& post, const SyncOptions& options)
{
    SyncProgress progress {SyncState::running, 0, 0, 0.0, std::nullopt, std::nullopt};
    auto lastPost = Clock::now();
    auto publish = [&](bool force) {
        const auto now = Clock::now();
        // Limits messages to one per progressInterval; `force` is for the points that must be
        // reported at once.
        if (force || now - lastPost >= options.progressInterval) {
            lastPost = now;
            // Records can arrive after the counting, so the total is raised to what was really
            // received.
            progress.total = std::max(progress.total, progress.done);
            progress.percent = progress.total > 0 ? percentDone(progress) : 0.0;
            post(progress);
        }
    };
    auto end = [&](SyncState state, std::optional<std::string> error) {
        progress.state = state;
        progress.error = std::move(error);
        progress.total = std::max(progress.total, progress.done);
        if (state == SyncState::finished) {
            progress.currentTarget.reset();
            // The count may also have been too high: 1000 announced and 990 received ends as 990
            // of 990, at 100 percent.
            progress.total = progress.done;
            progress.percent = 100.0;
        } else if (progress.total > 0) {
            progress.percent = percentDone(progress);
        }
        return progress;
    };

    // Targets in the order given, each once.
    std::vector<std::string> targets;
    for (const std::string& id : request.targetIds) {
        // A repeated id would yield the same gaps twice, fetching and counting their records
        // twice.
        if (std::find(targets.begin(), targets.end(), id) == targets.end()) {
            targets.push_back(id);
        }
    }
    if (!targets.empty()) {
        progress.currentTarget = targets.front();
    }
    publish(true);
    // Checked before anything is opened, so a job stopped this early creates neither folder nor
    // file.
    if (stop.load()) {
        return end(SyncState::stopped, std::nullopt);
    }

    const std::int64_t rangeStart = request.startTime.value_or(kMin);
    const std::int64_t rangeEnd = request.endTime.value_or(kMax);

    try {
        const HttpAddress address = HttpAddress::parse(request.baseUrl);
        // SQLite creates a missing file but not its folder.
        std::filesystem::create_directories(request.databasePath);
        Database db(telemetryDatabasePath(request.databasePath), true);
        prepareTelemetryDatabase(db);
        // Each checkpoint of the write-ahead log waits for the disk twice. While records
        // pour in, the log is checkpointed every 64 MB instead of every 4 MB, and once
        // more when the job ends, so that readers do not find a long log behind it.
        db.exec("PRAGMA wal_autocheckpoint=16384");
        // Declared after db and before the statements, so on each way out, a throw included, it
        // runs when those are finalized and the connection is still open. PASSIVE does not wait
        // for readers, and the result is ignored because a destructor must not throw.
        struct FinalCheckpoint {
            Database& db;
            ~FinalCheckpoint() { sqlite3_exec(db.get(), "PRAGMA wal_checkpoint(PASSIVE)", nullptr, nullptr, nullptr); }
        } finalCheckpoint {db};
        ChainWriter chain(db);

        // A start after the end gives no gaps, and the job then finishes with no records.
        std::vector<Gap> gaps
            = rangeStart <= rangeEnd ? findGaps(chain, targets, rangeStart, rangeEnd) : std::vector<Gap>();

        // How many records each missing range holds, for the progress.
        {
            RecordClient client(address, stop, options);
            for (Gap& gap : gaps) {
                progress.currentTarget = targets[gap.target];
                // A limit of 0 is used to learn the total alone; the returned page's records are
                // not looked at.
                gap.count = client.fetch(targets[gap.target], gap, std::nullopt, 0).total;
                progress.total += gap.count;
                publish(false);
            }
        }
        publish(true);

        // Fetching threads ask for the pages of one missing range after another while
        // this one writes them. With two of them the device prepares a page for one while
        // the other's last page is read, instead of each side waiting for the other.
        std::size_t ranges = 0;
        for (const Gap& gap : gaps) {
            // A closed gap without records is still fetched: its last page is what marks the gap
            // as covered, so that the next sync passes over it.
            ranges += gap.count > 0 || gap.closedRight ? 1 : 0;
        }
        // One thread runs even when no range needs fetching, so that the queue is still told that
        // its producer is done. Five ranges give two threads, none gives one.
        const std::size_t fetcherCount = std::clamp<std::size_t>(ranges, 1, kFetchers);
        PageQueue queue(4, fetcherCount);
        std::atomic<std::size_t> nextGap {0};
        const auto fetchRanges = [&] {
            try {
                RecordClient client(address, stop, options);
                // The atomic increment hands each gap to exactly one thread, so the pages of a gap
                // enter the queue in time order.
                for (std::size_t g = nextGap++; g < gaps.size(); g = nextGap++) {
                    const Gap& gap = gaps[g];
                    if (gap.count == 0 && !gap.closedRight) {
                        continue; // nothing there yet; a later sync looks again
                    }
                    std::optional<std::string> cursor;
                    std::int64_t previous = kMin;
                    bool first = true;
                    for (;;) {
                        RecordPage page = client.fetch(targets[gap.target], gap, cursor, options.pageSize);
                        for (const RecordRow& row : page.records) {
                            // Times must rise strictly, across page borders too, because the
                            // writer takes a page's last time as proof that all before it has
                            // arrived. `first` is needed since kMin, the initial `previous`, could
                            // itself be a record's time.
                            if (row.ts < gap.start || row.ts > gap.end || (!first && row.ts <= previous)) {
                                throw RecordPageError("The device sent records out of order or outside the range");
                            }
                            previous = row.ts;
                            first = false;
                        }
                        if (page.records.size() > static_cast<std::size_t>(options.pageSize)) {
                            throw RecordPageError("The device sent more records than asked for");
                        }
                        // An empty page that promises another could repeat without end.
                        if (page.records.empty() && page.nextCursor) {
                            throw RecordPageError("The device did not advance its record cursor");
                        }
                        const bool last = !page.nextCursor.has_value();
                        cursor = std::move(page.nextCursor);
                        // A refused push means that the page is not wanted any more, so the thread
                        // gives up its remaining gaps.
                        if (!queue.push(FetchedPage {g, std::move(page.records), last})) {
                            return;
                        }
                        if (last) {
                            break;
                        }
                    }
                }
                queue.finish();
            } catch (const SyncStopped&) {
                // Ends without an error text; the writer recognises the stop by the flag.
                queue.finish();
            } catch (const std::exception& e) {
                // An exception leaving a thread's function would terminate the process, so its
                // text travels through the queue and is read after the writing loop.
                queue.finish(e.what());
            }
        };
        std::vector<std::thread> fetchers;
        for (std::size_t i = 0; i < fetcherCount; ++i) {
            fetchers.emplace_back(fetchRanges);
        }
        // Declared after the queue and the threads, so it is destroyed before both, also on a
        // throw; a std::thread that is still joinable when destroyed ends the process.
        HandoffJoin<FetchedPage> join {queue, fetchers};

        Statement insert(db.get(),
            "INSERT INTO displacement (target_id, ts, sigma_x, sigma_y, x, y, r, filtered, "
            "inserted) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (target_id, ts) DO NOTHING");
        // The time of the last record written per gap, kept apart because two gaps can be in
        // progress at once.
        std::vector<std::optional<std::int64_t>> lastSeen(gaps.size());
        while (!stop.load()) {
            std::optional<FetchedPage> page = queue.pop();
            if (!page) {
                break;
            }
            const Gap& gap = gaps[page->gap];
            const std::string& target = targets[gap.target];
            progress.currentTarget = target;
            if (!page->rows.empty()) {
                lastSeen[page->gap] = page->rows.back().ts;
            }
            std::optional<std::pair<std::int64_t, std::int64_t>> covered;
            // Only the last page of a closed gap covers it whole; otherwise coverage ends at the
            // last record seen. Pages of closed gap [21, 49] ending at 35 and 44 record [21, 35],
            // then [21, 49]. Open gap [61, 100] ending at 80 records [61, 80], and the next sync
            // asks again from 81.
            if (page->last && gap.closedRight) {
                covered.emplace(gap.start, gap.end);
            } else if (lastSeen[page->gap]) {
                covered.emplace(gap.start, *lastSeen[page->gap]);
            }
            if (page->rows.empty() && !covered) {
                continue;
            }
            // Records and coverage are committed as one. If the range were stored without its
            // records, later syncs would take them as present and never fetch them.
            db.exec("BEGIN IMMEDIATE");
            try {
                for (const RecordRow& row : page->rows) {
                    insert.reset();
                    // The text may be bound without a copy because `target` refers into `targets`,
                    // which outlives the step.
                    insert.bindStatic(1, target);
                    insert.bind(2, row.ts);
                    // The five values fill parameters 3 to 7, in the column order sigma_x,
                    // sigma_y, x, y, r.
                    for (int i = 0; i < 5; ++i) {
                        insert.bind(3 + i, row.values[i]);
                    }
                    insert.bind(8, static_cast<std::int64_t>(row.filtered));
                    insert.bind(9, static_cast<std::int64_t>(row.inserted));
                    insert.step();
                }
                if (covered) {
                    chain.add(target, covered->first, covered->second);
                }
                db.exec("COMMIT");
            } catch (...) {
                // Calls SQLite directly so that a failing rollback cannot throw and replace the
                // original error.
                sqlite3_exec(db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
                throw;
            }
            // Counts the records received, including those the insert skipped because they were
            // already stored.
            progress.done += static_cast<std::int64_t>(page->rows.size());
            publish(false);
        }
        insert = Statement();
        // A stop takes precedence over an error that a thread reported meanwhile.
        if (stop.load()) {
            return end(SyncState::stopped, std::nullopt);
        }
        const std::string error = queue.error();
        if (!error.empty()) {
            return end(SyncState::failed, error);
        }
        return end(SyncState::finished, std::nullopt);
    } catch (const SyncStopped&) {
        return end(SyncState::stopped, std::nullopt);
    } catch (const std::exception& e) {
        // An error that surfaces after a stop request is reported as the stop.
        if (stop.load()) {
            return end(SyncState::stopped, std::nullopt);
        }
        return end(SyncState::failed, e.what());
    }
}

} // namespace hub
