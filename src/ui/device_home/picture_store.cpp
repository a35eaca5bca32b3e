/*
 * Stores camera pictures as JPEG files and works out what to show over them. The receipt time is
 * kept in the file name, so a folder listing gives the sorted list of times that the date and
 * position lookups take. The second half works on targets: it lists the cruise paths and points
 * they offer, corrects a choice against those, and turns the matching targets into boxes.
 */
#include "ui/device_home/picture_store.h"

#include "core/folders.h"
#include "core/input_limits.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>

#include <algorithm>
#include <limits>
#include <set>

QString pictureFileName(std::int64_t cameraId, qint64 receiptMs)
{
    return QString::number(cameraId) + QStringLiteral("_image_") + QString::number(receiptMs) + QStringLiteral(".jpg");
}

// The path helper is given an int, so an id outside 0 to the int maximum is refused before the
// cast could change it into another camera's.
QString cameraPictureFolder(const QString& deviceId, std::int64_t cameraId)
{
    if (cameraId < 0 || cameraId > std::numeric_limits<int>::max()) {
        throw std::runtime_error("camera id out of range: " + std::to_string(cameraId));
    }
    return getCameraImagePath(deviceId, static_cast<int>(cameraId));
}

// Takes the digits between the last underscore and the next dot: "7_image_1700.jpg" gives 1700. A
// name without an underscore, or with anything but a number there, gives none.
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

// Throws for a missing or unreadable folder, so an empty list means that no file name held a time.
// The result is in ascending order, which lowerBoundIndex() and pictureDateRange() depend on.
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

// Index of the first time not before `t`, held to the last entry when all are earlier; -1 for an
// empty list. With 10, 20, 30: 15 and 20 both give 1, and 35 gives 2.
qsizetype lowerBoundIndex(const QList<qint64>& times, qint64 t)
{
    if (times.isEmpty()) {
        return -1;
    }
    const auto it = std::lower_bound(times.cbegin(), times.cend(), t);
    return it == times.cend() ? times.size() - 1 : it - times.cbegin();
}

// Reads only the two ends of the list, as local dates; an empty list gets a fixed range.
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
        // The start is included and the end is not.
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

// Checks and decodes everything before touching the disk, so a rejected picture leaves neither
// folder nor file. PictureDecodeError means bad input, runtime_error a bad camera id or a failed
// write.
StoredPicture storePicture(const QString& deviceId, std::int64_t cameraId, const QString& base64, qint64 receiptMs)
{
    if (base64.size() > inputlimits::kPictureBase64Bytes) {
        throw PictureDecodeError("the picture's Base64 text is longer than "
            + std::to_string(inputlimits::kPictureBase64Bytes / inputlimits::kMiB) + " MB");
    }
    // Without the abort flag, Qt would skip invalid characters and decode what remains.
    const auto result = QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!result || result.decoded.isEmpty()) {
        throw PictureDecodeError("the picture is not Base64 text");
    }
    const QByteArray& bytes = result.decoded;
    QBuffer source;
    source.setData(bytes);
    QImageReader reader(&source, "JPG");
    // Limits the decoded image's memory, which the length of the compressed data does not bound.
    reader.setAllocationLimit(inputlimits::kPictureAllocationMB);
    QImage image = reader.read();
    if (image.isNull()) {
        throw PictureDecodeError("the picture is not a JPEG picture");
    }
    const QString folder = cameraPictureFolder(deviceId, cameraId);
    if (!QDir().mkpath(folder)) {
        throw std::runtime_error("the folder cannot be created: " + folder.toStdString());
    }
    const QString path = folder + QLatin1Char('/') + pictureFileName(cameraId, receiptMs);
    // The data goes to a temporary file that takes the final name on commit, so a failed write
    // leaves no partial picture under it. The received bytes are written as they came, not encoded
    // again.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        throw std::runtime_error(
            "the picture cannot be written to " + path.toStdString() + ": " + file.errorString().toStdString());
    }
    return StoredPicture {cameraId, receiptMs, path, std::move(image)};
}

// Gives a null image both when the file cannot be opened and when it is not a JPEG.
QImage readStoredPicture(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QImage::fromData(file.readAll(), "JPG");
}

// Without a point nothing passes; with a point but no path everything does. With both, the target
// must be on that path and have the point as its own or among its transition points.
bool passesCruiseFilter(const Target& target, const CruiseChoice& choice)
{
    if (!choice.point) {
        return false;
    }
    if (!choice.path) {
        return true;
    }
    if (target.cruisingPath != choice.path) {
        return false;
    }
    if (target.cruisingPoint == choice.point) {
        return true;
    }
    return target.transitionRelation && target.transitionRelation->contains(*choice.point);
}

// The set removes duplicates and puts the paths in ascending order.
QList<std::int64_t> cruisePathsOffered(const QList<Target>& cameraTargets)
{
    std::set<std::int64_t> paths;
    for (const Target& t : cameraTargets) {
        if (t.cruisingPath) {
            paths.insert(*t.cruisingPath);
        }
    }
    return QList<std::int64_t>(paths.begin(), paths.end());
}

QList<std::int64_t> cruisePointsOffered(const QList<Target>& cameraTargets, std::int64_t path)
{
    std::set<std::int64_t> points;
    for (const Target& t : cameraTargets) {
        // A target without a path compares unequal to any path, so it is skipped as well.
        if (t.cruisingPath != path) {
            continue;
        }
        if (t.cruisingPoint) {
            points.insert(*t.cruisingPoint);
        }
        if (t.transitionRelation) {
            points.insert(t.transitionRelation->cbegin(), t.transitionRelation->cend());
        }
    }
    return QList<std::int64_t>(points.begin(), points.end());
}

// Drops what the targets no longer offer. An unknown path clears the point too, while an unknown
// point leaves the path chosen. A point without a path is kept unchecked.
CruiseChoice checkedCruiseChoice(const CruiseChoice& choice, const QList<Target>& cameraTargets)
{
    CruiseChoice checked = choice;
    if (checked.path && !cruisePathsOffered(cameraTargets).contains(*checked.path)) {
        checked = CruiseChoice {};
    }
    if (checked.point && checked.path && !cruisePointsOffered(cameraTargets, *checked.path).contains(*checked.point)) {
        checked.point.reset();
    }
    return checked;
}

// Boxes for one camera's targets; the cruise choice filters them only when the camera is
// rotatable.
QList<RoiEntry> targetBoxes(
    const QList<Target>& targets, std::int64_t cameraId, bool rotatable, const CruiseChoice& choice)
{
    static const QRectF kDefaultSquare(QPointF(245, 165), QPointF(395, 315));
    QList<RoiEntry> boxes;
    for (const Target& t : targets) {
        if (t.cameraId != cameraId || (rotatable && !passesCruiseFilter(t, choice))) {
            continue;
        }
        QRectF rect = roi2rect(t.roi);
        // A target seen from a point other than its own needs another rectangle. With point 3
        // chosen, a target of point 2 gets its traRoi, or the 150 by 150 default square if it has
        // none.
        if (choice.point && t.cruisingPoint != choice.point) {
            rect = t.traRoi ? roi2rect(*t.traRoi) : kDefaultSquare;
        }
        boxes.append(RoiEntry {rect, t.targetId, t.targetId});
    }
    return boxes;
}
