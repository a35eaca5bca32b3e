/*
 * Checks the CSV export from cell to file: quoting, the guard on cells that a spreadsheet would
 * run, local time stamps, file names, and saving. The expected times depend on the process's time
 * zone, so tests that compare them set it first through a scoped object that puts the old one
 * back. Saving runs as a coroutine against a temporary folder and reports failure in its result.
 */
#include "core/telemetry_csv.h"

#include "support/coro_test.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <ctime>

namespace {

// Sets the process's local time zone (a POSIX rule, no zone database needed) for one test.
class LocalZone {
public:
    // Both the value and whether it was set are kept, since qgetenv gives an empty array for an
    // unset variable too. tzset() makes the C library read the new rule.
    explicit LocalZone(const char* rule)
        : m_saved(qgetenv("TZ"))
        , m_had(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", rule);
        tzset();
    }
    ~LocalZone()
    {
        // A variable that was unset is removed again, because an empty TZ is not the same as none.
        if (m_had) {
            qputenv("TZ", m_saved);
        } else {
            qunsetenv("TZ");
        }
        tzset();
    }

private:
    QByteArray m_saved;
    bool m_had;
};

QDateTime utc(int y, int mo, int d, int h, int mi, int s, int ms)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), QTimeZone::utc());
}

TEST(TelemetryCsvTest, HeaderQuotingAndValues)
{
    // POSIX counts hours west of Greenwich as positive, so XST-8 is UTC+08:00 and the 01:05:03
    // below is written as 09:05:03.
    LocalZone zone("XST-8");
    const CsvBuildRequest request {{
        {QStringLiteral("Pier 1, north"), QStringLiteral("dx"), utc(2025, 3, 7, 1, 5, 3, 42), 3.0},
        {QStringLiteral("Pier \"2\""), QStringLiteral("d\"y"), utc(2025, 3, 7, 1, 5, 4, 0), -0.125},
        {QStringLiteral("line\nbreak"), QStringLiteral("cr\ronly"), utc(2025, 3, 7, 1, 5, 5, 999), 1e21},
    }};
    // A comma, a quote or a line feed puts the cell in quotes, with inner quotes doubled; a lone
    // carriage return does not. Whole numbers keep their ".0", and the header has a space before
    // its first comma.
    EXPECT_EQ(buildTelemetryCsv(request),
        QStringLiteral("monitoring_point ,metric,ts,value\n"
                       "\"Pier 1, north\",dx,2025-03-07T09:05:03.042+08:00,3.0\n"
                       "\"Pier \"\"2\"\"\",\"d\"\"y\",2025-03-07T09:05:04.000+08:00,-0.125\n"
                       "\"line\nbreak\",cr\ronly,2025-03-07T09:05:05.999+08:00,1e+21\n"));
    // With no rows the header is still written.
    EXPECT_EQ(buildTelemetryCsv(CsvBuildRequest {}), QStringLiteral("monitoring_point ,metric,ts,value\n"));
}

TEST(TelemetryCsvTest, TextCellsThatWouldOpenAsFormulasAreGuarded)
{
    LocalZone zone("XST-8");
    const CsvBuildRequest request {{
        {QStringLiteral("=HYPERLINK(\"x\")"), QStringLiteral("+dx"), utc(2025, 3, 7, 1, 5, 3, 0), -2.5},
        {QStringLiteral("@p"), QStringLiteral("\tm"), utc(2025, 3, 7, 1, 5, 4, 0), 1.0},
        {QStringLiteral("-1"), QStringLiteral("d-x"), utc(2025, 3, 7, 1, 5, 5, 0), 2.0},
    }};
    // The apostrophe is added before quoting, so it lands inside the quotes. Only the first
    // character counts: "-1" is guarded but "d-x" is not. Numbers in the value column are left
    // alone, so -2.5 stays a number.
    EXPECT_EQ(buildTelemetryCsv(request),
        QStringLiteral("monitoring_point ,metric,ts,value\n"
                       "\"'=HYPERLINK(\"\"x\"\")\",'+dx,2025-03-07T09:05:03.000+08:00,-2.5\n"
                       "'@p,'\tm,2025-03-07T09:05:04.000+08:00,1.0\n"
                       "'-1,d-x,2025-03-07T09:05:05.000+08:00,2.0\n"));
}

