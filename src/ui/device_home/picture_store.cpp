#include "ui/device_home/picture_store.h"

#include "core/folders.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <limits>

QString pictureFileName(std::int64_t cameraId, qint64 receiptMs)
{
    return QString::number(cameraId) + QStringLiteral("_image_") + QString::number(receiptMs) + QStringLiteral(".jpg");
}

QString cameraPictureFolder(const QString& deviceId, std::int64_t cameraId)
{
    if (cameraId < 0 || cameraId > std::numeric_limits<int>::max()) {
        throw std::runtime_error("camera id out of range: " + std::to_string(cameraId));
    }
    return getCameraImagePath(deviceId, static_cast<int>(cameraId));
}

std::optional<qint64> pictureTimeOfPath(const QString& path)
{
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
    std::sort(times.begin(), times.end());
    return times;
}

qsizetype lowerBoundIndex(const QList<qint64>& times, qint64 t)
{
    if (times.isEmpty()) {
        return -1;
    }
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

StoredPicture storePicture(const QString& deviceId, std::int64_t cameraId, const QString& base64, qint64 receiptMs)
{
    const auto result = QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!result || result.decoded.isEmpty()) {
        throw PictureDecodeError("the picture is not Base64 text");
    }
    const QByteArray& bytes = result.decoded;
    QImage image = QImage::fromData(bytes, "JPG");
    if (image.isNull()) {
        throw PictureDecodeError("the picture is not a JPEG picture");
    }
    const QString folder = cameraPictureFolder(deviceId, cameraId);
    if (!QDir().mkpath(folder)) {
        throw std::runtime_error("the folder cannot be created: " + folder.toStdString());
    }
    const QString path = folder + QLatin1Char('/') + pictureFileName(cameraId, receiptMs);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        throw std::runtime_error(
            "the picture cannot be written to " + path.toStdString() + ": " + file.errorString().toStdString());
    }
    return StoredPicture {cameraId, receiptMs, path, std::move(image)};
}

QImage readStoredPicture(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QImage::fromData(file.readAll(), "JPG");
}
