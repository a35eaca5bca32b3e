// The one picture decoder: pictures decode, reduced where asked; a picture whose claimed
// size would take more than the limit is refused before decoding; decodes at the same
// time share one budget.
#include "kit/picture_decoder.h"

#include "core/input_limits.h"
#include "support/picture_bytes.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <future>
#include <vector>

using testsupport::jpegClaiming;
using testsupport::jpegOf;

TEST(PictureDecoderTest, DecodesPicturesButRefusesWhatWouldTakeTooMuchMemory)
{
    const QByteArray small = jpegOf(QSize(64, 48));
    // About 70 MB whole, well under the limit when reduced while decoding.
    const QByteArray large = jpegOf(QSize(4200, 4200));
    // A maxSide of 0 asks for the whole picture. At 4 bytes a pixel, 5000 × 5000 claims 100 MB and
    // 65000 × 65000 about 16.9 GB, from files of a few bytes. The last claim stays refused even
    // when a reduction to 2048 is asked for.
    const struct {
        const char* what;
        QByteArray bytes;
        QByteArray format;
        int maxSide;
        QSize size; // empty: refused
    } cases[] = {
        {"a camera picture", small, "JPG", 0, QSize(64, 48)},
        {"told by its bytes", small, {}, 0, QSize(64, 48)},
        {"no reduction asked for a small one", small, {}, 2048, QSize(64, 48)},
        {"a large plan, reduced", large, {}, 2048, QSize(2048, 2048)},
        {"the same plan whole", large, {}, 0, QSize()},
        {"5000 x 5000 claimed by 1 KB", jpegClaiming(small, 5000, 5000), "JPG", 0, QSize()},
        {"65000 x 65000 claimed, camera", jpegClaiming(small, 65000, 65000), "JPG", 0, QSize()},
        {"65000 x 65000 claimed, as a plan", jpegClaiming(jpegOf(QSize(64, 48)), 65000, 65000), {}, 2048, QSize()},
        {"no picture", QByteArray("not a picture"), {}, 0, QSize()},
        {"nothing", QByteArray(), "JPG", 0, QSize()},
    };
    for (const auto& c : cases) {
        const QImage image = decodePicture(c.bytes, c.format, c.maxSide);
        // A refusal is a null image, whether the cause is size, broken data or no data.
        if (c.size.isEmpty()) {
            EXPECT_TRUE(image.isNull()) << c.what;
        } else {
            EXPECT_EQ(image.size(), c.size) << c.what;
        }
    }
    // The picture store's form.
    EXPECT_EQ(storedImage(decodeJpegPicture(small)).size(), QSize(64, 48));
    EXPECT_FALSE(decodeJpegPicture(jpegClaiming(small, 65000, 65000)).isValid());
}

TEST(PictureDecoderTest, FilesAreReadWithTheFormatTheirSuffixNamesWithinTheSameLimit)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto write = [&](const char* name, const QByteArray& bytes) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // The file is closed, and with that written out, when the lambda returns, so the decoder
        // reads it whole.
        return file.fileName();
    };
    const QByteArray small = jpegOf(QSize(64, 48));
    EXPECT_EQ(decodePictureFile(write("a.jpg", small)).size(), QSize(64, 48));
    // JPEG data under a PNG name is refused; the contents are not tried as another format.
    EXPECT_TRUE(decodePictureFile(write("b.png", small)).isNull()) << "read as its suffix says";
    EXPECT_TRUE(decodePictureFile(write("c.jpg", jpegClaiming(small, 65000, 65000))).isNull());
    EXPECT_TRUE(decodePictureFile(dir.filePath(QStringLiteral("missing.jpg"))).isNull());
}

TEST(PictureDecoderTest, DecodesAtTheSameTimeStayWithinOneBudget)
{
    // Each takes most of the limit (3900 x 3900 at 4 bytes a pixel is about 58 MB).
    const QByteArray picture = jpegOf(QSize(3900, 3900));
    PictureDecodeBudget& budget = PictureDecodeBudget::instance();
    // The budget is one instance for the program and keeps its peak, so peaks of earlier decodes
    // are cleared before the first thread starts.
    budget.resetHighWater();
    std::vector<std::future<QImage>> decodes;
    for (int i = 0; i < 8; ++i) {
        // launch::async gives each decode its own thread. The default policy could run them one
        // after another inside get(), and they would never compete.
        decodes.push_back(std::async(std::launch::async, [picture] { return decodePicture(picture); }));
    }
    for (std::future<QImage>& decode : decodes) {
        // All eight must come back whole. Together they would need about 490 MB, so a decode that
        // finds the budget taken has to wait its turn, not fail.
        EXPECT_EQ(decode.get().size(), QSize(3900, 3900));
    }
    // A peak of 0 would mean that the decodes bypassed the budget, and the next check would then
    // prove nothing.
    EXPECT_GT(budget.highWater(), 0);
    EXPECT_LE(budget.highWater(), budget.capacity());
    EXPECT_EQ(budget.capacity(), std::int64_t(inputlimits::kPictureDecodeBudgetMB) * inputlimits::kMiB);
}
