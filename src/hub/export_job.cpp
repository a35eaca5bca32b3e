/*
 * Runs one export job: it reads the chosen rows from the telemetry database and writes them as CSV
 * or as a spreadsheet. A reader thread fills blocks of rows and passes them through a queue to the
 * calling thread, which writes them, while up to eight more threads count the total. Both formats
 * sit behind Writer, whose calls must come in the order header, rows, finish. The output grows
 * under a partial name and is renamed once it is on the disk. Stops and failures travel as
 * exceptions to runExport, which turns them into the returned state and removes the partial file.
 */
#include "hub/export_job.h"

#include "hub/handoff_queue.h"

#include "core/csv_cell.h"
#include "core/file_sync.h"
#include "core/number_chars.h"
#include "core/telemetry_schema.h"
#include "hub/local_time.h"
#include "hub/sqlite_util.h"
#include "hub/xlsx_loader.h"

#if defined(__linux__)
#include <fcntl.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <thread>

namespace hub {

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Rows per block. With all five columns the values alone take 8192 x 5 x 8 = 327,680 bytes. A stop
// is noticed once per block, so larger blocks also react later.
constexpr std::size_t kBlockRows = 8192;

// Its text ends up in the error field of the returned progress, so it should read well to a user.
class ExportFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Derives from std::exception, so runExport has to catch it before the general handler; otherwise
// a stop would be reported as a failure.
class ExportStopped : public std::exception { };

// The value columns in their fixed order: header text and column name.
struct ValueColumn {
    const char* header;
    // Pasted into the SQL text as it is, so it must stay a constant name and not come from a
    // request.
    const char* column;
};
constexpr ValueColumn kValueColumns[5] = {{"ΔX", telemetry_schema::kColSigmaX}, {"ΔY", telemetry_schema::kColSigmaY},
    {"X", telemetry_schema::kColX}, {"Y", telemetry_schema::kColY}, {"R", telemetry_schema::kColR}};
constexpr const char* kTargetHeader = "Target ID";
constexpr const char* kTimeHeader = "Time";

// Turns the flags into ascending indexes into kValueColumns. With deltaY and x set the result is
// {1, 2}, and the query, the header and the values all follow that order.
std::vector<int> chosenColumns(const ExportFields& f)
{
    std::vector<int> out;
    // Must list the flags in the order of kValueColumns, or values would appear under the wrong
    // header.
    const bool on[5] = {f.deltaX, f.deltaY, f.x, f.y, f.r};
    for (int i = 0; i < 5; ++i) {
        if (on[i]) {
            out.push_back(i);
        }
    }
    return out;
}

// A block of rows of one target, as read from the database. For a spreadsheet the
// reading thread also works out each row's local time, so that the writing thread
// spends its time in the spreadsheet library only.
struct RowBlock {
    // An index into the request's target list, which saves copying the id into each block.
    std::size_t target = 0;
    // Rows in use. The vectors keep room for kBlockRows even in a shorter last block, so loops
    // must stop at count and not at size().
    std::size_t count = 0;
    std::vector<std::int64_t> ts;
    // Stored row by row: with 3 columns, column 1 of row 2 is at 2 x 3 + 1 = 7.
    std::vector<double> values; // count x columns
    std::vector<double> excelTimes; // spreadsheets: the local time as a serial date-time
    std::vector<int> offsets; // spreadsheets: the UTC offset of that local time, seconds
};

using BlockQueue = HandoffQueue<RowBlock>;

// The time is result column 0 and the chosen values follow from 1, which the reader relies on.
// Target and limits are bound as parameters 1 to 3.
std::string selectSql(const std::vector<int>& columns)
{
    std::string sql = "SELECT ts";
    for (int c : columns) {
        sql += ", ";
        sql += kValueColumns[c].column;
    }
    sql += " FROM displacement WHERE target_id = ? AND ts >= ? AND ts <= ? ORDER BY ts";
    return sql;
}

// --- writers -------------------------------------------------------------------------------------

class Writer {
public:
    // Needed because runExport destroys the writers through a pointer to this base.
    virtual ~Writer() = default;
    virtual void header(const std::vector<int>& columns) = 0;
    // Pass the same string object for all blocks of a target, since CsvWriter recognises it by
    // address. The column count must match the list given to header.
    virtual void rows(const std::string& target, const RowBlock& block, std::size_t columns) = 0;
    // Completes the file; throws ExportFailure.
    virtual void finish() = 0;
};

// Builds the rows as text in one large buffer and hands it to the C library in big pieces.
class CsvWriter : public Writer {
public:
    explicit CsvWriter(const std::string& path)
    {
        // Binary mode keeps the line ends as written; text mode on Windows would turn \r\n into
        // \r\r\n.
        m_file = std::fopen(path.c_str(), "wb");
        if (!m_file) {
            throw ExportFailure("Cannot create " + path + ": " + std::strerror(errno));
        }
        m_buffer.resize(1 << 20);
    }

