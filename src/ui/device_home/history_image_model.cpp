/*
 * Keeps the sorted picture times of each camera, the selected time and the picture shown. Folder
 * reads, decoding and storing run on worker threads in free functions that get copies and return
 * errors as text, so the members are touched only by the model's own methods. After a wait the
 * coroutines check that the model still exists before using it. Browsing sets the selected time,
 * announces it and goes through showForSelectedTime(); storePushed() adds new arrivals.
 */
#include "ui/device_home/history_image_model.h"

#include "core/log.h"
#include "core/path_component.h"

#include <QCoroFuture>
#include <QPointer>
#include <QtConcurrent>

#include <algorithm>

namespace {

struct FolderRead {
    QList<qint64> times;
    QString error;
};

struct PictureRead {
    QImage image;
    QString error;
};

// undecodable tells bad picture data from other failures; storePushed() uses it to choose the log
// text.
struct PushedStore {
    std::optional<StoredPicture> picture;
    QString error;
    bool undecodable = false;
};

FolderRead readFolder(QString deviceId, std::int64_t cameraId)
{
    try {
        return {readPictureTimes(cameraPictureFolder(deviceId, cameraId)), {}};
    } catch (const std::exception& e) {
        return {{}, QString::fromUtf8(e.what())};
    }
}

// A null image counts as a failure too, and its error names the path.
PictureRead readPicture(QString deviceId, std::int64_t cameraId, qint64 time)
{
    try {
        const QString path
            = cameraPictureFolder(deviceId, cameraId) + QLatin1Char('/') + pictureFileName(cameraId, time);
        QImage image = readStoredPicture(path);
        if (image.isNull()) {
            return {{}, QStringLiteral("the picture cannot be read: ") + path};
        }
        return {std::move(image), {}};
    } catch (const std::exception& e) {
        return {{}, QString::fromUtf8(e.what())};
    }
}

PushedStore storePushedPicture(QString deviceId, std::int64_t cameraId, QString base64, qint64 receiptMs)
{
    try {
        return {storePicture(deviceId, cameraId, base64, receiptMs), {}, false};
    } catch (const PictureDecodeError& e) {
        return {std::nullopt, QString::fromUtf8(e.what()), true};
    } catch (const std::exception& e) {
        return {std::nullopt, QString::fromUtf8(e.what()), false};
    }
}

QImage readSample(QString path)
{
    return QImage(path, "JPG");
}

} // namespace

