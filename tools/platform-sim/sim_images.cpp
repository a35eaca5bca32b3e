// Pictures of the simulated platform: the image upload and the public links that serve
// the pictures, uploaded or seeded (seeded floor plans are drawn when first asked for).
#include "platform_sim.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QRandomGenerator>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace platformsim {

using namespace detail;

namespace {

// One part of a multipart body. The file name and content type stay empty when the part's headers
// do not give them, and imageRecord supplies a default type.
struct UploadedFile {
    QString fileName;
    QByteArray contentType;
    QByteArray bytes;
};

// The part named `field` of a multipart/form-data body; nothing when the body is not
// multipart or has no such part.
std::optional<UploadedFile> multipartField(const SimRequest& request, const QByteArray& field)
{
    // The header supplies the boundary that separates the parts; without it the body cannot be
    // split, so the search gives up before looking at the body.
    const QByteArray contentType = request.header("Content-Type");
    const qsizetype at = contentType.indexOf("boundary=");
    if (!contentType.startsWith("multipart/form-data") || at < 0) {
        return std::nullopt;
    }
    // The value starts 9 characters on, the length of "boundary=". Quotes around it are not part
    // of the delimiter and are removed; the size check keeps a lone quote from being cut as if it
    // were a pair.
    QByteArray boundary = contentType.mid(at + 9).trimmed();
    if (boundary.startsWith('"') && boundary.endsWith('"') && boundary.size() >= 2) {
        boundary = boundary.mid(1, boundary.size() - 2);
    }
    const QByteArray delimiter = "--" + boundary;
    const QByteArray& body = request.body;
    qsizetype from = body.indexOf(delimiter);
    while (from >= 0) {
        const qsizetype headersAt = from + delimiter.size() + 2; // past the delimiter's CRLF
        // The next delimiter is searched together with the CRLF before it, since that line break
        // belongs to the delimiter and must not end up in the file's bytes.
        const qsizetype next = body.indexOf("\r\n" + delimiter, headersAt);
        const qsizetype headersEnd = body.indexOf("\r\n\r\n", headersAt);
        // A part needs a blank line after its headers and a delimiter after its content. The
        // closing delimiter has no successor, so the search also ends here when no part matched.
        if (next < 0 || headersEnd < 0 || headersEnd > next) {
            return std::nullopt;
        }
        const QByteArray headers = body.mid(headersAt, headersEnd - headersAt);
        UploadedFile part;
        bool named = false;
        for (const QByteArray& line : headers.split('\n')) {
            const QByteArray trimmed = line.trimmed();
            if (trimmed.toLower().startsWith("content-disposition:")) {
                named = trimmed.contains("name=\"" + field + "\"");
                const qsizetype nameAt = trimmed.indexOf("filename=\"");
                if (nameAt >= 0) {
                    // The file name starts 10 characters on, the length of the text searched for,
                    // and runs to the next quote.
                    const qsizetype end = trimmed.indexOf('"', nameAt + 10);
                    part.fileName = QString::fromUtf8(trimmed.mid(nameAt + 10, end - nameAt - 10));
                }
            } else if (trimmed.toLower().startsWith("content-type:")) {
                part.contentType = trimmed.mid(13).trimmed();
            }
        }
        if (named) {
            // The content starts after the 4 characters of the blank line and ends before the next
            // delimiter: with headersEnd at 100 and next at 154, it is the 50 bytes from 104.
            part.bytes = body.mid(headersEnd + 4, next - headersEnd - 4);
            return part;
        }
        // Skipping the CRLF puts `from` on the delimiter itself, the position the loop expects at
        // its start.
        from = next + 2;
    }
    return std::nullopt;
}

// Builds the description returned for an upload. The key appears in the public link, which is how
// the GET endpoint below finds the bytes again.
Json imageRecord(const QString& uuid, const QString& key, const UploadedFile& file, std::int64_t created)
{
    QImageReader reader;
    QBuffer buffer;
    buffer.setData(file.bytes);
    buffer.open(QIODevice::ReadOnly);
    reader.setDevice(&buffer);
    const QSize size = reader.size();

    Json record = Json::object();
    record["id"] = idObject(QStringLiteral("TB_RESOURCE"), uuid);
    record["createdTime"] = created;
    record["title"] = file.fileName.toStdString();
    record["resourceType"] = "IMAGE";
    record["resourceKey"] = key.toStdString();
    record["fileName"] = file.fileName.toStdString();
    record["publicLink"] = (QStringLiteral("/api/images/public/") + key).toStdString();
    Json descriptor = Json::object();
    descriptor["mediaType"] = file.contentType.isEmpty() ? "application/octet-stream" : file.contentType.toStdString();
    // Bytes that Qt cannot read as an image give an invalid size; the record is still made,
    // without width and height.
    if (size.isValid()) {
        descriptor["width"] = size.width();
        descriptor["height"] = size.height();
    }
    descriptor["size"] = file.bytes.size();
    record["descriptor"] = descriptor;
    record["size"] = file.bytes.size();
    return record;
}

} // namespace

