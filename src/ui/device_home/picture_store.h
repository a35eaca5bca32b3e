#pragma once

#include "model/target.h"
#include "ui/roi/roi_painter.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <utility>

// The camera pictures of a device as the image views store them: one folder per device
// and camera (getCameraImagePath), one file per pushed picture named by the camera id,
// "_image_", the time of receipt in ms by the computer's clock and ".jpg", holding the
// pushed JPEG bytes. And the rules of browsing them by time.

// "<camera>_image_<ms>.jpg"
QString pictureFileName(std::int64_t cameraId, qint64 receiptMs);
// The folder of a camera's pictures (getCameraImagePath). Throws std::runtime_error for
// a camera id outside 0..INT_MAX, UnsafePathComponentError for a device id that cannot
// name a folder.
QString cameraPictureFolder(const QString& deviceId, std::int64_t cameraId);
// The time of a picture from its path: the text after the last "_" up to its first ".",
// as a decimal integer; none when it does not read as one.
std::optional<qint64> pictureTimeOfPath(const QString& path);
// The times of the picture files of a folder, ascending (entries that are not files, or
// whose name gives no time, are left out). Throws std::runtime_error when the folder
// does not exist or cannot be read.
QList<qint64> readPictureTimes(const QString& folder);

// The position the lower-bound rule picks for `t` in an ascending list: the first time
// not earlier than `t`, else the last; -1 for an empty list.
qsizetype lowerBoundIndex(const QList<qint64>& times, qint64 t);

// The first and last selectable day of the date dialog: those of the first and last
// picture, or 1 June 2025 and 1 June 2026 when there is none.
std::pair<QDate, QDate> pictureDateRange(const QList<qint64>& times);
// The pictures taken from the start of `day` up to 86,400 s later, ascending.
QList<qint64> picturesOfDay(const QList<qint64>& times, const QDate& day);
bool dayHasPictures(const QList<qint64>& times, const QDate& day);

// A pushed picture that cannot be decoded.
class PictureDecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A pushed picture as stored: its file and the decoded picture.
struct StoredPicture {
    std::int64_t cameraId = 0;
    qint64 timeMs = 0;
    QString path;
    QImage image;
};

// Decodes a pushed picture (Base64 of a JPEG) and writes its bytes, complete, to the
// camera's folder (created when missing) under the receipt time. Blocking: run it on a
// worker thread. Throws PictureDecodeError when the picture does not decode (nothing is
// written): also a Base64 text longer than inputlimits::kPictureBase64Bytes (not
// decoded at all) and a picture whose decoding would take more than
// inputlimits::kPictureAllocationMB; std::runtime_error when it cannot be stored, UnsafePathComponentError for a
// device id that cannot name a folder.
StoredPicture storePicture(const QString& deviceId, std::int64_t cameraId, const QString& base64, qint64 receiptMs);
// Reads and decodes a stored picture; a null image when it cannot be read or decoded.
QImage readStoredPicture(const QString& path);

// The cruise path and point chosen to filter the target boxes of the motorised models.
struct CruiseChoice {
    std::optional<std::int64_t> path;
    std::optional<std::int64_t> point;

    bool operator==(const CruiseChoice&) const = default;
};

// Whether a target of a motorised model is boxed for the choice: nothing without a
// point; every target for a point without a path; otherwise the targets on the path
// whose point is the chosen one or that pass through it (transition relation).
bool passesCruiseFilter(const Target& target, const CruiseChoice& choice);
// What a camera's targets offer: their distinct paths, and for a path the distinct
// points and transition points of its targets; ascending.
QList<std::int64_t> cruisePathsOffered(const QList<Target>& cameraTargets);
QList<std::int64_t> cruisePointsOffered(const QList<Target>& cameraTargets, std::int64_t path);
// The choice after a camera switch: a path that is not offered clears path and point, a
// point that is not offered for the remaining path clears the point.
CruiseChoice checkedCruiseChoice(const CruiseChoice& choice, const QList<Target>& cameraTargets);

// The boxes drawn over a camera's picture: one per target of the camera (on motorised
// models only those that pass the cruise filter), labelled with the target id, in the
// 640 by 480 picture space; a target seen from another cruise point than the chosen one
// is drawn at its transition ROI, else at the default square (245, 165)-(395, 315).
QList<RoiEntry> targetBoxes(
    const QList<Target>& targets, std::int64_t cameraId, bool rotatable, const CruiseChoice& choice);
