// The picture files of a device page: file names and their times, the lower-bound rule,
// days, and the page's one store that writes pushed pictures while they are shown.
#include "storage/picture_store.h"

#include "core/folders.h"
#include "core/log.h"
#include "support/coro_test.h"
#include "support/log_lines.h"
#include "support/temp_app_dirs.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <stdexcept>

using testsupport::runTask;

namespace {

// The store's decoder in these tests: a "picture" is any bytes starting with "PIC".
QVariant decodeTestPicture(const QByteArray& bytes)
{
    return bytes.startsWith("PIC") ? QVariant(bytes) : QVariant();
}

QString base64Of(const char* text)
{
    return QString::fromLatin1(QByteArray(text).toBase64());
}

} // namespace

TEST(PictureStoreTest, FileNamesAndTheirTimes)
{
    EXPECT_EQ(pictureFileName(1, 1700000000123), QStringLiteral("1_image_1700000000123.jpg"));
    struct Case {
        const char* path;
        std::optional<qint64> time;
    };
    // Other underscores in the path, as in b_c, and an extra .bak after the name do not disturb
    // the number. Letters or nothing in its place give no value rather than 0.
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
    // 1001 gives index 1, since 2000 is the first time not before it; 9999 lies past everything
    // and stays on the last index, 2.
    for (const Case c : {Case {0, 0}, Case {1000, 0}, Case {1001, 1}, Case {2500, 2}, Case {3000, 2}, Case {9999, 2}}) {
        EXPECT_EQ(lowerBoundIndex(times, c.t), c.index) << c.t;
    }
    // An empty list has no last entry, so -1 comes back and must be ruled out before indexing.
    EXPECT_EQ(lowerBoundIndex({}, 5), -1);
}

TEST(PictureStoreTest, DaysOfPictures)
{
    const QDate day(2025, 9, 3);
    // Midnight is taken in the machine's local time zone, so the expected days follow that zone
    // too.
    const qint64 start = QDateTime(day, QTime(0, 0)).toMSecsSinceEpoch();
    // The list sits on the edges of the day: 1 ms before midnight, midnight itself, an hour later
    // and 24 hours later.
    const QList<qint64> times {start - 1, start, start + 3'600'000, start + 86'400'000};
    EXPECT_EQ(picturesOfDay(times, day), (QList<qint64> {start, start + 3'600'000}))
        << "from the day's start up to 86,400 s later, the next midnight belonging to the next day";
    EXPECT_TRUE(dayHasPictures(times, day));
    EXPECT_FALSE(dayHasPictures(times, day.addDays(3)));
    EXPECT_EQ(pictureDateRange({}), std::make_pair(QDate(2025, 6, 1), QDate(2026, 6, 1)));
    EXPECT_EQ(pictureDateRange(times).first, day.addDays(-1));
}

class PictureStoreFilesTest : public ::testing::Test {
protected:
    void SetUp() override { clearLogs(); }
    void TearDown() override { clearLogs(); }

    const QString device = QStringLiteral("WY-PIC-1");
    testsupport::TempAppDirs dirs;
    qint64 clock = 5000;
    // Members are built in the order they are declared, so the device id, the folders and the
    // clock exist before the store. The lambda reads clock at each call, not a copy of it.
    PictureStore store {device, decodeTestPicture, [this] { return clock; }};
};

