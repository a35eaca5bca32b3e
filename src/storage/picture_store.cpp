/*
 * Stores pushed camera pictures as files and finds them again by the time in their names, so the
 * folder listing serves as the index. The free functions translate between camera ids, times,
 * names and days. The functions ending in Of run on worker threads with copied arguments and hand
 * failures back as text. The coroutine methods start them, wait, and turn that text into an
 * exception or, for pushed pictures, into a log line and signals.
 */
#include "storage/picture_store.h"

#include "core/async/waits.h"
#include "core/error_text.h"
#include "core/folders.h"
#include "core/input_limits.h"
#include "core/log.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QtConcurrent>

#include <algorithm>
#include <limits>
#include <stdexcept>

// Camera 3 and time 1750000000000 give 3_image_1750000000000.jpg, from which pictureTimeOfPath
// reads the time back. Two pictures of one camera in the same millisecond share a name, and the
// later one replaces the file.
QString pictureFileName(std::int64_t cameraId, qint64 receiptMs)
{
    return QString::number(cameraId) + QStringLiteral("_image_") + QString::number(receiptMs) + QStringLiteral(".jpg");
}

QString cameraPictureFolder(const QString& deviceId, std::int64_t cameraId)
{
    // Tested before the cast to int, which would otherwise turn 4294967297 into 1 and pick another
    // camera's folder.
    if (cameraId < 0 || cameraId > std::numeric_limits<int>::max()) {
        throw std::runtime_error("camera id out of range: " + std::to_string(cameraId));
    }
    return getCameraImagePath(deviceId, static_cast<int>(cameraId));
}

std::optional<qint64> pictureTimeOfPath(const QString& path)
{
    // The last underscore counts because the names hold two: 3_image_1700.jpg leaves 1700.jpg,
    // which is cut at its dot to 1700.
    const qsizetype underscore = path.lastIndexOf(QLatin1Char('_'));
    if (underscore < 0) {
        return std::nullopt;
    }
    QString rest = path.mid(underscore + 1);
    const qsizetype dot = rest.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        rest.truncate(dot);
    }
    bool ok = false;
    const qint64 time = rest.toLongLong(&ok, 10);
    if (!ok) {
        return std::nullopt;
    }
    return time;
}

QList<qint64> readPictureTimes(const QString& folder)
{
    const QDir dir(folder);
    if (!dir.exists()) {
        throw std::runtime_error("the folder does not exist: " + folder.toStdString());
    }
    if (!QFileInfo(folder).isReadable()) {
        throw std::runtime_error("the folder cannot be read: " + folder.toStdString());
    }
    QList<qint64> times;
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot)) {
        if (const std::optional<qint64> time = pictureTimeOfPath(entry.fileName())) {
            times.append(*time);
        }
    }
    // Names sort as text, with 1000 before 999, so the times are sorted as numbers.
    // lowerBoundIndex and pictureDateRange depend on this order.
    std::sort(times.begin(), times.end());
    return times;
}

qsizetype lowerBoundIndex(const QList<qint64>& times, qint64 t)
{
    if (times.isEmpty()) {
        return -1;
    }
    // With the times 100, 200 and 300, t = 150 gives 1, t = 200 gives 1 and t = 400 gives 2, the
    // last.
    const auto it = std::lower_bound(times.cbegin(), times.cend(), t);
    return it == times.cend() ? times.size() - 1 : it - times.cbegin();
}

std::pair<QDate, QDate> pictureDateRange(const QList<qint64>& times)
{
    if (times.isEmpty()) {
        return {QDate(2025, 6, 1), QDate(2026, 6, 1)};
    }
    return {QDateTime::fromMSecsSinceEpoch(times.first()).date(), QDateTime::fromMSecsSinceEpoch(times.last()).date()};
}

QList<qint64> picturesOfDay(const QList<qint64>& times, const QDate& day)
{
    // Local midnight, matching the local dates of pictureDateRange. The end is excluded, so a
    // picture exactly 86,400,000 ms after the start is not counted in this day.
    const qint64 start = QDateTime(day, QTime(0, 0)).toMSecsSinceEpoch();
    const qint64 end = start + 86'400'000;
    QList<qint64> found;
    for (qint64 t : times) {
        if (t >= start && t < end) {
            found.append(t);
        }
    }
    return found;
}