// m_selectedTime calls m_clock, so the class must declare m_clock first: members are initialised
// in declaration order.
HistoryImageModel::HistoryImageModel(QString deviceId, SelectedCamera camera, Clock clock, QObject* parent)
    : QObject(parent)
    , m_deviceId(std::move(deviceId))
    , m_camera(std::move(camera))
    , m_clock(std::move(clock))
    , m_selectedTime(m_clock())
{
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

// Keeps the list sorted and free of duplicates for the lower bound searches: 20 goes between 10
// and 30, a second 30 is ignored.
void HistoryImageModel::addTime(std::int64_t cameraId, qint64 time)
{
    QList<qint64>& times = m_times[cameraId];
    const auto at = std::lower_bound(times.begin(), times.end(), time);
    if (at == times.end() || *at != time) {
        times.insert(at, time);
    }
}

QCoro::Task<> HistoryImageModel::start(QString samplePath)
{
    QPointer<HistoryImageModel> self(this);
    QCoro::Task<> shown = showForSelectedTime();
    co_await std::move(shown);
    if (!self || !m_picture.isNull()) {
        co_return;
    }
    QFuture<QImage> reading = QtConcurrent::run(readSample, samplePath);
    const QImage sample = co_await std::move(reading);
    // Checked again because a pushed picture may have arrived during the read and must not be
    // replaced by the sample.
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
    // Marked before the wait, so a second call starts no second read and gets the list as it
    // stands. The list itself cannot serve as the mark, since a pushed picture may create it
    // earlier.
    m_listed.insert(cameraId);
    m_times[cameraId]; // a camera that has been read has a list, an empty one too
    QFuture<FolderRead> reading = QtConcurrent::run(readFolder, m_deviceId, cameraId);
    const FolderRead read = co_await std::move(reading);
    if (!self) {
        co_return {};
    }
    if (!read.error.isEmpty()) {
        debugLog(QStringLiteral("读取历史图片失败: ") + read.error);
    }
    // Pictures stored meanwhile are already in the list (and in the folder): merge.
    for (qint64 t : read.times) {
        addTime(cameraId, t);
    }
    co_return m_times.value(cameraId);
}

QCoro::Task<> HistoryImageModel::showForSelectedTime()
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
    const qint64 chosen = times.at(lowerBoundIndex(times, m_selectedTime));
    // True when the camera or the selection moved on during a wait. With times 100, 200 and 300, a
    // read started for 200 is dropped if 300 is selected meanwhile.
    const auto outdated
        = [&] { return m_camera() != camera || times.at(lowerBoundIndex(times, m_selectedTime)) != chosen; };
    if (outdated()) {
        co_return;
    }
    QFuture<PictureRead> reading = QtConcurrent::run(readPicture, m_deviceId, camera, chosen);
    const PictureRead read = co_await std::move(reading);
    if (!self || outdated()) {
        co_return;
    }
    // A failed read leaves the shown picture and the selected time as they were.
    if (read.image.isNull()) {
        debugLog(QStringLiteral("更新图片失败: ") + read.error);
        co_return;
    }
    m_picture = read.image;
    // The selection snaps to the picture's own time, from which step() then counts.
    m_selectedTime = chosen;
    emit changed();
}

// Moves one place in the list: in 100, 200, 300 with 200 selected, -1 gives 100 and +1 gives 300.
// Past either end nothing changes.
QCoro::Task<> HistoryImageModel::step(int direction)
{
    QPointer<HistoryImageModel> self(this);
    QCoro::Task<QList<qint64>> listing = pictureTimes(m_camera());
    const QList<qint64> times = co_await std::move(listing);
    if (!self || times.isEmpty()) {
        co_return;
    }
    const qsizetype i = lowerBoundIndex(times, m_selectedTime) + direction;
    if (i < 0 || i >= times.size()) {
        co_return;
    }
    // Set before the picture is loaded, so a further step already starts from here.
    m_selectedTime = times.at(i);
    emit changed();
    QCoro::Task<> shown = showForSelectedTime();
    co_await std::move(shown);
}

QCoro::Task<> HistoryImageModel::previous()
{
    return step(-1);
}

QCoro::Task<> HistoryImageModel::next()
{
    return step(+1);
}

QCoro::Task<> HistoryImageModel::chooseDay(QDate day)
{
    // Local midnight, so that the search begins at the start of the day.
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

QCoro::Task<> HistoryImageModel::storePushed(QString base64, std::int64_t cameraId)
{
    QPointer<HistoryImageModel> self(this);
    // Taken once on arrival for both the stored file and the list, so the two agree however long
    // storing takes.
    const qint64 receipt = m_clock();
    QFuture<PushedStore> storing = QtConcurrent::run(storePushedPicture, m_deviceId, cameraId, base64, receipt);
    const PushedStore stored = co_await std::move(storing);
    if (!self) {
        co_return;
    }
    if (!stored.picture) {
        debugLog((stored.undecodable ? QStringLiteral("处理图片数据时出错: ") : QStringLiteral("保存图像到本地失败: "))
            + stored.error);
        co_return;
    }
    emit pictureStored(cameraId, stored.picture->path);
    debugLog(QStringLiteral("图像已保存到: ") + stored.picture->path);
    // A slot of pictureStored may have deleted the model.
    if (!self) {
        co_return;
    }
    addTime(cameraId, receipt);
    // The selected camera's picture is shown straight from memory; for another camera only the
    // time is kept.
    if (cameraId == m_camera()) {
        m_selectedTime = receipt;
        m_picture = stored.picture->image;
        emit changed();
    }
}