    ~CsvWriter() override
    {
        // Null after finish, so this closes just an abandoned file; what is still in the buffer is
        // dropped.
        if (m_file) {
            std::fclose(m_file);
        }
    }

    void header(const std::vector<int>& columns) override
    {
        put("\xEF\xBB\xBF"); // so that spreadsheet programs read the file as UTF-8
        put(kTargetHeader);
        put(",");
        put(kTimeHeader);
        for (int c : columns) {
            put(",");
            put(kValueColumns[c].header);
        }
        put("\r\n");
    }

    void rows(const std::string& target, const RowBlock& block, std::size_t columns) override
    {
        // Comparing addresses is cheaper than comparing texts and means quoting once per target.
        // It holds as long as the strings stay in place unchanged, as they do in the const
        // request.
        if (&target != m_lastTarget) {
            m_lastTarget = &target;
            m_quotedTarget = quote(target);
        }
        // Upper limit for one row: the id, the time, and a comma plus a number for each column.
        // The 4 covers the comma after the id, the two line end characters and one spare byte.
        const std::size_t rowMax
            = m_quotedTarget.size() + LocalTimeConverter::kTextCapacity + columns * (kNumberTextCapacity + 1) + 4;
        const double* v = block.values.data();
        for (std::size_t i = 0; i < block.count; ++i) {
            // One check per row lets the code below write through a bare pointer without further
            // checks.
            if (m_buffer.size() - m_used < rowMax) {
                flush();
                // Reached when a single row is larger than the whole buffer, which takes a very
                // long id. The flush has just emptied the buffer, so it can grow.
                if (m_buffer.size() < rowMax) {
                    m_buffer.resize(rowMax);
                }
            }
            char* o = m_buffer.data() + m_used;
            std::memcpy(o, m_quotedTarget.data(), m_quotedTarget.size());
            o += m_quotedTarget.size();
            *o++ = ',';
            o += m_time.format(block.ts[i], o);
            for (std::size_t c = 0; c < columns; ++c) {
                *o++ = ',';
                o += formatNumberChars(*v++, o);
            }
            *o++ = '\r';
            *o++ = '\n';
            // Moves on after the row is complete, so a flush writes whole rows here.
            m_used = static_cast<std::size_t>(o - m_buffer.data());
        }
    }

    void finish() override
    {
        // The order matters: the buffer goes to the stream first, then the stream to the disk, and
        // then the file is closed.
        flush();
        // On the disk before the file is renamed to its final name.
        const bool synced = syncToDisk(m_file);
        const int rc = std::fclose(m_file);
        // Cleared whatever the close returned, so the destructor does not close the stream a
        // second time.
        m_file = nullptr;
        if (rc != 0 || !synced) {
            throw ExportFailure(std::string("Cannot write the export file: ") + std::strerror(errno));
        }
    }

private:
    // A target id as a CSV field: guarded against being opened as a formula, quoted
    // when it holds a comma, a double quote or a line break.
    static std::string quote(const std::string& target)
    {
        // The guard goes in before the test for quoting, so that it ends up inside the quotes. The
        // cast keeps bytes above 127 from becoming negative.
        const std::string text = !target.empty() && startsLikeFormula(static_cast<unsigned char>(target.front()))
            ? std::string(kFormulaGuard) + target
            : target;
        if (text.find_first_of(",\"\r\n") == std::string::npos) {
            return text;
        }
        std::string out = "\"";
        for (char c : text) {
            // A quote inside a quoted field is doubled: a"b becomes "a""b".
            if (c == '"') {
                out += '"';
            }
            out += c;
        }
        out += '"';
        return out;
    }

