#pragma once

#include "ui/device_home/picture_store.h"

#include <QCoroTask>
#include <QImage>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>

#include <cstdint>
#include <functional>

// The browsing of a device's stored camera pictures by time, and the storing of the
// pictures the device pushes, for the history image view.
//
// The selected time starts at the creation moment; showing a picture picks, among the
// selected camera's picture times, the first not earlier than the selected time (else
// the last) and makes it the selected time. Loads overlap when the user steps quickly or
// pictures arrive meanwhile: a load whose camera or chosen time is no longer current is
// dropped without touching the shown picture, so the last request wins. Files are read
// and decoded, and pushed pictures decoded and written, on worker threads.
class HistoryImageModel : public QObject {
    Q_OBJECT
public:
    // The camera selected on the device page, read at every step.
    using SelectedCamera = std::function<std::int64_t()>;
    // The computer's clock in ms since the epoch.
    using Clock = std::function<qint64()>;

    HistoryImageModel(QString deviceId, SelectedCamera camera, Clock clock, QObject* parent = nullptr);

    qint64 selectedTime() const { return m_selectedTime; }
    const QImage& picture() const { return m_picture; }
    bool showsBoxes() const { return m_showBoxes; }
    bool showsTimeStamp() const { return m_showTimeStamp; }
    void toggleBoxes();
    void toggleTimeStamp();
    // The known picture times of a camera (what has been read or stored so far).
    QList<qint64> knownTimes(std::int64_t cameraId) const { return m_times.value(cameraId); }

    // Shows the stored picture for the selected time; when there is none, the sample
    // picture (`samplePath`) unless a picture arrived meanwhile.
    QCoro::Task<> start(QString samplePath);
    // The picture times of a camera; its folder is read once, later pictures are added
    // as they are stored.
    QCoro::Task<QList<qint64>> pictureTimes(std::int64_t cameraId);
    QCoro::Task<> showForSelectedTime();
    QCoro::Task<> previous();
    QCoro::Task<> next();
    // The day's first picture (or the first later one, or the last of all).
    QCoro::Task<> chooseDay(QDate day);
    QCoro::Task<> chooseTime(qint64 timeMs);
    // A pushed picture of any camera: decoded and written first, then announced
    // (pictureStored), added to the camera's times and shown when it is the selected
    // camera's.
    QCoro::Task<> storePushed(QString base64, std::int64_t cameraId);

signals:
    void changed();
    // A picture was written to its file (the attribute holder's DevicePictureUpdate).
    void pictureStored(std::int64_t cameraId, const QString& path);

private:
    QCoro::Task<> step(int direction);
    void addTime(std::int64_t cameraId, qint64 time);

    QString m_deviceId;
    SelectedCamera m_camera;
    Clock m_clock;
    qint64 m_selectedTime;
    QImage m_picture;
    bool m_showBoxes = true;
    bool m_showTimeStamp = true;
    QMap<std::int64_t, QList<qint64>> m_times;
    QSet<std::int64_t> m_listed;
};
