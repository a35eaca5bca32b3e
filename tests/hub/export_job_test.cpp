// The export job run directly: sheets past their row limit, and exports without records.
#include "hub/export_job.h"
#include "hub/xlsx_loader.h"
#include "support/temp_app_dirs.h"
#include "telemetry_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using namespace enginetest;

namespace {

// The spreadsheet module lies in the build folder, not beside this program.
class SpreadsheetModuleOfTheBuild : public ::testing::Environment {
public:
    // Runs once, before the first test. The path is shared by the whole program, so a test that
    // changes it has to set it back for those that follow.
    void SetUp() override { setXlsxModulePath(WY_XLSX_MODULE_PATH); }
};
// Registration happens while this constant is initialised, ahead of the test run. GoogleTest takes
// ownership of the environment and deletes it.
const auto* const kModule = ::testing::AddGlobalTestEnvironment(new SpreadsheetModuleOfTheBuild);

// Runs one export to its end with a stop flag that stays false and progress thrown away, so the
// returned value is all a test has to look at.
ExportProgress exportNow(const ExportRequest& request, const hub::ExportOptions& options = {})
{
    std::atomic<bool> stop {false};
    return hub::runExport(
        request, stop, [](const ExportProgress&) {}, options);
}

} // namespace

// Two targets with 2500 records together are exported at 1000 records a sheet, so that one sheet
// boundary falls inside T1, one sheet holds both targets and another boundary falls inside T2.
TEST(ExportJob, RowsPastTheSheetLimitContinueOnFurtherSheetsWithTheirHeader)
{
    testsupport::TempAppDirs dirs;
    const QString folder = dirs.appSupport() + QStringLiteral("/dev");
    RecordSource source;
    source.setRecordCount("T1", 1500);
    source.setRecordCount("T2", 1000);
    fillTelemetry(folder, source);
    const QString output = dirs.documents() + QStringLiteral("/dev.xlsx");
    ExportRequest request;
    request.format = ExportFormat::xlsx;
    // Switches on a single value column. The header expected below shows it as ΔY, after the
    // target and time columns.
    request.fields = ExportFields {}.copyWith(std::nullopt, true);
    request.databasePath = folder.toStdString();
    request.outputPath = output.toStdString();
    request.targetIds = {"T1", "T2"};
    hub::ExportOptions options;
    options.rowsPerSheet = 1000;
    const ExportProgress done = exportNow(request, options);
    ASSERT_EQ(done.state, ExportState::finished) << done.error.value_or("");

    const Json book = readSpreadsheet(output);
    ASSERT_EQ(book["sheets"].size(), 3u);
    // The limit counts records without the header: 1000 + 1, 1000 + 1, and the remaining 500 + 1.
    const std::size_t sizes[] = {1001, 1001, 501};
    for (std::size_t s = 0; s < 3; ++s) {
        const Json& rows = book["sheets"][s]["rows"];
        EXPECT_EQ(book["sheets"][s]["title"], "Sheet" + std::to_string(s + 1));
        ASSERT_EQ(rows.size(), sizes[s]);
        EXPECT_EQ(rows[0], Json::parse(R"(["Target ID","Time","ΔY"])"));
    }
    const Json& third = book["sheets"][2]["rows"];
    // Sheet one holds T1 records 0 to 999, sheet two T1 1000 to 1499 and then T2 0 to 499. The
    // third therefore starts with T2 record 500 in row 1, below the header, and ends with record
    // 999 in row 500.
    EXPECT_EQ(third[1][0], "T2");
    EXPECT_EQ(third[1][2].get<double>(), source.record("T2", 500).sigmaY);
    EXPECT_EQ(third[500][2].get<double>(), source.record("T2", 999).sigmaY);
}

