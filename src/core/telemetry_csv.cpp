/*
 * Formats telemetry rows as CSV text and saves such text under a file name not yet taken. Building
 * and saving are separate: buildTelemetryCsv returns text, and saveTelemetryCsv writes whatever
 * csvText its request holds. The save runs saveNow on a pool thread and hands failures back as a
 * CsvSaveResult.
 */
#include "core/telemetry_csv.h"

#include "core/number_text.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>
#include <QtConcurrent/QtConcurrentRun>

#include <cstdlib>

namespace {

// A field with a comma, a double quote or a line feed goes in double quotes, with
// every double quote doubled; a carriage return alone does not need quotes.
void appendField(QString& out, const QString& field)
{
    if (field.contains(QLatin1Char(',')) || field.contains(QLatin1Char('"')) || field.contains(QLatin1Char('\n'))) {
        out += QLatin1Char('"');
        QString inner = field;
        // Doubling is done before the outer quotes are added, so those stay single: a"b is written
        // as "a""b".
        inner.replace(QLatin1String("\""), QLatin1String("\"\""));
        out += inner;
        out += QLatin1Char('"');
    } else {
        out += field;
    }
}

QString twoDigits(int v)
{
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

QString dateText(const QDate& date)
{
    return QString::number(date.year()) + QLatin1Char('-') + twoDigits(date.month()) + QLatin1Char('-')
        + twoDigits(date.day());
}

QString cleanNamePart(const QString& part)
{
    // Trimming comes first so that a part of blanks only also becomes "data". Different parts may
    // end up equal ("a/b" and "a:b" both give "a_b"); the numbering in saveNow then keeps their
    // files apart.
    const QString trimmed = part.trimmed();
    if (trimmed.isEmpty()) {
        return QStringLiteral("data");
    }
    QString out;
    out.reserve(trimmed.size());
    for (const QChar c : trimmed) {
        static const QString kRefused = QStringLiteral("\\/:*?\"<>|");
        if (kRefused.contains(c) || c.unicode() < 0x20 || c.unicode() == 0x7f) {
            out += QLatin1Char('_');
        } else {
            out += c;
        }
    }
    return out;
}

CsvSaveResult failure(const QString& error)
{
    return CsvSaveResult {false, QStringLiteral("保存失败: ") + error};
}

constexpr int kMaxNameAttempts = 100000;

CsvSaveResult saveNow(const CsvSaveRequest& request)
{
    QDir dir(request.directory);
    // An empty path must be refused here, because QDir takes it as the current directory. mkpath
    // also creates missing parents and succeeds when the folder already exists.
    if (request.directory.isEmpty() || !dir.mkpath(QStringLiteral("."))) {
        return failure(QStringLiteral("Unable to create directory %1").arg(request.directory));
    }
    const QString fileName = telemetryCsvFileName(request);
    // The 4 must match the length of the ".csv" that telemetryCsvFileName appends.
    const QString stem = fileName.chopped(4); // without ".csv"
    const QByteArray bytes = request.csvText.toUtf8();
    // The first try uses the plain name, the second puts "_2" before ".csv". The limit makes the
    // search end with a failure instead of running on.
    for (int n = 1; n <= kMaxNameAttempts; ++n) {
        const QString candidate
            = n == 1 ? fileName : stem + QLatin1Char('_') + QString::number(n) + QStringLiteral(".csv");
        const QString path = dir.filePath(candidate);
        if (QFileInfo::exists(path)) {
            continue;
        }
        QFile file(path);
        // NewOnly fails rather than open a file that appeared meanwhile.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            // Tells a name taken since the check above, which moves on to the next number, from a
            // real failure such as a missing permission, which would fail for every number.
            if (QFileInfo::exists(path)) {
                continue;
            }
            return failure(file.errorString());
        }
        // QFile buffers writes, so a full disk may show only at the flush; both results have to be
        // checked.
        if (file.write(bytes) != bytes.size() || !file.flush()) {
            // The text is copied before close and remove, which can reset the file's error.
            const QString error = file.errorString();
            file.close();
            file.remove();
            return failure(error);
        }
        file.close();
        return CsvSaveResult {true, QStringLiteral("保存成功")};
    }
    return failure(QStringLiteral("No free file name for %1").arg(fileName));
}

} // namespace

QString telemetryCsvTime(const QDateTime& time)
{
    if (!time.isValid()) {
        return QString();
    }
    const QDateTime local = time.toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    // The offset belongs to this moment, so times on either side of a daylight saving change carry
    // different offsets.
    const int offset = local.offsetFromUtc();
    // The sign is written once, so hours and minutes are taken from the absolute value: -12600
    // seconds gives "-", 3 and 30, written "-03:30".
    const int absOffset = std::abs(offset);
    return dateText(d) + QLatin1Char('T') + twoDigits(t.hour()) + QLatin1Char(':') + twoDigits(t.minute())
        + QLatin1Char(':') + twoDigits(t.second()) + QLatin1Char('.')
        + QStringLiteral("%1").arg(t.msec(), 3, 10, QLatin1Char('0'))
        + (offset < 0 ? QLatin1Char('-') : QLatin1Char('+')) + twoDigits(absOffset / 3600) + QLatin1Char(':')
        + twoDigits((absOffset % 3600) / 60);
}

// A text cell from a device or the platform that a spreadsheet would open as a formula
// ("=", "+", "-", "@", a tab or a carriage return first) is written with a leading "'".
static QString guardedText(const QString& text)
{
    if (!text.isEmpty()) {
        const QChar first = text.front();
        if (first == QLatin1Char('=') || first == QLatin1Char('+') || first == QLatin1Char('-')
            || first == QLatin1Char('@') || first == QLatin1Char('\t') || first == QLatin1Char('\r')) {
            return QLatin1Char('\'') + text;
        }
    }
    return text;
}

QString buildTelemetryCsv(const CsvBuildRequest& request)
{
    QString out = QStringLiteral("monitoring_point ,metric,ts,value\n");
    for (const TelemetryCsvRow& row : request.rows) {
        // The guard runs before the quoting, so the "'" lands inside the quotes: =A,1 becomes
        // "'=A,1".
        appendField(out, guardedText(row.pointName));
        out += QLatin1Char(',');
        appendField(out, guardedText(row.metric));
        out += QLatin1Char(',');
        appendField(out, telemetryCsvTime(row.time));
        out += QLatin1Char(',');
        // The number skips guardedText, as a leading "'" would turn a negative value into text.
        out += formatNumber(row.value);
        out += QLatin1Char('\n');
    }
    return out;
}

QString telemetryCsvFileName(const CsvSaveRequest& request)
{
    // The day is taken as request.date holds it, without the conversion to local time that
    // telemetryCsvTime makes.
    return cleanNamePart(request.name) + QLatin1Char('_') + cleanNamePart(request.metric) + QLatin1Char('_')
        + dateText(request.date.date()) + QStringLiteral(".csv");
}

// The request is taken by value so that it lives in the coroutine frame and outlasts the caller's
// object while the save is suspended.
QCoro::Task<CsvSaveResult> saveTelemetryCsv(CsvSaveRequest request)
{
    try {
        // The worker gets its own copy of the request and shares no data with the caller.
        QFuture<CsvSaveResult> future = QtConcurrent::run([request] {
            // Caught on the worker so that the error's own text reaches the result; the outer
            // handler covers starting and awaiting the task.
            try {
                return saveNow(request);
            } catch (const std::exception& e) {
                return failure(QString::fromUtf8(e.what()));
            }
        });
        co_return co_await future;
    } catch (const std::exception& e) {
        co_return failure(QString::fromUtf8(e.what()));
    }
}
