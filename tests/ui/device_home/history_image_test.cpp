// The picture store and the browsing of stored pictures by time: file names and their
// times, the lower-bound rule, days, the cruise filter, and the history model's start,
// stepping, quick steps, camera switches and pushed pictures.
#include "core/folders.h"
#include "support/coro_test.h"
#include "support/temp_app_dirs.h"
#include "ui/device_home/history_image_model.h"
#include "ui/device_home/picture_store.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QSignalSpy>

namespace {

QByteArray jpegOf(const QColor& color)
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

// Writes a picture file of `camera` at `time` whose colour tells which one it is.
void writePicture(const QString& deviceId, int camera, qint64 time, const QColor& color)
{
    const QString folder = getCameraImagePath(deviceId, camera);
    QDir().mkpath(folder);
    QFile file(folder + QLatin1Char('/') + pictureFileName(camera, time));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(jpegOf(color));
}

bool looksLike(const QImage& image, const QColor& color)
{
    if (image.isNull()) {
        return false;
    }
    const QColor c = image.pixelColor(image.width() / 2, image.height() / 2);
    return std::abs(c.red() - color.red()) < 16 && std::abs(c.green() - color.green()) < 16
        && std::abs(c.blue() - color.blue()) < 16;
}

Target targetOn(int camera, std::optional<std::int64_t> path, std::optional<std::int64_t> point,
    std::optional<QList<std::int64_t>> transitions = std::nullopt)
{
    Target t;
    t.targetId = QStringLiteral("T%1-%2-%3").arg(camera).arg(path.value_or(-1)).arg(point.value_or(-1));
    t.cameraId = camera;
    t.cruisingPath = path;
    t.cruisingPoint = point;
    t.transitionRelation = std::move(transitions);
    return t;
}

} // namespace

TEST(PictureStoreTest, FileNamesAndTheirTimes)
{
    EXPECT_EQ(pictureFileName(1, 1700000000123), QStringLiteral("1_image_1700000000123.jpg"));
    struct Case {
        const char* path;
        std::optional<qint64> time;
    };
    for (const Case& c : {Case {"/a/b_c/0_image_1000.jpg", 1000}, Case {"/docs/cameraImage/WY1/2/2_image_5.jpg.bak", 5},
             Case {"0_image_abc.jpg", std::nullopt}, Case {"0_image_.jpg", std::nullopt},
             Case {"noseparator.jpg", std::nullopt}}) {
        EXPECT_EQ(pictureTimeOfPath(QString::fromLatin1(c.path)), c.time) << c.path;
    }
}

TEST(PictureStoreTest, LowerBoundPicksTheFirstNotEarlierElseTheLast)
{
    const QList<qint64> times {1000, 2000, 3000};
    struct Case {
        qint64 t;
        qsizetype index;
    };
    for (const Case c : {Case {0, 0}, Case {1000, 0}, Case {1001, 1}, Case {2500, 2}, Case {3000, 2}, Case {9999, 2}}) {
        EXPECT_EQ(lowerBoundIndex(times, c.t), c.index) << c.t;
    }
    EXPECT_EQ(lowerBoundIndex({}, 5), -1);
}

TEST(PictureStoreTest, DaysOfPictures)
{
    const QDate day(2025, 9, 3);
    const qint64 start = QDateTime(day, QTime(0, 0)).toMSecsSinceEpoch();
    const QList<qint64> times {start - 1, start, start + 3'600'000, start + 86'400'000};
    EXPECT_EQ(picturesOfDay(times, day), (QList<qint64> {start, start + 3'600'000}))
        << "from the day's start up to 86,400 s later, the next midnight belonging to the next day";
    EXPECT_TRUE(dayHasPictures(times, day));
    EXPECT_FALSE(dayHasPictures(times, day.addDays(3)));
    EXPECT_EQ(pictureDateRange({}), std::make_pair(QDate(2025, 6, 1), QDate(2026, 6, 1)));
    EXPECT_EQ(pictureDateRange(times).first, day.addDays(-1));
}