TEST(TelemetryCsvTest, TimeUsesTheLocalOffsetAtThatMoment)
{
    {
        LocalZone zone("YST3");
        // Three hours west of 01:00 UTC is 22:00 on the day before, so the date has to move with
        // the hour.
        EXPECT_EQ(telemetryCsvTime(utc(2025, 1, 2, 1, 0, 0, 5)), QStringLiteral("2025-01-01T22:00:00.005-03:00"));
    }
    {
        LocalZone zone("IST-5:30");
        EXPECT_EQ(telemetryCsvTime(utc(2025, 1, 2, 1, 0, 0, 5)), QStringLiteral("2025-01-02T06:30:00.005+05:30"));
    }
    {
        // a zone with summer time: the offset of the reading's own moment
        LocalZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
        // The rule starts summer time on the last Sunday of March and ends it on the last Sunday
        // of October. One zone therefore gives +01:00 in January and +02:00 in July.
        EXPECT_EQ(telemetryCsvTime(utc(2025, 1, 15, 12, 0, 0, 0)), QStringLiteral("2025-01-15T13:00:00.000+01:00"));
        EXPECT_EQ(telemetryCsvTime(utc(2025, 7, 15, 12, 0, 0, 0)), QStringLiteral("2025-07-15T14:00:00.000+02:00"));
    }
    {
        LocalZone zone("UTC0");
        // A year below 1000 is written without a leading zero.
        EXPECT_EQ(telemetryCsvTime(utc(987, 6, 5, 4, 3, 2, 1)), QStringLiteral("987-06-05T04:03:02.001+00:00"));
    }
    EXPECT_EQ(telemetryCsvTime(QDateTime()), QString());
}

TEST(TelemetryCsvTest, FileNames)
{
    const QDateTime day(QDate(2025, 1, 5), QTime(10, 0));
    // Blank parts become "data". Names are trimmed first, then path separators, reserved
    // characters and control characters each turn into an underscore. ".." may stay, since the
    // text joined to it means it no longer names the parent folder.
    const struct {
        QString name;
        QString metric;
        QString file;
    } cases[] = {
        {QStringLiteral("Site A/B"), QStringLiteral("dx"), QStringLiteral("Site A_B_dx_2025-01-05.csv")},
        {QString(), QStringLiteral("  "), QStringLiteral("data_data_2025-01-05.csv")},
        {QStringLiteral("  a\\b:c*d?e\"f<g>h|i  "), QStringLiteral("dy"),
            QStringLiteral("a_b_c_d_e_f_g_h_i_dy_2025-01-05.csv")},
        {QStringLiteral(".."), QStringLiteral("x\ny") + QChar(0) + QStringLiteral("z"),
            QStringLiteral(".._x_y_z_2025-01-05.csv")},
        {QStringLiteral("监测项目"), QStringLiteral("dz"), QStringLiteral("监测项目_dz_2025-01-05.csv")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(telemetryCsvFileName(CsvSaveRequest {QString(), c.name, c.metric, day}), c.file)
            << c.name.toStdString();
    }
}

TEST(TelemetryCsvTest, SaveNeverOverwrites)
{
    QTemporaryDir root;
    // Neither folder exists yet, so the first save has to create both levels.
    const QString dir = root.filePath(QStringLiteral("project-1/exports"));
    const QDateTime day(QDate(2025, 1, 5), QTime(10, 0));
    const QString text
        = QStringLiteral("monitoring_point ,metric,ts,value\n测点,dx,2025-01-05T10:00:00.000+08:00,1.0\n");
    QStringList names;
    // The loop number ends each text, so the three saves differ and the check below can tell which
    // one the first file holds.
    for (int i = 0; i < 3; ++i) {
        const CsvSaveResult r = testsupport::runTask(saveTelemetryCsv(
            CsvSaveRequest {dir, QStringLiteral("Site A/B"), QStringLiteral("dx"), day, text + QString::number(i)}));
        EXPECT_TRUE(r.success) << r.message.toStdString();
        EXPECT_EQ(r.message, QStringLiteral("保存成功"));
    }
    EXPECT_EQ(QDir(dir).entryList(QDir::Files, QDir::Name),
        (QStringList {"Site A_B_dx_2025-01-05.csv", "Site A_B_dx_2025-01-05_2.csv", "Site A_B_dx_2025-01-05_3.csv"}));
    QFile first(QDir(dir).filePath(QStringLiteral("Site A_B_dx_2025-01-05.csv")));
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    const QByteArray bytes = first.readAll();
    EXPECT_EQ(bytes, (text + QStringLiteral("0")).toUtf8()) << "UTF-8 without a byte-order mark, first file kept";
}

TEST(TelemetryCsvTest, SaveFailureIsAResult)
{
    QTemporaryDir root;
    // a plain file where the folder should be
    const QString blocker = root.filePath(QStringLiteral("blocker"));
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // No folder can be made beneath a plain file, so the save must fail, and it must do so through
    // its result rather than by throwing.
    const CsvSaveResult r = testsupport::runTask(saveTelemetryCsv(CsvSaveRequest {blocker + QStringLiteral("/sub"),
        QStringLiteral("p"), QStringLiteral("dx"), QDateTime::currentDateTime(), QStringLiteral("x")}));
    EXPECT_FALSE(r.success);
    EXPECT_TRUE(r.message.startsWith(QStringLiteral("保存失败: "))) << r.message.toStdString();
}

} // namespace
