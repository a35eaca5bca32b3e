// The browsing of stored pictures by time over the device page's picture store: the
// history model's start, stepping, quick steps, camera switches and pushed pictures.
#include "core/folders.h"
#include "kit/picture_decoder.h"
#include "storage/picture_store.h"
#include "support/coro_test.h"
#include "support/temp_app_dirs.h"
#include "ui/device_home/logic/history_image_model.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QSignalSpy>

namespace {

// Fills a temporary picture folder with plain-coloured JPEG files and checks which one
// HistoryImageModel shows after each step. A colour stands for a moment in time, so the picture
// shown and the selected time can be checked independently of each other. The files are either
// written directly, before the model starts, or handed to PictureStore as pushed pictures, which
// the model then learns of from the store. Camera and clock are plain fields of the fixture that
// the tests change as they go.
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
    // The folder is created here because the pictures are written past the store. A failed open
    // ends only this helper, not the calling test.
    const QString folder = getCameraImagePath(deviceId, camera);
    QDir().mkpath(folder);
    QFile file(folder + QLatin1Char('/') + pictureFileName(camera, time));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(jpegOf(color));
}

// Compares the middle pixel and allows each channel to be off by up to 15, since JPEG does not
// keep colours exactly. A null image matches no colour.
bool looksLike(const QImage& image, const QColor& color)
{
    if (image.isNull()) {
        return false;
    }
    const QColor c = image.pixelColor(image.width() / 2, image.height() / 2);
    return std::abs(c.red() - color.red()) < 16 && std::abs(c.green() - color.green()) < 16
        && std::abs(c.blue() - color.blue()) < 16;
}

} // namespace

// The members depend on their order: the temporary folders are set up before the store is built
// and removed after it is gone. The lambdas read camera and clock at each call, so a changed field
// takes effect without building a new store or model.
class HistoryImageTest : public ::testing::Test {
protected:
    const QString device = QStringLiteral("WY-HIST-1");
    testsupport::TempAppDirs dirs;
    std::int64_t camera = 0;
    qint64 clock = 2500;
    PictureStore store {device, decodeJpegPicture, [this] { return clock; }};

    std::unique_ptr<HistoryImageModel> model()
    {
        return std::make_unique<HistoryImageModel>(
            store, [this] { return camera; }, [this] { return clock; });
    }
};

TEST_F(HistoryImageTest, StepsThroughTheStoredPicturesByTime)
{
    writePicture(device, 0, 1000, Qt::red);
    writePicture(device, 0, 2000, Qt::green);
    writePicture(device, 0, 3000, Qt::blue);
    auto history = model();
    testsupport::runTask(history->start(QStringLiteral(":/assets/images/sample_image.jpg")));
    // The clock stands at 2500, between the pictures of 2000 and 3000, and the later one is
    // chosen.
    EXPECT_EQ(history->selectedTime(), 3000) << "the first picture not earlier than 2500";
    EXPECT_TRUE(looksLike(history->picture(), Qt::blue));
    testsupport::runTask(history->previous());
    EXPECT_EQ(history->selectedTime(), 2000);
    EXPECT_TRUE(looksLike(history->picture(), Qt::green));
    // The first step goes from 2000 to 3000; the second finds nothing later and leaves the
    // selection where it is.
    testsupport::runTask(history->next());
    testsupport::runTask(history->next());
    EXPECT_EQ(history->selectedTime(), 3000) << "no picture after the last";

    // Two quick steps back: only the second one's picture ends up shown.
    QCoro::Task<> first = history->previous();
    // Begins before the first step has been waited for, yet must count from 2000 and not from
    // 3000, so the two together reach 1000. The green picture of the first step must not replace
    // the red one if it finishes loading late.
    QCoro::Task<> second = history->previous();
    testsupport::runTask(std::move(first));
    testsupport::runTask(std::move(second));
    testsupport::waitUntil([&] { return looksLike(history->picture(), Qt::red); });
    EXPECT_EQ(history->selectedTime(), 1000);
    EXPECT_TRUE(looksLike(history->picture(), Qt::red));

    // A time later than every picture shows the newest.
    testsupport::runTask(history->chooseTime(99'999));
    // No picture is at or after 99,999, so the choice falls back to the last one instead of
    // showing nothing.
    EXPECT_EQ(history->selectedTime(), 3000);
}

TEST_F(HistoryImageTest, WithoutPicturesTheSampleShowsAndACameraWithoutPicturesShowsNone)
{
    auto history = model();
    testsupport::runTask(history->start(QStringLiteral(":/assets/images/sample_image.jpg")));
    EXPECT_FALSE(history->picture().isNull()) << "the sample picture";
    // With no stored pictures the selected time is the clock's 2500, and stepping either way
    // leaves it there.
    EXPECT_EQ(history->selectedTime(), 2500) << "the creation moment";
    testsupport::runTask(history->previous());
    testsupport::runTask(history->next());
    EXPECT_EQ(history->selectedTime(), 2500);

    camera = 1;
    // Changing the field tells the model nothing; the new camera is read when this call runs. The
    // sample is not used again for a camera without pictures.
    testsupport::runTask(history->showForSelectedTime());
    EXPECT_TRUE(history->picture().isNull()) << "\"No historical images available\"";
}

TEST_F(HistoryImageTest, PushedPicturesAreWrittenThenAnnouncedAndShownForTheSelectedCamera)
{
    writePicture(device, 0, 1000, Qt::red);
    auto history = model();
    testsupport::runTask(history->start(QString()));
    QStringList announced;
    QObject::connect(&store, &PictureStore::pictureStored, [&](const StoredPicture& picture) {
        // Written before it is announced.
        EXPECT_TRUE(QFileInfo(picture.path).isFile()) << picture.path.toStdString();
        EXPECT_GT(QFileInfo(picture.path).size(), 0);
        announced << picture.path;
    });

    // The store takes a pushed picture's time from its clock, so this value turns up in the file
    // name expected below.
    clock = 5000;
    testsupport::runTask(store.storePushed(QString::fromLatin1(jpegOf(Qt::yellow).toBase64()), 1));
    ASSERT_EQ(announced.size(), 1);
    EXPECT_TRUE(announced.first().endsWith(QStringLiteral("/1/1_image_5000.jpg")));
    EXPECT_TRUE(looksLike(history->picture(), Qt::red)) << "another camera's picture does not change the view";
    EXPECT_EQ(history->selectedTime(), 1000);

    clock = 6000;
    testsupport::runTask(store.storePushed(QString::fromLatin1(jpegOf(Qt::blue).toBase64()), 0));
    EXPECT_TRUE(looksLike(history->picture(), Qt::blue));
    // The selected camera's new picture moves the view from 1000 to 6000 without any step by the
    // user.
    EXPECT_EQ(history->selectedTime(), 6000);
    // The picture of 5000 is missing from the list because it belongs to camera 1; times are kept
    // for each camera separately.
    EXPECT_EQ(history->knownTimes(0), (QList<qint64> {1000, 6000}));

    testsupport::runTask(store.storePushed(QStringLiteral("bm90IGEgcGljdHVyZQ=="), 0));
    EXPECT_EQ(announced.size(), 2) << "a picture that does not decode is not stored";
    // The two files are the red picture of 1000 and the blue one of 6000; the rejected push left
    // no file behind.
    EXPECT_EQ(QDir(getCameraImagePath(device, 0)).entryList(QDir::Files).size(), 2);
}
