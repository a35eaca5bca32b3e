/*
 * Turns bytes or a file into an image under two memory limits, one per picture and one shared by
 * decodes that run together. Both entry points set up a reader and hand it to decodeFrom, which
 * reads the claimed size, works out the reduced one and prices the decode with pictureDecodeCost.
 * It then refuses the picture or waits for a Share, and only after that reads pixels. One mutex
 * guards the counters behind the shares.
 */
#include "kit/picture_decoder.h"

#include "core/input_limits.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace {

constexpr std::int64_t kBytesPerPixel = 4; // the widest format a reader decodes into

std::int64_t pixels(QSize size)
{
    // Widened to 64 bits before multiplying, so that large claimed sides do not overflow an int; a
    // negative side counts as 0.
    return std::int64_t(std::max(0, size.width())) * std::max(0, size.height());
}

bool isFormat(const QByteArray& format, std::initializer_list<const char*> names)
{
    const QByteArray lower = format.toLower();
    return std::any_of(names.begin(), names.end(), [&](const char* name) { return lower == name; });
}

QImage decodeFrom(QImageReader& reader, int maxSide)
{
    reader.setAllocationLimit(inputlimits::kPictureAllocationMB);
    const QSize claimed = reader.size();
    if (!claimed.isValid() || claimed.isEmpty()) {
        return {};
    }
    QSize shown = claimed;
    if (maxSide > 0 && std::max(claimed.width(), claimed.height()) > maxSide) {
        // A very thin picture would lose its short side: 4000 by 1 with maxSide 1000 scales to
        // 1000 by 0, which is raised to 1000 by 1.
        shown = claimed.scaled(maxSide, maxSide, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    }
    const bool reduced = shown != claimed;
    const std::int64_t cost = pictureDecodeCost(
        claimed, shown, reader.format(), reduced && reader.supportsOption(QImageIOHandler::ScaledSize));
    if (cost > inputlimits::kPictureAllocationMB * inputlimits::kMiB) {
        return {};
    }
    // Taken after the refusal, so a refused picture never waits, and held until this function
    // returns, so it covers the whole read.
    PictureDecodeBudget::Share share(PictureDecodeBudget::instance(), cost);
    if (reduced) {
        reader.setScaledSize(shown);
    }
    return reader.read();
}

} // namespace

std::int64_t pictureDecodeCost(QSize claimed, QSize shown, const QByteArray& format, bool readerScales)
{
    const std::int64_t full = pixels(claimed) * kBytesPerPixel;
    if (shown == claimed || !readerScales) {
        // Decoded whole (and then reduced: both at once).
        return shown == claimed ? full : full + pixels(shown) * kBytesPerPixel;
    }
    const std::int64_t result = pixels(shown) * kBytesPerPixel;
    if (isFormat(format, {"jpg", "jpeg"})) {
        // JPEG reduces by 1/2, 1/4 or 1/8 while decoding, then scales that to the size
        // asked for: both pictures are held at once.
        int denominator = 1;
        // The smaller ratio decides, so the decoded picture is not below the wanted size on either
        // side. For 4000 by 3000 shown at 1200 by 900 the ratio is 3 and the denominator 2: 2000
        // by 1500 takes 12,000,000 bytes and the result 4,320,000, together 16,320,000.
        const int ratio
            = std::min(claimed.width() / std::max(1, shown.width()), claimed.height() / std::max(1, shown.height()));
        while (denominator < 8 && denominator * 2 <= ratio) {
            denominator *= 2;
        }
        const QSize decoded(
            (claimed.width() + denominator - 1) / denominator, (claimed.height() + denominator - 1) / denominator);
        return pixels(decoded) * kBytesPerPixel + result;
    }
    if (isFormat(format, {"png"})) {
        return result; // reduced row by row
    }
    return full + result; // any other reader may hold the whole picture
}

QImage decodePicture(const QByteArray& bytes, const QByteArray& format, int maxSide)
{
    QBuffer source;
    source.setData(bytes);
    if (!source.open(QIODevice::ReadOnly)) {
        return {};
    }
    QImageReader reader(&source, format);
    return decodeFrom(reader, maxSide);
}

QImage decodePictureFile(const QString& path, int maxSide)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QImageReader reader(&file, QFileInfo(path).suffix().toLower().toLatin1());
    // The suffix alone picks the reader; the content is not tried against other formats.
    reader.setAutoDetectImageFormat(false);
    return decodeFrom(reader, maxSide);
}

QVariant decodeJpegPicture(const QByteArray& bytes)
{
    QImage image = decodePicture(bytes, QByteArrayLiteral("JPG"));
    if (image.isNull()) {
        return {};
    }
    return QVariant::fromValue(std::move(image));
}

// ---- the shared budget ----------------------------------------------------------------

struct PictureDecodeBudget::State {
    std::mutex mutex;
    std::condition_variable freed;
    std::int64_t inUse = 0;
    std::int64_t highWater = 0;
};

PictureDecodeBudget::PictureDecodeBudget(std::int64_t capacity)
    : m_state(new State)
    , m_capacity(capacity)
{
}

PictureDecodeBudget& PictureDecodeBudget::instance()
{
    // Never freed: decodes on worker threads may still hold shares at exit.
    static PictureDecodeBudget* budget
        = new PictureDecodeBudget(std::int64_t(inputlimits::kPictureDecodeBudgetMB) * inputlimits::kMiB);
    return *budget;
}

std::int64_t PictureDecodeBudget::highWater() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->highWater;
}

void PictureDecodeBudget::resetHighWater()
{
    std::lock_guard lock(m_state->mutex);
    // Shares still held count towards the new period, so the mark restarts from them and not from
    // 0.
    m_state->highWater = m_state->inUse;
}

// Blocks until the bytes fit beside those in use. Clamping to the capacity lets even the largest
// request through once nothing else is held; unclamped, it would wait forever. A thread that
// already holds a share should not ask for another, since it could end up waiting for its own.
PictureDecodeBudget::Share::Share(PictureDecodeBudget& budget, std::int64_t bytes)
    : m_budget(budget)
    , m_bytes(std::clamp<std::int64_t>(bytes, 0, budget.m_capacity))
{
    State& s = *m_budget.m_state;
    std::unique_lock lock(s.mutex);
    s.freed.wait(lock, [&] { return s.inUse + m_bytes <= m_budget.m_capacity; });
    s.inUse += m_bytes;
    s.highWater = std::max(s.highWater, s.inUse);
}

PictureDecodeBudget::Share::~Share()
{
    State& s = *m_budget.m_state;
    {
        std::lock_guard lock(s.mutex);
        s.inUse -= m_bytes;
    }
    // Waiters want different amounts, so all are woken to test again: a single wake-up could reach
    // one that still does not fit while a smaller one could go on.
    s.freed.notify_all();
}