TEST_F(PictureStoreFilesTest, APushedPictureIsWrittenOnlyWhileShownThenAnnounced)
{
    QList<StoredPicture> announced;
    // Without a context object the lambda runs directly inside the emit, so the file is examined
    // at the very moment of the signal.
    QObject::connect(&store, &PictureStore::pictureStored, [&](const StoredPicture& picture) {
        // Written, complete, before it is announced.
        QFile file(picture.path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << picture.path.toStdString();
        EXPECT_EQ(file.readAll(), QByteArray("PIC one"));
        announced.append(picture);
    });

    runTask(store.storePushed(base64Of("PIC one"), 1));
    EXPECT_TRUE(announced.isEmpty()) << "nobody shows pictures";
    EXPECT_FALSE(QDir(getCameraImagePath(device, 1)).exists());

    {
        // The viewer counts only while it lives: the store is viewed from here to the closing
        // brace, and the push has to finish within it.
        PictureStore::Viewer viewer(&store);
        EXPECT_TRUE(store.isViewed());
        runTask(store.storePushed(base64Of("PIC one"), 1));
    }
    EXPECT_FALSE(store.isViewed());
    ASSERT_EQ(announced.size(), 1);
    EXPECT_EQ(announced.first().cameraId, 1);
    EXPECT_EQ(announced.first().timeMs, 5000);
    EXPECT_TRUE(announced.first().path.endsWith(QStringLiteral("/1/1_image_5000.jpg")));
    EXPECT_EQ(announced.first().picture.toByteArray(), QByteArray("PIC one"));
    EXPECT_TRUE(testsupport::logged(LogLevel::debug, QStringLiteral("图像已保存到: ") + announced.first().path));
    // The viewer is gone by now; reading back needs none, only writing does.
    EXPECT_EQ(runTask(store.readTimes(1)), (QList<qint64> {5000}));
    EXPECT_EQ(runTask(store.readPicture(1, 5000)).toByteArray(), QByteArray("PIC one"));
}

TEST_F(PictureStoreFilesTest, WhatDoesNotDecodeOrCannotBeReadIsNeitherStoredNorShown)
{
    PictureStore::Viewer viewer(&store);
    int announced = 0;
    QObject::connect(&store, &PictureStore::pictureStored, [&] { ++announced; });
    // Valid Base64 whose bytes the decoder refuses, then text that is not Base64: both end in the
    // same debug message, hence the two lines expected below.
    runTask(store.storePushed(base64Of("not a picture"), 0));
    runTask(store.storePushed(QStringLiteral("%%% not Base64"), 0));
    EXPECT_EQ(announced, 0);
    EXPECT_EQ(testsupport::logLines(LogLevel::debug).filter(QStringLiteral("处理图片数据时出错: ")).size(), 2);
    EXPECT_FALSE(QDir(getCameraImagePath(device, 0)).exists());

    EXPECT_THROW(runTask(store.readTimes(0)), std::runtime_error) << "no folder";
    EXPECT_THROW(runTask(store.readPicture(0, 5000)), std::runtime_error);
    // This id would lead out of the device folders. Its picture decodes, so the failure comes at
    // saving: it is logged and the push does not throw, whereas reading does.
    PictureStore unsafe(QStringLiteral("../elsewhere"), decodeTestPicture, [] { return qint64 {1}; });
    PictureStore::Viewer unsafeViewer(&unsafe);
    runTask(unsafe.storePushed(base64Of("PIC x"), 0));
    EXPECT_TRUE(testsupport::logged(LogLevel::debug, QStringLiteral("保存图像到本地失败: ")));
    EXPECT_THROW(runTask(unsafe.readTimes(0)), std::exception);
}

TEST_F(PictureStoreFilesTest, ABase64TextBeyond8MBIsNotDecodedAndTakesTheDecodeFailurePath)
{
    // A static can be used in the lambda without a capture; it outlives the test, so it is set
    // back to 0 for repeated runs.
    static std::atomic<int> decoded {0};
    decoded = 0;
    PictureStore counting(
        device,
        [](const QByteArray& bytes) {
            ++decoded;
            return decodeTestPicture(bytes);
        },
        [] { return qint64 {7000}; });
    PictureStore::Viewer viewer(&counting);
    int announced = 0;
    QObject::connect(&counting, &PictureStore::pictureStored, [&] { ++announced; });

    // "PIC" encodes to four characters without padding, so the added letters leave valid Base64
    // that would decode to an accepted picture. At 9,437,188 characters, its length is the only
    // reason to refuse it.
    const QString oversize = base64Of("PIC") + QString(9 * 1024 * 1024, QLatin1Char('A'));
    runTask(counting.storePushed(oversize, 0));
    EXPECT_EQ(decoded, 0);
    EXPECT_EQ(announced, 0);
    const QStringList failures = testsupport::logLines(LogLevel::debug).filter(QStringLiteral("处理图片数据时出错: "));
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures.first().contains(QStringLiteral("longer than 8 MB"))) << failures.first().toStdString();
    EXPECT_FALSE(QDir(getCameraImagePath(device, 0)).exists());

    runTask(counting.storePushed(base64Of("PIC normal"), 0));
    EXPECT_EQ(decoded, 1);
    EXPECT_EQ(announced, 1) << "the next picture is stored as before";
}