// Four ways to have nothing to export: no database at all (once for each format), a time range
// that misses the records, and a target the database does not know. All must end with the same
// error and leave the documents folder empty.
TEST(ExportJob, NoRecordsForTheTargetsAndRangeWriteNoFileAndSaySo)
{
    testsupport::TempAppDirs dirs;
    const QString synced = dirs.appSupport() + QStringLiteral("/dev");
    RecordSource source; // records from 2024-01-01 on, one a second
    source.setRecordCount("T1", 10);
    fillTelemetry(synced, source);
    const QString neverSynced = dirs.appSupport() + QStringLiteral("/never-synced");
    // One millisecond before 2024-01-01 00:00 UTC, the time of the first record, so the range ends
    // just short of it.
    const std::int64_t before2024 = 1704067200000 - 1;
    const struct {
        const char* name;
        ExportFormat format;
        QString database;
        std::vector<std::string> targets;
        std::optional<std::int64_t> end;
    } cases[] = {
        {"a device never synchronised, CSV", ExportFormat::csv, neverSynced, {"T1"}, std::nullopt},
        {"a device never synchronised, XLSX", ExportFormat::xlsx, neverSynced, {"T1"}, std::nullopt},
        {"a range before every record", ExportFormat::csv, synced, {"T1"}, before2024},
        {"a target without records", ExportFormat::xlsx, synced, {"T9"}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString output = dirs.documents()
            + (c.format == ExportFormat::xlsx ? QStringLiteral("/dev.xlsx") : QStringLiteral("/dev.csv"));
        ExportRequest request;
        request.format = c.format;
        request.fields = ExportFields {true, true, true, true, true};
        request.databasePath = c.database.toStdString();
        request.outputPath = output.toStdString();
        request.targetIds = c.targets;
        // Only the range case has an end; it then starts at 0, the Unix epoch. The other cases
        // leave both bounds unset.
        if (c.end) {
            request.startTime = 0;
            request.endTime = c.end;
        }
        const ExportProgress done = exportNow(request);
        EXPECT_EQ(done.state, ExportState::failed);
        EXPECT_EQ(done.error, std::optional<std::string>(kExportNoRecordsError));
        EXPECT_EQ(done.done, 0);
        // Hidden files are listed too, so that a temporary file with a leading dot would not go
        // unnoticed.
        EXPECT_TRUE(QDir(dirs.documents()).entryList(QDir::Files | QDir::Hidden).isEmpty())
            << "neither the file nor a part of it";
    }
    // Opening a database with SQLite can create the file, so a failed export must not leave an
    // empty one behind for this device.
    EXPECT_FALSE(QFile::exists(neverSynced + QStringLiteral("/telemetry.db"))) << "nothing is created for it";
}

// Spreadsheet programs may evaluate a cell that begins with = or -, so such target IDs get an
// apostrophe in front. An ordinary ID must stay as it is.
TEST(ExportJob, CsvTargetIdsThatLookLikeFormulasAreGuardedAndNumbersAreNot)
{
    testsupport::TempAppDirs dirs;
    const QString folder = dirs.appSupport() + QStringLiteral("/dev");
    RecordSource source;
    const std::string hostile = "=HYPERLINK(\"x\")";
    source.setRecordCount(hostile, 1);
    source.setRecordCount("-5", 1);
    source.setRecordCount("T1", 1);
    fillTelemetry(folder, source);
    const QString output = dirs.documents() + QStringLiteral("/dev.csv");
    ExportRequest request;
    // The format is left unset here, so the test relies on a new ExportRequest standing for CSV.
    request.fields = ExportFields {}.copyWith(true);
    request.databasePath = folder.toStdString();
    request.outputPath = output.toStdString();
    request.targetIds = {hostile, "-5", "T1"};
    const ExportProgress done = exportNow(request);
    ASSERT_EQ(done.state, ExportState::finished) << done.error.value_or("");
    QFile file(output);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    // The header and one line for each of the three targets, in the order of targetIds.
    ASSERT_GE(lines.size(), 4);
    // The guard comes first and the CSV quoting second: =HYPERLINK("x") becomes '=HYPERLINK("x"),
    // and because it contains quotes the field is then wrapped in quotes with the inner ones
    // doubled.
    EXPECT_TRUE(lines[1].startsWith("\"'=HYPERLINK(\"\"x\"\")\",")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith("'-5,")) << lines[2].toStdString();
    EXPECT_TRUE(lines[3].startsWith("T1,")) << lines[3].toStdString();
    // Looks at the whole line, so a guard on any of its value or time columns would fail the test
    // too.
    EXPECT_FALSE(lines[3].contains('\'')) << "numbers and times are written as they are";
    // No temporary file is left beside the export.
    EXPECT_EQ(QDir(dirs.documents()).entryList(QDir::Files | QDir::Hidden), QStringList {QStringLiteral("dev.csv")});
}

// Rows are written while other connections count them (each target's span of time cut
// into slices): progress carries the counted total, with or without a time window, for a
// target of one row and one without any, and a stop in the middle ends the job (and its
// count) without a file.
TEST(ExportJob, ProgressCarriesTheCountedTotalAndAStopEndsTheCountToo)
{
    testsupport::TempAppDirs dirs;
    const QString folder = dirs.appSupport() + QStringLiteral("/dev");
    // A record every millisecond: a slice boundary always falls on a record.
    RecordSource source(RecordSource::Options {11, 1704067200000, 1});
    source.setRecordCount("T1", 40000);
    source.setRecordCount("T2", 30000);
    source.setRecordCount("T3", 1);
    fillTelemetry(folder, source);
    ExportRequest request;
    request.fields = ExportFields {true, true, true, true, true};
    request.databasePath = folder.toStdString();
    // T1, T2 and T3 add up to 40000 + 30000 + 1 = 70001 rows. T9 has no records and must add
    // nothing to the total.
    request.targetIds = {"T1", "T2", "T3", "T9"};
    hub::ExportOptions options;
    // An interval of zero asks for reports without a pause between them, so the test gets to see
    // the job in the middle of its work.
    options.progressInterval = std::chrono::milliseconds(0);

    // The window runs from T1's record 1000 to its record 20999, both included.
    const std::int64_t from = source.record("T1", 1000).ts;
    const std::int64_t to = source.record("T1", 20999).ts;
    // Counted from the source itself, with both ends inclusive, because records of the other
    // targets may fall into the window as well.
    std::int64_t inWindow = 0;
    for (const auto& [target, count] : source.recordCounts()) {
        for (std::int64_t i = 0; i < count; ++i) {
            const std::int64_t ts = source.record(target, i).ts;
            inWindow += ts >= from && ts <= to;
        }
    }
    const struct {
        ExportFormat format;
        std::optional<std::int64_t> start, end;
        std::int64_t rows;
    } cases[] = {
        {ExportFormat::csv, std::nullopt, std::nullopt, 70001},
        {ExportFormat::xlsx, std::nullopt, std::nullopt, 70001},
        {ExportFormat::csv, from, to, inWindow},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.format == ExportFormat::csv ? "csv" : "xlsx") + (c.start ? " window" : ""));
        request.format = c.format;
        request.startTime = c.start;
        request.endTime = c.end;
        // The folder is kept between cases, so from the second one on the export has to finish
        // although all.out already exists.
        request.outputPath = (dirs.documents() + QStringLiteral("/all.out")).toStdString();
        std::atomic<bool> stop {false};
        std::vector<ExportProgress> seen;
        const ExportProgress done = hub::runExport(
            request, stop, [&](const ExportProgress& p) { seen.push_back(p); }, options);
        ASSERT_EQ(done.state, ExportState::finished) << done.error.value_or("");
        EXPECT_EQ(done.total, c.rows);
        EXPECT_EQ(done.done, c.rows);
        for (const ExportProgress& p : seen) {
            // Reports made before the first row are passed over, as the total need not be known by
            // then. Once rows are written, it must be the final one.
            if (p.done > 0) {
                EXPECT_EQ(p.total, c.rows) << "at " << p.done;
            }
        }

        request.outputPath = (dirs.documents() + QStringLiteral("/stopped.out")).toStdString();
        // Raises the stop flag from inside the progress callback, at the first report with rows
        // written, so the job is surely under way. The flag is still false from the finished run
        // above, and each case makes a new one.
        const ExportProgress stopped = hub::runExport(
            request, stop, [&](const ExportProgress& p) { stop = stop || p.done > 0; }, options);
        EXPECT_EQ(stopped.state, ExportState::stopped);
        // The finished all.out is still in the folder, so only names containing "stopped" are
        // looked for. The wildcards on both sides also catch a temporary file with something added
        // before or after the name.
        EXPECT_EQ(
            QDir(dirs.documents()).entryList({QStringLiteral("*stopped*")}, QDir::Files | QDir::Hidden), QStringList());
    }
}

