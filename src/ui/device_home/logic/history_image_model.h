#pragma once

#include "core/async/call_scope.h"
#include "storage/picture_store.h"

#include <QCoroTask>
#include <QImage>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <cstdint>
#include <functional>

// The browsing of a device's stored camera pictures by time for the history image view,
// over the device page's picture store: while it lives the store writes the pictures
// the device pushes, and each one stored joins the known times.
//
// The selected time starts at the creation moment; showing a picture picks, among the
// selected camera's picture times, the first not earlier than the selected time (else
// the last) and makes it the selected time. Loads overlap when the user steps quickly or
// pictures arrive meanwhile: a load whose camera or chosen time is no longer current is
// dropped without touching the shown picture, so the last request wins. Files are read
// and decoded on worker threads.
class HistoryImageModel : public QObject {
    Q_OBJECT
public:
    // The camera selected on the device page, read at every step.
    using SelectedCamera = std::function<std::int64_t()>;
    // The computer's clock in ms since the epoch.
    using Clock = std::function<qint64()>;

    // `store` may go before the model; the model then shows what it has.
    HistoryImageModel(PictureStore& store, SelectedCamera camera, Clock clock, QObject* parent = nullptr);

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

signals:
    void changed();

private:
    // The bodies of the reads above, run in the model's call scope: they end with it.
    QCoro::Task<> startInScope(QString samplePath);
    QCoro::Task<> showForSelectedTimeInScope();
    QCoro::Task<> step(int direction);
    void addTime(std::int64_t cameraId, qint64 time);
    // A picture the store has written: added to its camera's times and shown when it is
    // the selected camera's.
    void onStored(const StoredPicture& picture);

    QPointer<PictureStore> m_store;
    PictureStore::Viewer m_viewer;
    SelectedCamera m_camera;
    Clock m_clock;
    qint64 m_selectedTime;
    QImage m_picture;
    bool m_showBoxes = true;
    bool m_showTimeStamp = true;
    QMap<std::int64_t, QList<qint64>> m_times;
    QSet<std::int64_t> m_listed;
    CallScope m_calls;
};