TEST(PictureStoreTest, AnOversizeTextOrAPictureTooLargeToDecodeIsRefusedAndNotWritten)
{
    testsupport::TempAppDirs dirs;
    const QString device = QStringLiteral("WY-P1");
    // Base64 text beyond 8 MB is not even decoded.
    try {
        storePicture(device, 0, QString(9 * 1024 * 1024, QLatin1Char('A')), 1000);
        FAIL() << "stored";
    } catch (const PictureDecodeError& e) {
        EXPECT_NE(std::string(e.what()).find("longer than 8 MB"), std::string::npos) << e.what();
    }
    // A JPEG whose header claims 5000 x 5000 pixels (100 MB to decode) for a few bytes.
    QByteArray jpeg = jpegOf(Qt::red);
    const qsizetype frame = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
    ASSERT_GT(frame, 0);
    for (int at : {5, 7}) { // height, then width, big-endian
        jpeg[frame + at] = char(0x13);
        jpeg[frame + at + 1] = char(0x88);
    }
    EXPECT_THROW(storePicture(device, 0, QString::fromLatin1(jpeg.toBase64()), 2000), PictureDecodeError);
    EXPECT_TRUE(QDir(getCameraImagePath(device, 0)).entryList(QDir::Files).isEmpty());
    // A picture of the device's own size is stored.
    EXPECT_FALSE(storePicture(device, 0, QString::fromLatin1(jpegOf(Qt::blue).toBase64()), 3000).image.isNull());
}

TEST(PictureStoreTest, CruiseFilterAndWhatACameraOffers)
{
    const Target onPoint = targetOn(0, 1, 2);
    const Target passing = targetOn(0, 1, 5, QList<std::int64_t> {2});
    const Target otherPath = targetOn(0, 3, 2);
    EXPECT_FALSE(passesCruiseFilter(onPoint, {})) << "no point chosen: no boxes";
    EXPECT_TRUE(passesCruiseFilter(otherPath, {std::nullopt, 2})) << "a point without a path: all";
    EXPECT_TRUE(passesCruiseFilter(onPoint, {1, 2}));
    EXPECT_TRUE(passesCruiseFilter(passing, {1, 2})) << "passes through the point";
    EXPECT_FALSE(passesCruiseFilter(otherPath, {1, 2}));
    EXPECT_FALSE(passesCruiseFilter(passing, {1, 7}));

    const QList<Target> camera {onPoint, passing, otherPath};
    EXPECT_EQ(cruisePathsOffered(camera), (QList<std::int64_t> {1, 3}));
    EXPECT_EQ(cruisePointsOffered(camera, 1), (QList<std::int64_t> {2, 5}));
    EXPECT_EQ(checkedCruiseChoice({1, 5}, camera), (CruiseChoice {1, 5}));
    EXPECT_EQ(checkedCruiseChoice({9, 5}, camera), (CruiseChoice {})) << "path not offered clears both";
    EXPECT_EQ(checkedCruiseChoice({3, 5}, camera), (CruiseChoice {3, std::nullopt})) << "point not on the path";

    // Boxes of a motorised model: a target seen from another point is drawn at its
    // transition ROI or the default square.
    const QList<RoiEntry> boxes = targetBoxes(camera, 0, true, {1, 2});
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes.at(1).rect, QRectF(QPointF(245, 165), QPointF(395, 315)));
    EXPECT_EQ(targetBoxes(camera, 0, false, {}).size(), 3) << "fixed models box every target of the camera";
    EXPECT_TRUE(targetBoxes(camera, 1, false, {}).isEmpty());
}

class HistoryImageTest : public ::testing::Test {
protected:
    const QString device = QStringLiteral("WY-HIST-1");
    testsupport::TempAppDirs dirs;
    std::int64_t camera = 0;
    qint64 clock = 2500;

    std::unique_ptr<HistoryImageModel> model()
    {
        return std::make_unique<HistoryImageModel>(
            device, [this] { return camera; }, [this] { return clock; });
    }
};

