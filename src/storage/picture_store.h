#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QDate>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <optional>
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

// Decodes the bytes of a picture file for display: the decoded picture, or an invalid
// value when the bytes are no picture. The views supply it (decoding needs the GUI
// library); it runs on worker threads.
using PictureDecoder = std::function<QVariant(const QByteArray& bytes)>;

// A pushed picture as stored: its file and the decoded picture.
struct StoredPicture {
    std::int64_t cameraId = 0;
    qint64 timeMs = 0;
    QString path;
    QVariant picture;
};

// The picture files of one open device page, shared by every view of the page that
// shows camera pictures, so that each pushed picture is written once.
//
// Pushed pictures are written only while a view shows pictures (holds a Viewer): each
// is decoded, written complete to the camera's folder (created when missing) under the
// receipt time, then announced by pictureStored. Reading and writing run on worker
// threads.
class PictureStore : public QObject {
    Q_OBJECT
public:
    // The computer's clock in ms since the epoch (the receipt time of pushed pictures).
    using Clock = std::function<qint64()>;

    PictureStore(QString deviceId, PictureDecoder decoder, Clock clock, QObject* parent = nullptr);

    const QString& deviceId() const { return m_deviceId; }
    bool isViewed() const { return m_viewers > 0; }

    // Held by a view while it shows pictures; the store may go first.
    class Viewer {
    public:
        explicit Viewer(PictureStore* store);
        ~Viewer();
        Viewer(const Viewer&) = delete;
        Viewer& operator=(const Viewer&) = delete;

    private:
        QPointer<PictureStore> m_store;
    };

    // The times of a camera's stored pictures, ascending. Throws std::runtime_error when
    // the folder does not exist or cannot be read, UnsafePathComponentError for a device
    // id that cannot name a folder.
    QCoro::Task<QList<qint64>> readTimes(std::int64_t cameraId) const;
    // The decoded picture of a camera stored at `timeMs`. Throws std::runtime_error when
    // it cannot be read or decoded.
    QCoro::Task<QVariant> readPicture(std::int64_t cameraId, qint64 timeMs) const;

    // A pushed picture (Base64 of a JPEG) of any camera. While viewed: written, announced
    // and logged "图像已保存到: " with the path; a picture that does not decode is logged
    // "处理图片数据时出错: " and one that cannot be written "保存图像到本地失败: ", and
    // nothing is stored. Unviewed: nothing happens. Never throws.
    QCoro::Task<> storePushed(QString base64, std::int64_t cameraId);

signals:
    // A pushed picture decoded, before its file is written (its path is empty when the
    // file cannot be written; pictureStored does not follow then).
    void pictureDecoded(const StoredPicture& picture);
    // A pushed picture that does not decode, or whose text is too large.
    void pictureUndecodable(std::int64_t cameraId);
    // The picture's file is complete (the attribute holder's DevicePictureUpdate).
    void pictureStored(const StoredPicture& picture);

private:
    QString m_deviceId;
    PictureDecoder m_decoder;
    Clock m_clock;
    int m_viewers = 0;
};