// Points the program-wide module path at three unusable places in turn, then back at the real
// module. The order matters: the CSV export has to run while the path is still broken.
TEST(ExportJob, WithoutItsSpreadsheetModuleAnXlsxExportFailsAndSaysWhyAndCsvStillWorks)
{
    testsupport::TempAppDirs dirs;
    const QString folder = dirs.appSupport() + QStringLiteral("/dev");
    RecordSource source;
    source.setRecordCount("T1", 20);
    fillTelemetry(folder, source);
    // Builds a fresh request for each export, so that only format and file name differ between
    // them.
    const auto request = [&](ExportFormat format, const QString& file) {
        ExportRequest r;
        r.format = format;
        r.fields = ExportFields {true, true, true, true, true};
        r.databasePath = folder.toStdString();
        r.outputPath = (dirs.documents() + file).toStdString();
        r.targetIds = {"T1"};
        return r;
    };
    const QString notALibrary = dirs.root() + QStringLiteral("/libwy_xlsx.so");
    {
        // The inner scope closes the file, which flushes its text to disk before the loader is
        // pointed at it.
        QFile file(notALibrary);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a library");
    }
    const struct {
        const char* name;
        std::string path;
        const char* why;
    } cases[] = {
        {"a module file that does not exist", (dirs.root() + QStringLiteral("/no-such-module.so")).toStdString(),
            "Cannot write the export file: the spreadsheet module is missing: "},
        {"a relative path", "libwy_xlsx.so",
            "Cannot write the export file: the spreadsheet module's path is not absolute"},
        {"a file that is no library", notALibrary.toStdString(),
            "Cannot write the export file: the spreadsheet module does not load: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setXlsxModulePath(c.path);
        const ExportProgress failed = exportNow(request(ExportFormat::xlsx, QStringLiteral("/dev.xlsx")));
        EXPECT_EQ(failed.state, ExportState::failed);
        // rfind with position 0 matches only at the start of the text. What follows the colon,
        // where there is one, is left unchecked.
        EXPECT_EQ(failed.error.value_or("").rfind(c.why, 0), 0u) << failed.error.value_or("");
        EXPECT_TRUE(QDir(dirs.documents()).entryList(QDir::Files | QDir::Hidden).isEmpty())
            << "neither the file nor a part of it";
    }
    // The path still names the file that is no library, so success here shows that CSV does not
    // need the module.
    const ExportProgress csv = exportNow(request(ExportFormat::csv, QStringLiteral("/dev.csv")));
    EXPECT_EQ(csv.state, ExportState::finished) << csv.error.value_or("");

    // The module found again: the next export loads it.
    setXlsxModulePath(WY_XLSX_MODULE_PATH);
    // A failed load must not be remembered: the same program has to succeed once the path is
    // right.
    const ExportProgress done = exportNow(request(ExportFormat::xlsx, QStringLiteral("/dev.xlsx")));
    ASSERT_EQ(done.state, ExportState::finished) << done.error.value_or("");
    // Twenty records and the header row.
    EXPECT_EQ(readSpreadsheet(dirs.documents() + QStringLiteral("/dev.xlsx"))["sheets"][0]["rows"].size(), 21u);
}