bool dayHasPictures(const QList<qint64>& times, const QDate& day)
{
    return !picturesOfDay(times, day).isEmpty();
}

namespace {

// A pushed picture that cannot be decoded.
class PictureDecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A pushed picture decoded, with its bytes for the file.
struct DecodedPicture {
    QByteArray bytes;
    QVariant picture;
};

// Decodes a pushed picture (Base64 of a JPEG). Throws PictureDecodeError when it does
// not decode or its text is longer than inputlimits::kPictureBase64Bytes (refused
// without being decoded).
DecodedPicture decodePushed(const QString& base64, const PictureDecoder& decode)
{
    if (base64.size() > inputlimits::kPictureBase64Bytes) {
        throw PictureDecodeError("the picture's Base64 text is longer than "
            + std::to_string(inputlimits::kPictureBase64Bytes / inputlimits::kMiB) + " MB");
    }
    // Without the abort option Qt skips characters outside the alphabet and returns damaged bytes.
    // An empty text decodes without error to zero bytes, hence the second test.
    const auto result = QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!result || result.decoded.isEmpty()) {
        throw PictureDecodeError("the picture is not Base64 text");
    }
    QVariant picture = decode ? decode(result.decoded) : QVariant();
    if (!picture.isValid()) {
        throw PictureDecodeError("the picture is not a JPEG picture");
    }
    return {result.decoded, std::move(picture)};
}

// Writes a picture's bytes, complete, to the camera's folder (created when missing)
// under the receipt time and returns the path. Throws std::runtime_error when it cannot
// be stored, UnsafePathComponentError for a device id that cannot name a folder.
QString writePushed(const QString& deviceId, std::int64_t cameraId, const QByteArray& bytes, qint64 receiptMs)
{
    const QString folder = cameraPictureFolder(deviceId, cameraId);
    if (!QDir().mkpath(folder)) {
        throw std::runtime_error("the folder cannot be created: " + folder.toStdString());
    }
    const QString path = folder + QLatin1Char('/') + pictureFileName(cameraId, receiptMs);
    // QSaveFile writes to a temporary file and puts it under the final name at commit(). When
    // opening or writing fails, commit() is not reached and an older file of that name stays as it
    // was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        throw std::runtime_error(
            "the picture cannot be written to " + path.toStdString() + ": " + file.errorString().toStdString());
    }
    return path;
}

// What a worker thread hands back: the result, or the failure's text (exceptions do
// not cross QtConcurrent).
template <typename T> struct WorkerResult {
    T value {};
    QString error;
    bool undecodable = false;
};

WorkerResult<QList<qint64>> readTimesOf(QString deviceId, std::int64_t cameraId)
{
    try {
        return {readPictureTimes(cameraPictureFolder(deviceId, cameraId)), {}};
    } catch (const std::exception& e) {
        return {{}, exceptionText(e)};
    }
}

WorkerResult<QVariant> readPictureOf(QString deviceId, std::int64_t cameraId, qint64 timeMs, PictureDecoder decode)
{
    try {
        const QString path
            = cameraPictureFolder(deviceId, cameraId) + QLatin1Char('/') + pictureFileName(cameraId, timeMs);
        QFile file(path);
        QVariant picture;
        if (file.open(QIODevice::ReadOnly)) {
            picture = decode ? decode(file.readAll()) : QVariant();
        }
        if (!picture.isValid()) {
            return {{}, QStringLiteral("the picture cannot be read: ") + path};
        }
        return {std::move(picture), {}};
    } catch (const std::exception& e) {
        return {{}, exceptionText(e)};
    }
}