    // For the short header texts: a text longer than the whole buffer would not fit even after a
    // flush.
    void put(const char* text)
    {
        const std::size_t n = std::strlen(text);
        if (m_buffer.size() - m_used < n) {
            flush();
        }
        std::memcpy(m_buffer.data() + m_used, text, n);
        m_used += n;
    }

    void flush()
    {
        // A short write, for example on a full disk, ends the export through the exception.
        if (m_used > 0 && std::fwrite(m_buffer.data(), 1, m_used, m_file) != m_used) {
            throw ExportFailure(std::string("Cannot write the export file: ") + std::strerror(errno));
        }
        m_used = 0;
    }

    std::FILE* m_file = nullptr;
    std::vector<char> m_buffer;
    std::size_t m_used = 0;
    // Kept for comparing addresses only; it is not read through.
    const std::string* m_lastTarget = nullptr;
    std::string m_quotedTarget;
    LocalTimeConverter m_time;
};

// While the spreadsheet library writes the file (it compresses for seconds, writing a
// little at a time), the file's written pages go to the disk every 100 ms, so that the
// sync before the rename has little left to do. Only where the system can start that
// (Linux); elsewhere the sync does it all.
#if defined(__linux__)
class EarlyWriteBack {
public:
    explicit EarlyWriteBack(std::string path)
        : m_path(std::move(path))
        , m_thread([this] { run(); })
    {
    }

    ~EarlyWriteBack()
    {
        {
            // Setting the flag under the lock keeps the thread from missing the wake-up between
            // its test and its wait.
            const std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }

    EarlyWriteBack(const EarlyWriteBack&) = delete;
    EarlyWriteBack& operator=(const EarlyWriteBack&) = delete;

private:
    void run()
    {
        int fd = -1;
        std::unique_lock lock(m_mutex);
        // Gives false after each 100 ms without the flag, which runs the body, and true once the
        // flag is set. A close that is done sooner leaves the thread nothing to do.
        while (!m_wake.wait_for(lock, std::chrono::milliseconds(100), [this] { return m_done; })) {
            // Tried again on each round until the file exists. A failed open is no error, because
            // the later sync does the full work anyway.
            if (fd < 0) {
                fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC); // the library creates it as it closes
            }
            if (fd >= 0) {
                ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE); // starts the write, waits for nothing
            }
        }
        if (fd >= 0) {
            ::close(fd);
        }
    }

    std::string m_path;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    // Declared last, so the mutex, the condition variable and the flag exist before the thread
    // starts to use them.
    std::thread m_thread;
};
#else
class EarlyWriteBack {
public:
    // Takes the same argument as the Linux class, so XlsxWriter::finish needs no conditional code.
    explicit EarlyWriteBack(const std::string&) { }
};
#endif

class XlsxWriter : public Writer {
public:
    XlsxWriter(const std::string& path, std::int64_t rowsPerSheet)
        : m_path(path)
        , m_rowsPerSheet(rowsPerSheet)
    {
        std::string why;
        // Loaded when an export needs it: without the library spreadsheets fail with the reason,
        // while CSV still works.
        m_xlsx = loadXlsxModule(&why);
        if (!m_xlsx) {
            throw ExportFailure("Cannot write the export file: " + why);
        }
        m_workbook = m_xlsx->openWorkbook(path.c_str());
        if (!m_workbook) {
            throw ExportFailure("Cannot create " + path);
        }
    }

    ~XlsxWriter() override
    {
        if (m_workbook) {
            m_xlsx->freeWorkbook(m_workbook); // abandoned: nothing is written
        }
    }

    void header(const std::vector<int>& columns) override
    {
        // Kept because each further sheet repeats the header row.
        m_columns = columns;
        newSheet();
    }

