// Benchmarks of the measurement engine's jobs. Each job runs in a child process of
// this program (or a command line tool), timed from the parent, with the child's
// peak resident memory taken from wait4:
//
//   CSV export of 4 targets x 1,000,000 records against `sqlite3 -csv` writing the
//   same rows and columns (time as its stored integer) from the same database;
//   XLSX export of 1,000,000 records against a bare libxlsxwriter constant-memory
//   loop writing the same cells, in a process with a second (idle) thread like every
//   process the engine runs in;
//   sync of 4 targets x 250,000 records from the record source on loopback against a
//   plain insert of the same records into the same table (one prepared statement,
//   one transaction).
// Ours and the reference run in interleaved rounds.
#include "core/telemetry_schema.h"
#include "hub/export_job.h"
#include "hub/local_time.h"
#include "hub/sync_job.h"
#include "hub/xlsx_loader.h"
#include "record_source.h"
#include "support/bench_report.h"
#include "support/telemetry_fill.h"

#include <sqlite3.h>
#include <xlsxwriter.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t kExportRecordsPerTarget = 1000000;
constexpr std::int64_t kSyncRecordsPerTarget = 250000;
constexpr double kMemoryGoalMb = 64.0;
const std::vector<std::string> kTargets = {"T1", "T2", "T3", "T4"};

RecordSource makeSource(std::int64_t perTarget, std::size_t targets)
{
    RecordSource source(RecordSource::Options {11, 1704067200000, 1000});
    for (std::size_t i = 0; i < targets; ++i) {
        source.setRecordCount(kTargets[i], perTarget);
    }
    return source;
}

// A thread that waits, doing nothing, for as long as it lives. The engine always runs in
// a process with other threads (the client's UI and network threads, the engine's own):
// there the C library takes its thread-safe paths, in the spreadsheet library's many
// small allocations too. The bare loop runs beside one, so that it pays them as well.
class IdleThread {
public:
    IdleThread()
        : m_thread([this] {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_done; });
        })
    {
    }

    ~IdleThread()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }

    IdleThread(const IdleThread&) = delete;
    IdleThread& operator=(const IdleThread&) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    std::thread m_thread;
};

// The same cells as the engine's XLSX export, written straight from the generator.
void bareXlsx(const std::string& path, const RecordSource& source)
{
    lxw_workbook_options options {};
    options.constant_memory = LXW_TRUE;
    options.use_zip64 = LXW_TRUE;
    lxw_workbook* wb = workbook_new_opt(path.c_str(), &options);
    lxw_worksheet* sheet = workbook_add_worksheet(wb, nullptr);
    hub::LocalTimeConverter time;
    lxw_format* timeFormat = nullptr;
    const char* headers[] = {"Target ID", "Time", "ΔX", "ΔY", "X", "Y", "R"};
    for (lxw_col_t c = 0; c < 7; ++c) {
        worksheet_write_string(sheet, 0, c, headers[c], nullptr);
    }
    lxw_row_t row = 1;
    for (const auto& [target, count] : source.recordCounts()) {
        for (std::int64_t i = 0; i < count; ++i) {
            const DisplacementRecordModel m = source.record(target, i);
            const hub::LocalTime lt = time.convert(m.ts);
            if (!timeFormat) {
                char offset[8];
                const std::size_t n = hub::LocalTimeConverter::formatOffset(lt.offsetSeconds, offset);
                timeFormat = workbook_add_format(wb);
                format_set_num_format(
                    timeFormat, ("yyyy-mm-dd hh:mm:ss.000\"" + std::string(offset, n) + "\"").c_str());
            }
            worksheet_write_string(sheet, row, 0, target.c_str(), nullptr);
            worksheet_write_number(sheet, row, 1, hub::LocalTimeConverter::excelSerial(lt.localMs), timeFormat);
            worksheet_write_number(sheet, row, 2, m.sigmaX, nullptr);
            worksheet_write_number(sheet, row, 3, m.sigmaY, nullptr);
            worksheet_write_number(sheet, row, 4, m.x, nullptr);
            worksheet_write_number(sheet, row, 5, m.y, nullptr);
            worksheet_write_number(sheet, row, 6, m.r, nullptr);
            ++row;
        }
    }
    if (workbook_close(wb) != LXW_NO_ERROR) {
        std::exit(2);
    }
}

