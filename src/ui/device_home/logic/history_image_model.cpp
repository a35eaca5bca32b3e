/*
 * Keeps a sorted list of picture times per camera and loads the picture that fits the selected
 * time. Times come from one folder read per camera and from the store's pictureStored signal, both
 * merged through addTime. Stepping and choosing first move the selected time, then go through
 * showForSelectedTime, which checks after its waits that its result is still wanted. The model can
 * be destroyed while a coroutine is suspended, so each one tests a QPointer to itself before it
 * touches a member again.
 */
#include "ui/device_home/logic/history_image_model.h"

#include "core/async/waits.h"
#include "core/error_text.h"
#include "core/log.h"
#include "kit/picture_decoder.h"

#include <QPointer>
#include <QtConcurrent>

#include <algorithm>

namespace {

QImage readSample(QString path)
{
    return decodePictureFile(path);
}

} // namespace

HistoryImageModel::HistoryImageModel(PictureStore& store, SelectedCamera camera, Clock clock, QObject* parent)
    : QObject(parent)
    , m_store(&store)
    , m_viewer(&store)
    , m_camera(std::move(camera))
    , m_clock(std::move(clock))
    , m_selectedTime(m_clock())
{
    connect(&store, &PictureStore::pictureStored, this, &HistoryImageModel::onStored);
}

void HistoryImageModel::toggleBoxes()
{
    m_showBoxes = !m_showBoxes;
    emit changed();
}

void HistoryImageModel::toggleTimeStamp()
{
    m_showTimeStamp = !m_showTimeStamp;
    emit changed();
}

void HistoryImageModel::addTime(std::int64_t cameraId, qint64 time)
{
    QList<qint64>& times = m_times[cameraId];
    // The binary search keeps the list ascending and free of duplicates, which the index lookups
    // rely on: with 10 and 20 known, 15 goes in at index 1 and a second 20 is ignored.
    const auto at = std::lower_bound(times.begin(), times.end(), time);
    if (at == times.end() || *at != time) {
        times.insert(at, time);
    }
}

QCoro::Task<> HistoryImageModel::start(QString samplePath)
{
    return m_calls.run([&] { return startInScope(std::move(samplePath)); });
}

QCoro::Task<> HistoryImageModel::startInScope(QString samplePath)
{
    QPointer<HistoryImageModel> self(this);
    QCoro::Task<> shown = showForSelectedTime();
    co_await std::move(shown);
    if (!self || !m_picture.isNull()) {
        co_return;
    }
    // QtConcurrent::run copies the path for the worker thread, so the read does not depend on this
    // coroutine's frame.
    QCoro::Task<QImage> reading = finishedFuture(QtConcurrent::run(readSample, samplePath));
    const QImage sample = co_await std::move(reading);
    // Tested again because a picture may have been stored while the sample was being decoded; a
    // real picture is not replaced by the sample.
    if (!self || !m_picture.isNull()) {
        co_return;
    }
    if (sample.isNull()) {
        debugLog(QStringLiteral("加载示例图片失败: ") + samplePath);
        co_return;
    }
    m_picture = sample;
    emit changed();
}

QCoro::Task<QList<qint64>> HistoryImageModel::pictureTimes(std::int64_t cameraId)
{
    if (m_listed.contains(cameraId)) {
        co_return m_times.value(cameraId);
    }
    QPointer<HistoryImageModel> self(this);
    // Marked before the wait, so an overlapping call does not start a second read; it returns at
    // once with the times known so far.
    m_listed.insert(cameraId);
    m_times[cameraId]; // a camera that has been read has a list, an empty one too
    if (!m_store) {
        co_return m_times.value(cameraId);
    }
    QList<qint64> read;
    try {
        QCoro::Task<QList<qint64>> reading = m_store->readTimes(cameraId);
        read = co_await std::move(reading);
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("读取历史图片失败: ") + exceptionText(e));
    }
    if (!self) {
        co_return {};
    }
    // Pictures stored meanwhile are already in the list (and in the folder): merge.
    for (qint64 t : read) {
        addTime(cameraId, t);
    }
    co_return m_times.value(cameraId);
}

