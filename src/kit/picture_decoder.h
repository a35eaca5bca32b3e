#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QVariant>

#include <cstdint>

// The one decoder of every picture the client shows: camera pictures of the device,
// floor plans and project pictures of the platform, and the pictures of its own files.
//
// A picture file names its size in a few header bytes, whatever it really holds, so the
// size it claims is read first and a picture whose decoding would allocate more than
// inputlimits::kPictureAllocationMB is refused before a pixel is decoded. Decodes that
// run at the same time share inputlimits::kPictureDecodeBudgetMB: one that does not fit
// beside those running waits on its thread until enough of them finished, so that many
// large pictures at once cost no more than a few of them. Safe on any thread; large
// pictures are decoded off the UI thread, since a decode may wait for others.

// The picture, or a null image when the bytes are no picture of a readable format, do
// not tell their size, or would take more than the limit to decode. `format` is the
// reader's ("JPG", "PNG", ...; empty: told by the bytes); a picture larger than `maxSide`
// pixels on its longer side is reduced to that while it is decoded (0: full size).
QImage decodePicture(const QByteArray& bytes, const QByteArray& format = {}, int maxSide = 0);
// The same for a file or resource path, read with the format its suffix names (so that
// no other image plugin is loaded to guess it).
QImage decodePictureFile(const QString& path, int maxSide = 0);

// What decoding a picture that claims `claimed` pixels costs at most, in bytes, when it is
// reduced to `shown` (the same size: not reduced) by a reader of `format` that can
// (`readerScales`) or cannot reduce while it decodes.
std::int64_t pictureDecodeCost(QSize claimed, QSize shown, const QByteArray& format, bool readerScales);

// The shared allowance of the decodes that run at once, in bytes.
class PictureDecodeBudget {
public:
    static PictureDecodeBudget& instance();

    std::int64_t capacity() const { return m_capacity; }
    // The most the running decodes held together since the last reset (for tests).
    std::int64_t highWater() const;
    void resetHighWater();

    // Holds `bytes` of the budget (at most its capacity) while it lives; waits for room.
    class Share {
    public:
        Share(PictureDecodeBudget& budget, std::int64_t bytes);
        ~Share();
        Share(const Share&) = delete;
        Share& operator=(const Share&) = delete;

    private:
        PictureDecodeBudget& m_budget;
        std::int64_t m_bytes;
    };

private:
    explicit PictureDecodeBudget(std::int64_t capacity);
    struct State;
    State* m_state;
    std::int64_t m_capacity;
};

// The decoder the picture views hand to the device page's picture store: the bytes of a
// JPEG file as a QImage in a QVariant, or an invalid value when they do not decode.
QVariant decodeJpegPicture(const QByteArray& bytes);

// The picture a store gives back (a null image for anything else).
inline QImage storedImage(const QVariant& picture)
{
    return picture.value<QImage>();
}