int exportChild(ExportFormat format, const std::string& folder, const std::string& output, std::size_t targets)
{
    // The engine's spreadsheet module lies in the build folder, not beside this program.
    setXlsxModulePath(WY_XLSX_MODULE_PATH);
    ExportRequest request;
    request.format = format;
    request.fields = ExportFields {true, true, true, true, true};
    request.databasePath = folder;
    request.outputPath = output;
    request.targetIds.assign(kTargets.begin(), kTargets.begin() + static_cast<std::ptrdiff_t>(targets));
    std::atomic<bool> stop {false};
    const ExportProgress end = hub::runExport(request, stop, [](const ExportProgress&) {});
    if (end.state != ExportState::finished) {
        std::fprintf(stderr, "export failed: %s\n", end.error.value_or("").c_str());
        return 1;
    }
    return 0;
}

int syncChild(const std::string& url, const std::string& folder)
{
    SyncRequest request {url, folder, kTargets, std::nullopt, std::nullopt};
    std::atomic<bool> stop {false};
    const SyncProgress end = hub::runSync(request, stop, [](const SyncProgress&) {});
    if (end.state != SyncState::finished || end.done != kSyncRecordsPerTarget * 4) {
        std::fprintf(stderr, "sync failed: %s (%lld records)\n", end.error.value_or("").c_str(),
            static_cast<long long>(end.done));
        return 1;
    }
    return 0;
}

int runChild(int argc, char** argv)
{
    const std::string mode = argv[2];
    if (mode == "export-csv" && argc == 5) {
        return exportChild(ExportFormat::csv, argv[3], argv[4], 4);
    }
    if (mode == "export-xlsx" && argc == 5) {
        return exportChild(ExportFormat::xlsx, argv[3], argv[4], 1);
    }
    if (mode == "bare-xlsx" && argc == 4) {
        const IdleThread beside;
        bareXlsx(argv[3], makeSource(kExportRecordsPerTarget, 1));
        return 0;
    }
    if (mode == "sync" && argc == 5) {
        return syncChild(argv[3], argv[4]);
    }
    if (mode == "insert" && argc == 4) {
        insertRecords(argv[3], makeSource(kSyncRecordsPerTarget, 4));
        return 0;
    }
    std::fprintf(stderr, "unknown child mode\n");
    return 2;
}

struct Run {
    double seconds = 0;
    double peakMb = 0;
};

// Runs a program to its end, stdout to `stdoutPath` when given; exits on failure.
Run measure(const std::vector<std::string>& args, const std::string& stdoutPath = {})
{
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (!stdoutPath.empty()) {
            const int fd = open(stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(fd, 1);
            close(fd);
        }
        std::vector<char*> argv;
        for (const std::string& a : args) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage {};
    wait4(pid, &status, 0, &usage);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "bench_hub: %s failed\n", args[0].c_str());
        std::exit(1);
    }
    return Run {seconds, static_cast<double>(usage.ru_maxrss) / 1024.0};
}

std::string selfPath()
{
    return fs::read_symlink("/proc/self/exe").string();
}

// Starts the record source server; returns its pid and base address.
std::pair<pid_t, std::string> startRecordSource()
{
    int fds[2];
    if (pipe(fds) != 0) {
        std::exit(1);
    }
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        const std::string count = std::to_string(kSyncRecordsPerTarget);
        execl(WY_RECORD_SOURCE_EXE, WY_RECORD_SOURCE_EXE, "--port", "0", "--seed", "11", "--targets", "T1,T2,T3,T4",
            "--count", count.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string line;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') {
        line += c;
    }
    close(fds[0]);
    const std::size_t colon = line.rfind(':');
    if (colon == std::string::npos) {
        std::fprintf(stderr, "bench_hub: the record source did not start\n");
        std::exit(1);
    }
    return {pid, "http://127.0.0.1:" + line.substr(colon + 1)};
}