TEST_F(HistoryImageTest, StepsThroughTheStoredPicturesByTime)
{
    writePicture(device, 0, 1000, Qt::red);
    writePicture(device, 0, 2000, Qt::green);
    writePicture(device, 0, 3000, Qt::blue);
    auto history = model();
    testsupport::runTask(history->start(QStringLiteral(":/assets/images/sample_image.jpg")));
    EXPECT_EQ(history->selectedTime(), 3000) << "the first picture not earlier than 2500";
    EXPECT_TRUE(looksLike(history->picture(), Qt::blue));
    testsupport::runTask(history->previous());
    EXPECT_EQ(history->selectedTime(), 2000);
    EXPECT_TRUE(looksLike(history->picture(), Qt::green));
    testsupport::runTask(history->next());
    testsupport::runTask(history->next());
    EXPECT_EQ(history->selectedTime(), 3000) << "no picture after the last";

    // Two quick steps back: only the second one's picture ends up shown.
    QCoro::Task<> first = history->previous();
    QCoro::Task<> second = history->previous();
    testsupport::runTask(std::move(first));
    testsupport::runTask(std::move(second));
    testsupport::waitUntil([&] { return looksLike(history->picture(), Qt::red); });
    EXPECT_EQ(history->selectedTime(), 1000);
    EXPECT_TRUE(looksLike(history->picture(), Qt::red));

    // A time later than every picture shows the newest.
    testsupport::runTask(history->chooseTime(99'999));
    EXPECT_EQ(history->selectedTime(), 3000);
}

TEST_F(HistoryImageTest, WithoutPicturesTheSampleShowsAndACameraWithoutPicturesShowsNone)
{
    auto history = model();
    testsupport::runTask(history->start(QStringLiteral(":/assets/images/sample_image.jpg")));
    EXPECT_FALSE(history->picture().isNull()) << "the sample picture";
    EXPECT_EQ(history->selectedTime(), 2500) << "the creation moment";
    testsupport::runTask(history->previous());
    testsupport::runTask(history->next());
    EXPECT_EQ(history->selectedTime(), 2500);

    camera = 1;
    testsupport::runTask(history->showForSelectedTime());
    EXPECT_TRUE(history->picture().isNull()) << "\"No historical images available\"";
}

TEST_F(HistoryImageTest, PushedPicturesAreWrittenThenAnnouncedAndShownForTheSelectedCamera)
{
    writePicture(device, 0, 1000, Qt::red);
    auto history = model();
    testsupport::runTask(history->start(QString()));
    QStringList announced;
    QObject::connect(history.get(), &HistoryImageModel::pictureStored, [&](std::int64_t, const QString& path) {
        // Written before it is announced.
        EXPECT_TRUE(QFileInfo(path).isFile()) << path.toStdString();
        EXPECT_GT(QFileInfo(path).size(), 0);
        announced << path;
    });

    clock = 5000;
    testsupport::runTask(history->storePushed(QString::fromLatin1(jpegOf(Qt::yellow).toBase64()), 1));
    ASSERT_EQ(announced.size(), 1);
    EXPECT_TRUE(announced.first().endsWith(QStringLiteral("/1/1_image_5000.jpg")));
    EXPECT_TRUE(looksLike(history->picture(), Qt::red)) << "another camera's picture does not change the view";
    EXPECT_EQ(history->selectedTime(), 1000);

    clock = 6000;
    testsupport::runTask(history->storePushed(QString::fromLatin1(jpegOf(Qt::blue).toBase64()), 0));
    EXPECT_TRUE(looksLike(history->picture(), Qt::blue));
    EXPECT_EQ(history->selectedTime(), 6000);
    EXPECT_EQ(history->knownTimes(0), (QList<qint64> {1000, 6000}));

    testsupport::runTask(history->storePushed(QStringLiteral("bm90IGEgcGljdHVyZQ=="), 0));
    EXPECT_EQ(announced.size(), 2) << "a picture that does not decode is not stored";
    EXPECT_EQ(QDir(getCameraImagePath(device, 0)).entryList(QDir::Files).size(), 2);
}