    void rows(const std::string& target, const RowBlock& block, std::size_t columns) override
    {
        const double* v = block.values.data();
        for (std::size_t i = 0; i < block.count; ++i) {
            // Row 0 holds the header, so data fills rows 1 to m_rowsPerSheet. With a limit of 1000
            // the 1001st row opens a second sheet. Testing before the write avoids an empty sheet
            // at the end.
            if (m_row > m_rowsPerSheet) {
                newSheet();
            }
            const auto row = static_cast<std::uint32_t>(m_row);
            check(m_xlsx->writeString(m_sheet, row, 0, target.c_str(), nullptr));
            check(m_xlsx->writeNumber(m_sheet, row, 1, block.excelTimes[i], timeFormat(block.offsets[i])));
            for (std::size_t c = 0; c < columns; ++c) {
                check(m_xlsx->writeNumber(m_sheet, row, static_cast<std::uint16_t>(2 + c), *v++, nullptr));
            }
            ++m_row;
        }
    }

    void finish() override
    {
        void* wb = m_workbook;
        // Given up before the close, so the destructor does not free a workbook that closeWorkbook
        // has already received, even when the close fails.
        m_workbook = nullptr;
        int rc;
        {
            // Lives for this inner block only: its thread has ended before the result is checked
            // and the final sync begins.
            const EarlyWriteBack writeBack(m_path);
            rc = m_xlsx->closeWorkbook(wb);
        }
        check(rc);
        // On the disk before the file is renamed to its final name.
        if (!syncToDisk(m_path)) {
            throw ExportFailure(std::string("Cannot write the export file: ") + std::strerror(errno));
        }
    }

private:
    void check(int rc) const
    {
        if (rc != 0) {
            throw ExportFailure(std::string("Cannot write the export file: ") + m_xlsx->errorText(rc));
        }
    }

    // A date-time format per UTC offset, showing the local time and its offset.
    void* timeFormat(int offsetSeconds)
    {
        // Neighbouring rows mostly share an offset, so this spares the map lookup. The pointer is
        // tested too because m_lastOffset starts at 0, which is also the real offset of UTC.
        if (m_lastFormat && offsetSeconds == m_lastOffset) {
            return m_lastFormat;
        }
        m_lastOffset = offsetSeconds;
        auto it = m_timeFormats.find(offsetSeconds);
        if (it != m_timeFormats.end()) {
            m_lastFormat = it->second;
            return it->second;
        }
        char offset[8];
        const std::size_t n = LocalTimeConverter::formatOffset(offsetSeconds, offset);
        // The cell stores a plain serial number without a zone, so the offset is shown as literal
        // text in the format. The inner quotes keep its characters from being read as format
        // codes.
        const std::string numberFormat = "yyyy-mm-dd hh:mm:ss.000\"" + std::string(offset, n) + "\"";
        void* format = m_xlsx->addNumberFormat(m_workbook, numberFormat.c_str());
        if (!format) {
            throw ExportFailure("Cannot add a cell format to the export file");
        }
        m_timeFormats.emplace(offsetSeconds, format);
        m_lastFormat = format;
        return format;
    }

    void newSheet()
    {
        m_sheet = m_xlsx->addWorksheet(m_workbook);
        if (!m_sheet) {
            throw ExportFailure("Cannot add a sheet to the export file");
        }
        m_xlsx->setColumnWidth(m_sheet, 0, 0, 14);
        m_xlsx->setColumnWidth(m_sheet, 1, 1, 30);
        check(m_xlsx->writeString(m_sheet, 0, 0, kTargetHeader, nullptr));
        check(m_xlsx->writeString(m_sheet, 0, 1, kTimeHeader, nullptr));
        for (std::size_t c = 0; c < m_columns.size(); ++c) {
            check(m_xlsx->writeString(
                m_sheet, 0, static_cast<std::uint16_t>(2 + c), kValueColumns[m_columns[c]].header, nullptr));
        }
        // The next row to write; row 0 now holds the header.
        m_row = 1;
    }