// Runs ours and the reference in interleaved rounds; `prepare` runs before each
// round (outside the timing). Returns the times and ours' peak memory per round.
struct Rounds {
    RatioSamples seconds;
    std::vector<double> oursPeakMb;
};

Rounds interleaveRuns(const std::vector<std::string>& ours, const std::vector<std::string>& reference,
    const std::string& referenceStdout = {}, const std::function<void()>& prepare = {})
{
    Rounds rounds;
    for (int i = 0; i < kMinRounds; ++i) {
        if (prepare) {
            prepare();
        }
        const Run o = measure(ours);
        const Run r = measure(reference, referenceStdout);
        rounds.seconds.add(o.seconds, r.seconds);
        rounds.oursPeakMb.push_back(o.peakMb);
    }
    return rounds;
}

void memoryLine(const std::string& name, const std::vector<double>& peakMb)
{
    printBudgetLine(name, peakMb, "MB", kMemoryGoalMb, "<1.0");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--child") == 0) {
        return runChild(argc, argv);
    }
    char pattern[] = "/tmp/wy-bench-hub-XXXXXX";
    if (!mkdtemp(pattern)) {
        return 1;
    }
    const fs::path work(pattern);
    const std::string self = selfPath();
    // "--only=csv,xlsx,sync" runs some of the jobs; other arguments are left alone.
    std::string only;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--only=", 7) == 0) {
            only = argv[i] + 7;
        }
    }
    const auto runs = [&only](const char* job) { return only.empty() || only.find(job) != std::string::npos; };

    // CSV: four targets of a million records each.
    if (runs("csv")) {
        const std::string folder = (work / "csv").string();
        std::printf("== generating %lld records\n", static_cast<long long>(kExportRecordsPerTarget * 4));
        std::fflush(stdout);
        insertRecords(folder, makeSource(kExportRecordsPerTarget, 4));
        const Rounds rounds = interleaveRuns({self, "--child", "export-csv", folder, (work / "out.csv").string()},
            {"sqlite3", "-csv", (fs::path(folder) / telemetry_schema::kFileName).string(),
                "SELECT target_id, ts, sigma_x, sigma_y, x, y, r FROM displacement "
                "WHERE target_id IN ('T1', 'T2', 'T3', 'T4') ORDER BY target_id, ts"},
            (work / "reference.csv").string());
        printBenchLine("hub_export_csv_4x1M", rounds.seconds, "s", "s", "<=0.5");
        memoryLine("hub_export_csv_peak_memory", rounds.oursPeakMb);
        fs::remove_all(folder);
        fs::remove(work / "out.csv");
        fs::remove(work / "reference.csv");
    }

    // XLSX: one target of a million records.
    if (runs("xlsx")) {
        const std::string folder = (work / "xlsx").string();
        insertRecords(folder, makeSource(kExportRecordsPerTarget, 1));
        const Rounds rounds = interleaveRuns({self, "--child", "export-xlsx", folder, (work / "out.xlsx").string()},
            {self, "--child", "bare-xlsx", (work / "reference.xlsx").string()});
        printBenchLine("hub_export_xlsx_1M", rounds.seconds, "s", "s", "<=1.0");
        memoryLine("hub_export_xlsx_peak_memory", rounds.oursPeakMb);
        fs::remove_all(folder);
    }

    // Sync: four targets of 250,000 records from the record source on loopback.
    if (runs("sync")) {
        const auto [server, url] = startRecordSource();
        // Each round writes into fresh databases.
        const Rounds rounds = interleaveRuns({self, "--child", "sync", url, (work / "sync").string()},
            {self, "--child", "insert", (work / "insert").string()}, {}, [&work] {
                fs::remove_all(work / "sync");
                fs::remove_all(work / "insert");
            });
        kill(server, SIGTERM);
        waitpid(server, nullptr, 0);
        printBenchLine("hub_sync_4x250k", rounds.seconds, "s", "s", "<=1.5");
        memoryLine("hub_sync_peak_memory", rounds.oursPeakMb);
    }

    fs::remove_all(work);
    return 0;
}
