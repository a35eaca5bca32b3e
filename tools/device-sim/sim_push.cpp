// Pictures and the frames of the push socket: run state, targets, motor angles,
// displacements, environment and resource readings, and camera pictures.
#include "sim_methods.h"

#include <nlohmann/json.hpp>

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>

#include <cmath>

namespace devicesim {

namespace {

// A smooth deterministic wobble with a little noise: the displacement of one target.
double noise(std::uint64_t seed, std::uint64_t a, std::uint64_t b)
{
    // Mixes the three inputs into one number without keeping state, so the same seed, channel and
    // time give the same value in every run. The products may overflow, which for unsigned numbers
    // is a defined wrap-around.
    std::uint64_t x = seed * 0x9E3779B97F4A7C15ULL ^ (a + 0x632BE59BD9B4E019ULL) * 0xBF58476D1CE4E5B9ULL ^ b;
    x ^= x >> 31;
    x *= 0x94D049BB133111EBULL;
    x ^= x >> 29;
    // The remainder lies between 0 and 2000, so 0 maps to -1, 1000 to 0 and 2000 to 1, in steps of
    // 0.001.
    return static_cast<double>(x % 2001) / 1000.0 - 1.0; // [-1, 1]
}

// Keeps three decimals by scaling, rounding and scaling back: 1.23456 becomes 1235 and then 1.235.
double round3(double v)
{
    return std::round(v * 1000.0) / 1000.0;
}

// The picture follows as a frame once the reply has gone out.
RpcResult latestPicture(SimState& state, const SimCall& call)
{
    const std::int64_t camera = requireInt(call.params, "cameraId");
    // The range is checked on the 64-bit value, before the cast to int below could cut a large
    // number down to a valid camera id.
    if (camera < 0 || camera >= state.cameraCount()) {
        return refuse(QStringLiteral("400"), QStringLiteral("no such camera"));
    }
    // The frame is built now and sent 150 ms after the reply, so its "ts" is the time of the call
    // and not of the delivery.
    return answer(ok(), {{pictureFrame(state, static_cast<int>(camera)), 150}});
}

} // namespace

void addPushMethods(SimMethodTable& table)
{
    table.method("wyGetLatestPicture", latestPicture);
}

// State goes out under "Attributes", as in the next two frames, while measured values and pictures
// go out under "Telemetry".
Json statusFrame(const SimState& state)
{
    return Json {{"Attributes", Json {{"wyDeviceStatus", str(state.status)}}}};
}

// Carries the whole list and not just what changed, so the target methods can push it after any
// edit.
Json targetsFrame(const SimState& state)
{
    return Json {{"Attributes", Json {{"targets", state.targets}}}};
}

Json motorFrame(const SimState& state)
{
    return Json {{"Attributes",
        Json {{"motor1Angle", round3(state.motorAngle[0])}, {"motor2Angle", round3(state.motorAngle[1])}}}};
}

// Computes one reading per measured target from the time and the seed alone, so asking again for
// the same `tsMs` with unchanged targets gives the same frame. The result is null when there is
// nothing to report, which callers must check before sending.
Json displacementFrame(const SimState& state, std::int64_t tsMs)
{
    const std::uint64_t seed = state.options.seed;
    Json list = Json::array();
    std::uint64_t index = 0;
    const double t = static_cast<double>(tsMs) / 1000.0;
    for (const Json& target : state.targets) {
        // Counted before the skip test, so excluding one target does not alter the phase or the
        // noise of those after it.
        ++index;
        if (target.value("skipMeasurement", false) == true) {
            continue;
        }
        // The position in the list shifts the phase, so that targets do not move in step.
        const double k = static_cast<double>(index);
        const double sigmaX
            = 0.8 * std::sin(t / 47.0 + k) + 0.05 * noise(seed, index, static_cast<std::uint64_t>(tsMs));
        // Adding 100 gives Y a noise channel apart from X: the first target uses 1 for X and 101
        // for Y.
        const double sigmaY
            = 0.5 * std::cos(t / 61.0 + k) + 0.05 * noise(seed, index + 100, static_cast<std::uint64_t>(tsMs));
        const Json roi = target.value("roi", Json::object());
        // The position is the ROI centre moved by ten pixels per unit of displacement. With x 900,
        // width 300 and sigmaX 0.8 the centre is 1050 and the reported x is 1058.
        const double cx = roi.value("x", 0.0) + roi.value("width", 0.0) / 2;
        const double cy = roi.value("y", 0.0) + roi.value("height", 0.0) / 2;
        list.push_back(Json {{"targetId", target.value("targetId", Json())},
            {"cameraId", target.value("cameraId", Json(0))}, {"ts", tsMs}, {"sigmaX", round3(sigmaX)},
            {"sigmaY", round3(sigmaY)}, {"x", round3(cx + sigmaX * 10)}, {"y", round3(cy + sigmaY * 10)}, {"r", 30.0}});
    }
    if (list.empty()) {
        return nullptr;
    }
    return Json {{"Telemetry", Json {{"Displacements", list}}}};
}

Json environmentFrame(const SimState& state, std::int64_t tsMs)
{
    const double t = static_cast<double>(tsMs) / 1000.0;
    const double day = std::sin(t / 13751.0); // one cycle a day, roughly
    const std::uint64_t seed = state.options.seed;
    // Each noisy reading has its own channel from 1001 upwards, away from the low numbers used by
    // the displacements, so the readings do not jitter together.
    const auto n = [&](std::uint64_t k) { return noise(seed, 1000 + k, static_cast<std::uint64_t>(tsMs)); };
    // All slow changes share `day`, which runs from -1 to 1: the temperatures rise together while
    // "outSideWet" falls. The light values have no noise and stay positive, "alsLx" for example
    // between 100 and 1500.
    return Json {{"Telemetry",
        Json {{"DeviceEnvStatus",
            Json {{"ts", tsMs}, {"wyBottomTemp", round3(26 + 3 * day + 0.2 * n(1))},
                {"outSideTemp", round3(18 + 6 * day + 0.2 * n(2))}, {"outSideWet", round3(60 - 10 * day + n(3))},
                {"wyBottomPressure", round3(1013 + 2 * day + 0.1 * n(4))}, {"wyBat", round3(12.4 + 0.05 * n(5))},
                {"cpuTemp", round3(48 + 4 * day + 0.5 * n(6))}, {"alsLx", static_cast<std::int64_t>(800 + 700 * day)},
                {"alsC", static_cast<std::int64_t>(1200 + 900 * day)},
                {"alsR", static_cast<std::int64_t>(400 + 300 * day)},
                {"alsG", static_cast<std::int64_t>(450 + 320 * day)},
                {"alsB", static_cast<std::int64_t>(350 + 250 * day)},
                {"alsIr", static_cast<std::int64_t>(90 + 40 * day)}}}}}};
}

// These readings are constants; neither the state nor the time affects them.
Json resourceFrame(const SimState&)
{
    return Json {{"Telemetry",
        Json {{"ResourceStatus",
            Json {{"cpuUsage", 23.5}, {"diskUsage", 41.2}, {"memoryUsage", 37.8}, {"threadCount", 42}}}}}};
}

namespace {

// A picture of the camera's full size: a grey scene with a round mark at the centre of
// every target of the camera (its ROI in device pixels).
QByteArray drawnPicture(const SimState& state, int cameraId)
{
    const QSize size = state.pictureSize();
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(150, 160, 170));
    sky.setColorAt(1, QColor(90, 95, 100));
    painter.fillRect(image.rect(), sky);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const Json& target : state.targets) {
        // Targets of other cameras and targets without an ROI object are passed over, so the reads
        // below can rely on an object. A missing cameraId counts as camera 0.
        if (target.value("cameraId", 0) != cameraId || !target.contains("roi") || !target["roi"].is_object()) {
            continue;
        }
        const Json& roi = target["roi"];
        const QRectF box(roi.value("x", 0.0), roi.value("y", 0.0), roi.value("width", 0.0), roi.value("height", 0.0));
        // The mark scales with the shorter side of the ROI: 300 by 300 gives a white disc of
        // radius 100, a black one of 60 and a white centre of 25.
        const double r = std::min(box.width(), box.height()) / 3;
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(box.center(), r, r);
        painter.setBrush(Qt::black);
        painter.drawEllipse(box.center(), r * 0.6, r * 0.6);
        painter.setBrush(Qt::white);
        painter.drawEllipse(box.center(), r * 0.25, r * 0.25);
    }
    // The painter must let go of the image before the writer encodes it.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpg");
    writer.setQuality(80);
    writer.write(image);
    return bytes.toBase64();
}

} // namespace

Json pictureFrame(const SimState& state, int cameraId)
{
    // A large picture is drawn anew for each frame, so it shows the targets as they are at that
    // moment.
    if (state.options.largePictures) {
        const QSize size = state.pictureSize();
        return Json {{"Telemetry",
            Json {{"ImageData",
                Json {{"base64", drawnPicture(state, cameraId).toStdString()}, {"cameraId", cameraId},
                    {"width", size.width()}, {"height", size.height()}, {"ts", state.deviceNowMs()}}}}}};
    }
    // The stock picture is read and encoded once, on first use, and shared by later frames. If the
    // file cannot be opened, the text stays empty and no error is raised.
    static const QByteArray base64 = [] {
        QFile file(QStringLiteral(":/device-sim/picture.jpg"));
        return file.open(QIODevice::ReadOnly) ? file.readAll().toBase64() : QByteArray();
    }();
    // The size is written here by hand and not read from the file, so replacing the picture means
    // checking these numbers too.
    return Json {{"Telemetry",
        Json {{"ImageData",
            Json {{"base64", base64.toStdString()}, {"cameraId", cameraId}, {"width", 640}, {"height", 480},
                {"ts", state.deviceNowMs()}}}}}};
}

} // namespace devicesim