    std::string m_path;
    const WyXlsxApi* m_xlsx = nullptr;
    void* m_workbook = nullptr;
    void* m_sheet = nullptr;
    std::int64_t m_rowsPerSheet;
    std::int64_t m_row = 0;
    std::vector<int> m_columns;
    std::map<int, void*> m_timeFormats;
    void* m_lastFormat = nullptr;
    int m_lastOffset = 0;
};

// Counts the rows to export while they are already being written, instead of a pass
// over the table before the first row. Each target's span of time is cut into a few
// slices, counted by a few threads with a connection each. Leaving before the count
// ends interrupts it.
class BackgroundCount {
public:
    // `db` is used here only, before the threads start, to find each target's first and
    // last time.
    BackgroundCount(sqlite3* db, const std::string& dbPath, const std::vector<std::string>& targets, std::int64_t start,
        std::int64_t end)
    {
        // Runs before any thread starts, so the workers can read the slices without a lock.
        plan(db, targets, start, end);
        // Without matching rows there are no slices and no workers, and result() gives 0 at once.
        const std::size_t workers = std::min(kCountThreads, m_slices.size());
        // Sized before the threads start, so each one finds its slot in place.
        m_connections.assign(workers, nullptr);
        m_left = workers;
        try {
            for (std::size_t w = 0; w < workers; ++w) {
                m_threads.emplace_back([this, w, dbPath] { run(w, dbPath); });
            }
        } catch (...) {
            // The destructor does not run for an object whose constructor throws, and destroying a
            // thread that was not joined would end the program.
            stopAndJoin();
            throw;
        }
    }

    ~BackgroundCount() { stopAndJoin(); }

    BackgroundCount(const BackgroundCount&) = delete;
    BackgroundCount& operator=(const BackgroundCount&) = delete;

    // The number of rows once every slice is counted; rethrows a failed count.
    std::optional<std::int64_t> result()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // Tested before the count, because a failed worker never lowers m_left and the total would
        // otherwise stay unknown for good.
        if (m_error) {
            std::rethrow_exception(m_error);
        }
        return m_left == 0 ? std::optional<std::int64_t>(m_total) : std::nullopt;
    }