// Three outcomes: no value with an error when decoding failed, a value with an empty path and an
// error when writing failed, and a value with its path and no error when the file is complete.
WorkerResult<std::optional<StoredPicture>> storePushedOf(
    QString deviceId, std::int64_t cameraId, QString base64, qint64 receiptMs, PictureDecoder decode)
{
    DecodedPicture decoded;
    try {
        decoded = decodePushed(base64, decode);
    } catch (const std::exception& e) {
        return {std::nullopt, exceptionText(e), true};
    }
    StoredPicture stored {cameraId, receiptMs, {}, std::move(decoded.picture)};
    try {
        stored.path = writePushed(deviceId, cameraId, decoded.bytes, receiptMs);
    } catch (const std::exception& e) {
        return {std::move(stored), exceptionText(e)};
    }
    return {std::move(stored), {}};
}

} // namespace

// The decoder may be empty, but the clock is called without a test by storePushed and has to be
// callable.
PictureStore::PictureStore(QString deviceId, PictureDecoder decoder, Clock clock, QObject* parent)
    : QObject(parent)
    , m_deviceId(std::move(deviceId))
    , m_decoder(std::move(decoder))
    , m_clock(std::move(clock))
{
}

// The count is a plain int, so viewers belong on the thread that uses the store.
PictureStore::Viewer::Viewer(PictureStore* store)
    : m_store(store)
{
    if (m_store) {
        ++m_store->m_viewers;
    }
}

PictureStore::Viewer::~Viewer()
{
    if (m_store) {
        --m_store->m_viewers;
    }
}

QCoro::Task<QList<qint64>> PictureStore::readTimes(std::int64_t cameraId) const
{
    QFuture<WorkerResult<QList<qint64>>> reading = QtConcurrent::run(readTimesOf, m_deviceId, cameraId);
    QCoro::Task<WorkerResult<QList<qint64>>> waiting = finishedFuture(std::move(reading));
    // Nothing of the store is touched after this wait, because the worker got copies of the id and
    // camera number.
    const WorkerResult<QList<qint64>> read = co_await std::move(waiting);
    if (!read.error.isEmpty()) {
        throw std::runtime_error(read.error.toStdString());
    }
    co_return read.value;
}

QCoro::Task<QVariant> PictureStore::readPicture(std::int64_t cameraId, qint64 timeMs) const
{
    QFuture<WorkerResult<QVariant>> reading = QtConcurrent::run(readPictureOf, m_deviceId, cameraId, timeMs, m_decoder);
    QCoro::Task<WorkerResult<QVariant>> waiting = finishedFuture(std::move(reading));
    const WorkerResult<QVariant> read = co_await std::move(waiting);
    if (!read.error.isEmpty()) {
        throw std::runtime_error(read.error.toStdString());
    }
    co_return read.value;
}

QCoro::Task<> PictureStore::storePushed(QString base64, std::int64_t cameraId)
{
    if (!isViewed()) {
        co_return;
    }
    // The store can be destroyed during the wait below; from then on its signals are sent only
    // through this guard.
    QPointer<PictureStore> self(this);
    // Taken before the work is queued, so the file's time is that of arrival and not of the end of
    // decoding.
    const qint64 receipt = m_clock();
    QFuture<WorkerResult<std::optional<StoredPicture>>> storing
        = QtConcurrent::run(storePushedOf, m_deviceId, cameraId, base64, receipt, m_decoder);
    QCoro::Task<WorkerResult<std::optional<StoredPicture>>> waiting = finishedFuture(std::move(storing));
    const WorkerResult<std::optional<StoredPicture>> stored = co_await std::move(waiting);
    if (!stored.value) {
        debugLog(QStringLiteral("处理图片数据时出错: ") + stored.error);
        if (self) {
            emit pictureUndecodable(cameraId);
        }
        co_return;
    }
    // Decoding and writing have both ended here, so pictureDecoded and pictureStored follow one
    // another; a failed write sends just the first.
    if (self) {
        emit pictureDecoded(*stored.value);
    }
    if (!stored.error.isEmpty()) {
        debugLog(QStringLiteral("保存图像到本地失败: ") + stored.error);
        co_return;
    }
    // Tested again, since a slot of pictureDecoded may have destroyed the store.
    if (self) {
        emit pictureStored(*stored.value);
    }
    debugLog(QStringLiteral("图像已保存到: ") + stored.value->path);
}