QCoro::Task<> HistoryImageModel::showForSelectedTime()
{
    return m_calls.run([&] { return showForSelectedTimeInScope(); });
}

QCoro::Task<> HistoryImageModel::showForSelectedTimeInScope()
{
    QPointer<HistoryImageModel> self(this);
    const std::int64_t camera = m_camera();
    QCoro::Task<QList<qint64>> listing = pictureTimes(camera);
    const QList<qint64> times = co_await std::move(listing);
    if (!self) {
        co_return;
    }
    if (times.isEmpty()) {
        debugLog(QStringLiteral("更新图片失败: 没有历史图片"));
        m_picture = QImage();
        emit changed();
        co_return;
    }
    // With times 100, 200 and 300, a selected time of 150 gives 200, and 400 gives 300. The list
    // is not empty here, so the index is valid.
    const qint64 chosen = times.at(lowerBoundIndex(times, m_selectedTime));
    // Compares the picture the selection leads to, not the selected time itself: moving from 150
    // to 180 still leads to 200, so that load stays current.
    const auto outdated
        = [&] { return m_camera() != camera || times.at(lowerBoundIndex(times, m_selectedTime)) != chosen; };
    // The choice was made just now from the current selection, so at this point only a camera
    // changed during the listing can end the load.
    if (outdated()) {
        co_return;
    }
    if (!m_store) {
        co_return;
    }
    QImage image;
    QString error;
    try {
        QCoro::Task<QVariant> reading = m_store->readPicture(camera, chosen);
        image = storedImage(co_await std::move(reading));
    } catch (const std::exception& e) {
        error = exceptionText(e);
    }
    // The self test must come first, since outdated() reads members of the model.
    if (!self || outdated()) {
        co_return;
    }
    // A failed read or an undecodable picture leaves both the shown picture and the selected time
    // as they were.
    if (image.isNull()) {
        debugLog(QStringLiteral("更新图片失败: ") + error);
        co_return;
    }
    m_picture = image;
    m_selectedTime = chosen;
    emit changed();
}

QCoro::Task<> HistoryImageModel::step(int direction)
{
    QPointer<HistoryImageModel> self(this);
    QCoro::Task<QList<qint64>> listing = pictureTimes(m_camera());
    const QList<qint64> times = co_await std::move(listing);
    if (!self || times.isEmpty()) {
        co_return;
    }
    // With times 100, 200 and 300 and 200 selected, previous gives index 0 and next index 2. From
    // 300, next gives 3, which is past the end, and nothing changes.
    const qsizetype i = lowerBoundIndex(times, m_selectedTime) + direction;
    if (i < 0 || i >= times.size()) {
        co_return;
    }
    // Moved before the picture is loaded, so a quick second step starts from the new time and the
    // load still running for the old one becomes outdated.
    m_selectedTime = times.at(i);
    emit changed();
    QCoro::Task<> shown = showForSelectedTime();
    co_await std::move(shown);
}

QCoro::Task<> HistoryImageModel::previous()
{
    return m_calls.run([this] { return step(-1); });
}

QCoro::Task<> HistoryImageModel::next()
{
    return m_calls.run([this] { return step(+1); });
}

QCoro::Task<> HistoryImageModel::chooseDay(QDate day)
{
    // Local midnight, so that the first time not earlier than it is the day's first picture.
    m_selectedTime = QDateTime(day, QTime(0, 0)).toMSecsSinceEpoch();
    emit changed();
    return showForSelectedTime();
}

QCoro::Task<> HistoryImageModel::chooseTime(qint64 timeMs)
{
    m_selectedTime = timeMs;
    emit changed();
    return showForSelectedTime();
}

void HistoryImageModel::onStored(const StoredPicture& picture)
{
    addTime(picture.cameraId, picture.timeMs);
    // A picture from another camera only extends that camera's list; the view is not disturbed.
    if (picture.cameraId == m_camera()) {
        m_selectedTime = picture.timeMs;
        m_picture = storedImage(picture.picture);
        emit changed();
    }
}