private:
    static constexpr std::size_t kCountThreads = 8;

    struct Slice {
        // Both ends of a slice are inclusive, so neighbouring slices must not share a time.
        std::string target;
        std::int64_t from;
        std::int64_t to;
    };

    void plan(sqlite3* db, const std::vector<std::string>& targets, std::int64_t start, std::int64_t end)
    {
        // Two statements, because SQLite can go straight to one end of an index only when a query
        // asks for a single min or max.
        Statement first(db, "SELECT min(ts) FROM displacement WHERE target_id = ? AND ts >= ? AND ts <= ?");
        Statement last(db, "SELECT max(ts) FROM displacement WHERE target_id = ? AND ts >= ? AND ts <= ?");
        // One target gives 8 slices, three give 8 / 3 = 2 each, and twenty give one each, which
        // the threads then share out.
        const std::uint64_t perTarget
            = std::max<std::size_t>(1, kCountThreads / std::max<std::size_t>(1, targets.size()));
        for (const std::string& target : targets) {
            std::optional<std::int64_t> bounds[2];
            Statement* statements[2] = {&first, &last};
            for (int i = 0; i < 2; ++i) {
                statements[i]->reset();
                statements[i]->bind(1, target);
                statements[i]->bind(2, start);
                statements[i]->bind(3, end);
                // An aggregate query returns a row even when nothing matches; the value is then
                // NULL, which must not be read as time 0.
                if (statements[i]->step() && sqlite3_column_type(statements[i]->get(), 0) != SQLITE_NULL) {
                    bounds[i] = sqlite3_column_int64(statements[i]->get(), 0);
                }
            }
            if (!bounds[0] || !bounds[1]) {
                continue; // no rows
            }
            // Unsigned arithmetic: any two times give a width without overflow.
            const std::uint64_t low = static_cast<std::uint64_t>(*bounds[0]);
            const std::uint64_t width = static_cast<std::uint64_t>(*bounds[1]) - low;
            // For times 100 to 900 and 8 slices the step is 100, giving 100 to 200, 201 to 300 and
            // so on up to 801 to 900.
            const std::uint64_t step = width / perTarget;
            std::int64_t from = *bounds[0];
            for (std::uint64_t k = 1; k <= perTarget; ++k) {
                const std::int64_t to = k == perTarget ? *bounds[1] : static_cast<std::int64_t>(low + step * k);
                // A narrow span has a step of 0. For times 5 to 7 and 8 slices, the first is 5 to
                // 5, the next six rounds are skipped, and the last takes 6 to 7.
                if (k == perTarget || to >= from) {
                    m_slices.push_back({target, from, to});
                    // Leaving here keeps a single time from being counted twice, and keeps to + 1
                    // from overflowing at the largest value.
                    if (to == *bounds[1]) {
                        break;
                    }
                    from = to + 1;
                }
            }
        }
    }

    void stopAndJoin()
    {
        {
            // A worker clears its slot under this lock before its connection closes, so each
            // handle found here is still open. The joins come after the lock is released, since
            // the workers need it to end.
            const std::lock_guard<std::mutex> lock(m_mutex);
            for (sqlite3* db : m_connections) {
                if (db) {
                    sqlite3_interrupt(db);
                }
            }
        }
        for (std::thread& t : m_threads) {
            t.join();
        }
        m_threads.clear();
    }

    void run(std::size_t worker, const std::string& dbPath)
    {
        try {
            Database db(dbPath, false);
            // Declared after the connection: out of the interrupt's reach before it closes.
            struct Reachable {
                BackgroundCount* self;
                std::size_t worker;
                ~Reachable()
                {
                    // Waits for an interrupt in progress; after this no other thread can reach the
                    // connection.
                    const std::lock_guard<std::mutex> lock(self->m_mutex);
                    self->m_connections[worker] = nullptr;
                }
            } reachable {this, worker};
            {
                const std::lock_guard<std::mutex> lock(m_mutex);
                m_connections[worker] = db.get();
            }
            db.exec("PRAGMA query_only=1");
            // A count passes over each page once: a small page cache keeps eight of them
            // from holding the default 2 MB each.
            db.exec("PRAGMA cache_size=-128");
            Statement count(db.get(), "SELECT count(*) FROM displacement WHERE target_id = ? AND ts >= ? AND ts <= ?");
            std::int64_t total = 0;
            // The atomic counter hands each slice to exactly one worker, so a thread that finishes
            // early takes the next one. Each worker stops at its first index past the end.
            for (std::size_t i = m_next++; i < m_slices.size(); i = m_next++) {
                const Slice& slice = m_slices[i];
                count.reset();
                count.bind(1, slice.target);
                count.bind(2, slice.from);
                count.bind(3, slice.to);
                if (count.step()) {
                    total += sqlite3_column_int64(count.get(), 0);
                }
            }
            const std::lock_guard<std::mutex> lock(m_mutex);
            // Added once per worker, together with lowering m_left under one lock, so result()
            // sees either nothing or the full sum.
            m_total += total;
            --m_left;
        } catch (...) {
            const std::lock_guard<std::mutex> lock(m_mutex);
            // Keeps the first failure. Nothing may escape a thread function, as that would end the
            // program.
            if (!m_error) {
                m_error = std::current_exception();
            }
        }
    }

    std::vector<Slice> m_slices; // fixed before the threads start
    std::atomic<std::size_t> m_next {0};
    std::mutex m_mutex;
    std::vector<sqlite3*> m_connections; // one per thread while it is open
    std::size_t m_left = 0; // threads still counting
    std::int64_t m_total = 0;
    std::exception_ptr m_error;
    std::vector<std::thread> m_threads;
};

// A name beside the output file for the file being written.
std::string partialPath(const std::string& output)
{
    // Tells apart exports within this process, while the random number tells apart processes
    // writing to the same folder.
    static std::atomic<unsigned> counter {0};
    std::random_device rd;
    const fs::path out(output);
    std::string name(1, '.');
    name.append(out.filename().string()).append(1, '.').append(std::to_string(rd() % 1000000));
    name.append(1, '-').append(std::to_string(counter++)).append(".part");
    return (out.parent_path() / name).string();
}

} // namespace