// The size is clamped to 1..8000 per side, and the drawing uses the clamped size. Line widths and
// spacing derive from the shorter side, so plans of different sizes look alike.
QByteArray PlatformSim::drawFloorPlan(int width, int height, const QString& key)
{
    QImage image(std::clamp(width, 1, 8000), std::clamp(height, 1, 8000), QImage::Format_RGB32);
    image.fill(QColor(0xF4, 0xF1, 0xEA));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const int w = image.width();
    const int h = image.height();
    // For 1200 x 800 the grid step is 800 / 12 = 66 pixels, and the margin below is 800 / 16 = 50,
    // which gives an outline of 1100 x 700.
    const int step = std::max(8, std::min(w, h) / 12);
    p.setPen(QPen(QColor(0xDD, 0xD8, 0xCC), 1));
    for (int x = 0; x < w; x += step) {
        p.drawLine(x, 0, x, h);
    }
    for (int y = 0; y < h; y += step) {
        p.drawLine(0, y, w, y);
    }
    // Rooms and a corridor, placed from the key so that each plan looks its own.
    QRandomGenerator random(static_cast<quint32>(qHash(key)));
    const int margin = std::max(4, std::min(w, h) / 16);
    const QRect outline(margin, margin, w - 2 * margin, h - 2 * margin);
    p.setPen(QPen(QColor(0x4A, 0x55, 0x68), std::max(2, std::min(w, h) / 150)));
    p.setBrush(QColor(0xFF, 0xFF, 0xFF));
    p.drawRect(outline);
    // The corridor starts 40 to 59 percent down the outline: 330 to 463 in the 1200 x 800 plan.
    // Each draw advances the generator, so reordering the random calls changes the layout.
    const int corridor = outline.top() + outline.height() * (40 + random.bounded(20)) / 100;
    p.setBrush(QColor(0xE3, 0xEC, 0xF7));
    p.drawRect(QRect(outline.left(), corridor, outline.width(), std::max(6, outline.height() / 10)));
    p.setBrush(Qt::NoBrush);
    int x = outline.left();
    // Rooms fill the strip above the corridor from left to right, each 12 to 25 percent of the
    // width (132 to 275 of 1100). The loop stops once less than about an eighth is left.
    while (x < outline.right() - outline.width() / 8) {
        const int roomWidth = std::min(outline.width() * (12 + random.bounded(14)) / 100, outline.right() - x);
        p.drawRect(QRect(x, outline.top(), roomWidth, corridor - outline.top()));
        x += roomWidth;
    }
    p.setPen(QPen(QColor(0x2E, 0x6B, 0xDE, 90), std::max(2, std::min(w, h) / 120), Qt::DashLine));
    p.drawLine(outline.left(), outline.bottom() - outline.height() / 5, outline.right(),
        outline.top() + outline.height() * 4 / 5 - random.bounded(std::max(1, outline.height() / 5)));
    // Painting is finished before the image is encoded.
    p.end();
    QByteArray png;
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    image.save(&out, "PNG");
    return png;
}

void PlatformSim::addImageEndpoints()
{
    endpoint(QStringLiteral("POST"), QStringLiteral("/api/image"), [](SimCall& call) {
        if (!isTenantAdmin(call)) {
            return permissionDenied();
        }
        const std::optional<UploadedFile> file = multipartField(call.request, "file");
        // An empty file is refused because the GET handler below takes empty bytes to mean that
        // the key was not found.
        if (!file || file->bytes.isEmpty()) {
            return badRequest(QStringLiteral("a multipart field \"file\" is required"));
        }
        const QString uuid = SimStore::newUuid();
        const QString key = QStringLiteral("upload-") + uuid.left(8);
        // The bytes are held by the simulator object, apart from the store's images; the record is
        // returned to the caller and not stored here.
        call.sim.m_uploadedImages.insert(key, file->bytes);
        return SimResponse::json(imageRecord(uuid, key, *file, nowMs()));
    });

    endpoint(QStringLiteral("GET"), QStringLiteral("/api/images/public/{key}"), [](SimCall& call) {
        const QString key = call.request.params.value(QStringLiteral("key"));
        // Lookup order is uploads, then plans already drawn, then the seeded definitions, so an
        // upload wins over a seeded picture with the same key.
        QByteArray bytes = call.sim.m_uploadedImages.value(key);
        if (bytes.isEmpty()) {
            bytes = call.sim.m_drawnImages.value(key);
        }
        if (bytes.isEmpty()) {
            const Json& images = call.store.images();
            auto seeded = images.find(key.toStdString());
            if (seeded == images.end() || !seeded->is_object()) {
                return notFound();
            }
            // A definition without a size is drawn at 1200 x 800. The result is kept, so later
            // changes to the definition do not affect a plan that has been drawn.
            bytes = drawFloorPlan(seeded->value("width", 1200), seeded->value("height", 800), key);
            call.sim.m_drawnImages.insert(key, bytes);
        }
        SimResponse response;
        QByteArray type = "application/octet-stream";
        // The type is read from the first bytes, not from the one declared at upload; anything but
        // PNG or JPEG goes out as plain binary.
        if (bytes.startsWith("\x89PNG")) {
            type = "image/png";
        } else if (bytes.startsWith("\xFF\xD8")) {
            type = "image/jpeg";
        }
        response.headers.append({"Content-Type", type});
        response.body = bytes;
        return response;
    });
}

} // namespace platformsim