// Posts running states from the calling thread and returns the final state without posting it, so
// the caller has to pass that one on.
ExportProgress runExport(const ExportRequest& request, const std::atomic<bool>& stop,
    const std::function<void(const ExportProgress&)>& post, const ExportOptions& options)
{
    ExportProgress progress {ExportState::running, 0, 0, std::nullopt};
    auto lastPost = Clock::now();
    // Limits the messages to one per interval unless forced; a forced one also restarts the
    // interval.
    auto publish = [&](bool force) {
        const auto now = Clock::now();
        if (force || now - lastPost >= options.progressInterval) {
            lastPost = now;
            post(progress);
        }
    };
    publish(true);

    std::string partial;
    try {
        // A stop that came before the start creates no file and leaves the database alone.
        if (stop.load()) {
            throw ExportStopped();
        }
        if (request.outputPath.empty()) {
            throw ExportFailure("No output file was given");
        }
        const fs::path outputPath(request.outputPath);
        std::error_code ec;
        // With the error code a missing folder gives false instead of a filesystem exception, so
        // the user gets the text below.
        if (!outputPath.has_filename() || !fs::is_directory(outputPath.parent_path(), ec)) {
            throw ExportFailure("The output folder does not exist: " + outputPath.parent_path().string());
        }

        const std::vector<int> columns = chosenColumns(request.fields);
        // Absent limits become the extremes of the type, so one query with the same three
        // parameters serves every case.
        const std::int64_t start = request.startTime.value_or(std::numeric_limits<std::int64_t>::min());
        const std::int64_t end = request.endTime.value_or(std::numeric_limits<std::int64_t>::max());

        // A device that was never synchronised has no records.
        std::unique_ptr<Database> db;
        const std::string dbPath = telemetryDatabasePath(request.databasePath);
        if (fs::exists(dbPath, ec)) {
            db = std::make_unique<Database>(dbPath, false);
            db->exec("PRAGMA query_only=1");
            Statement probe(db->get(), "SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'displacement'");
            if (!probe.step()) {
                db.reset();
            }
        }
        // Progress goes out once the total is known.
        std::optional<BackgroundCount> counting;
        if (db) {
            // Leaving the try block by any way destroys this object, which interrupts a count
            // still running and joins its threads.
            counting.emplace(db->get(), dbPath, request.targetIds, start, end);
        }
        std::optional<std::int64_t> counted;

        // Set before the writer creates the file, so the cleanup below knows the name even when a
        // constructor throws.
        partial = partialPath(request.outputPath);
        std::unique_ptr<Writer> writer;
        if (request.format == ExportFormat::xlsx) {
            writer = std::make_unique<XlsxWriter>(partial, options.rowsPerSheet);
        } else {
            writer = std::make_unique<CsvWriter>(partial);
        }
        writer->header(columns);

        if (db) {
            // One thread reads blocks of rows while this one writes them.
            BlockQueue queue(4);
            std::vector<std::thread> reader;
            // From here on the reader alone runs statements on this connection; the counting
            // threads have their own.
            reader.emplace_back([&] {
                try {
                    Statement select(db->get(), selectSql(columns).c_str());
                    const std::size_t width = columns.size();
                    const bool spreadsheet = request.format == ExportFormat::xlsx;
                    LocalTimeConverter time;
                    for (std::size_t t = 0; t < request.targetIds.size(); ++t) {
                        // One prepared statement serves all targets; it must be reset before new
                        // values can be bound.
                        select.reset();
                        select.bind(1, request.targetIds[t]);
                        select.bind(2, start);
                        select.bind(3, end);
                        bool more = true;
                        // 20,000 rows give blocks of 8192, 8192 and 3616. When the rows end
                        // exactly at a full block, one more round yields an empty block, which is
                        // not passed on.
                        while (more) {
                            RowBlock block;
                            block.target = t;
                            block.ts.resize(kBlockRows);
                            // Given its full size at once, so that the pointer v stays valid while
                            // the block fills.
                            block.values.resize(kBlockRows * width);
                            if (spreadsheet) {
                                block.excelTimes.resize(kBlockRows);
                                block.offsets.resize(kBlockRows);
                            }
                            double* v = block.values.data();
                            while (block.count < kBlockRows) {
                                if (!select.step()) {
                                    more = false;
                                    break;
                                }
                                sqlite3_stmt* st = select.get();
                                const std::int64_t ts = sqlite3_column_int64(st, 0);
                                block.ts[block.count] = ts;
                                for (std::size_t c = 0; c < width; ++c) {
                                    *v++ = sqlite3_column_double(st, static_cast<int>(1 + c));
                                }
                                if (spreadsheet) {
                                    const LocalTime lt = time.convert(ts);
                                    block.excelTimes[block.count] = LocalTimeConverter::excelSerial(lt.localMs);
                                    block.offsets[block.count] = lt.offsetSeconds;
                                }
                                ++block.count;
                            }
                            // The count is tested before the block is moved away. A refused push
                            // means nobody wants more rows, so the reader ends.
                            if (block.count > 0 && !queue.push(std::move(block))) {
                                return;
                            }
                            if (stop.load()) {
                                // Ends the queue without an error; the writing side finds out
                                // about the stop from the flag itself.
                                queue.finish();
                                return;
                            }
                        }
                    }
                    queue.finish();
                } catch (const std::exception& e) {
                    queue.finish(e.what());
                }
            });
            // Declared after the queue and the thread, so it is destroyed before them, also when
            // an exception leaves this block.
            HandoffJoin<RowBlock> join {queue, reader};

            while (std::optional<RowBlock> block = queue.pop()) {
                if (stop.load()) {
                    throw ExportStopped();
                }
                writer->rows(request.targetIds[block->target], *block, columns.size());
                progress.done += static_cast<std::int64_t>(block->count);
                // Asks for the count only until it is known, so this is true for one block at
                // most. A failed count throws here and fails the export.
                const bool justCounted = !counted && (counted = counting->result());
                if (justCounted) {
                    progress.total = *counted;
                }
                // Counting and reading use separate connections, so rows added meanwhile can make
                // the count too small; done must not pass the total.
                progress.total = std::max(progress.total, progress.done);
                // Until the count arrives the total merely equals done, and posting that would
                // look like a complete export.
                if (counted) {
                    publish(justCounted);
                }
            }
            // The reader also ends the queue on a stop, so the loop can finish normally with rows
            // missing. Without this test a cut-off file would count as complete.
            if (stop.load()) {
                throw ExportStopped();
            }
            const std::string error = queue.error();
            // The reader's failure comes over as text, because its exception cannot cross threads
            // by itself.
            if (!error.empty()) {
                throw ExportFailure("Cannot read the records: " + error);
            }
            // Every row is written: shown while the file goes to the disk.
            progress.total = progress.done;
            publish(true);
        }
        // Also reached without a database, in which case only the header was prepared.
        if (progress.done == 0) {
            // A file of headers only would pass for an export; the partial file goes.
            throw ExportFailure(kExportNoRecordsError);
        }
        writer->finish();
        // Destroys the writer before the rename, because Windows may refuse to rename a file that
        // is still open.
        writer.reset();
        // Until this point an older file of that name is untouched; the rename replaces it in one
        // step.
        fs::rename(partial, outputPath);
        // An empty name tells the cleanup below that nothing is left to remove.
        partial.clear();
        progress.state = ExportState::finished;
        progress.total = progress.done;
    } catch (const ExportStopped&) {
        // The counters keep the values reached, though the file itself is removed below.
        progress.state = ExportState::stopped;
    } catch (const std::exception& e) {
        progress.state = ExportState::failed;
        progress.error = e.what();
    }
    // By now the writer has been destroyed and the file closed. A failed removal is ignored so
    // that it does not hide the result of the export.
    if (!partial.empty()) {
        std::error_code ec;
        fs::remove(partial, ec);
    }
    return progress;
}

} // namespace hub
