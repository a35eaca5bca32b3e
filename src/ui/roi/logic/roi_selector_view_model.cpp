/*
 * Supplies a ROI selector with camera pictures through a single signal. The pictures arrive
 * through the store's signals, not as answers to the requests, so a request's result serves only
 * for logging. A drawn placeholder takes the same route as a real picture. The selected camera
 * travels both ways between the selector and the WyDeviceBloc, and an equality check in each
 * direction ends the echo. After dispose() nothing more is published, even if a coroutine resumes
 * late.
 */
#include "ui/roi/logic/roi_selector_view_model.h"

#include "core/error_text.h"
#include "core/log.h"
#include "device/device_call_error.h"
#include "device/wy_api_client.h"
#include "kit/kit_colors.h"
#include "model/device_spec.h"
#include "state/wy_device_bloc.h"
#include "storage/device_call_error_text.h"

#include <nlohmann/json.hpp>

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <exception>
#include <vector>

ROISelectorViewModel::ROISelectorViewModel(
    WyDeviceBloc& device, PictureStore& store, WyApiClient& api, Variant variant, QObject* parent)
    : QObject(parent)
    , m_device(&device)
    , m_store(&store)
    , m_viewer(std::make_unique<PictureStore::Viewer>(&store))
    , m_api(&api)
    , m_variant(variant)
    , m_selectedCameraId(variant == Variant::j3 ? 0 : device.state().selectedCameraId)
{
    // The j3 variant stays at camera 0 and so does not follow the bloc's selection.
    if (m_variant != Variant::j3)
        m_connections << connect(&device, &WyDeviceBloc::stateChanged, this, &ROISelectorViewModel::onDeviceState);
    m_connections << connect(&store, &PictureStore::pictureDecoded, this, &ROISelectorViewModel::onDecoded);
    m_connections << connect(&store, &PictureStore::pictureStored, this, &ROISelectorViewModel::onStored);
    m_connections << connect(&store, &PictureStore::pictureUndecodable, this, &ROISelectorViewModel::onUndecodable);
}

ROISelectorViewModel::~ROISelectorViewModel()
{
    dispose();
}

// May run twice, since the owner can call it before the destructor does. The flag is set first, so
// publish() already refuses while the connections and the viewer are being released.
void ROISelectorViewModel::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    for (const QMetaObject::Connection& c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_viewer.reset();
}

void ROISelectorViewModel::initialize()
{
    loadBackupImage();
    getLatestPicture();
}

std::optional<std::int64_t> ROISelectorViewModel::cameraIdFor(std::int64_t cameraId) const
{
    if (m_variant == Variant::j3)
        return std::nullopt;
    return cameraId;
}

void ROISelectorViewModel::publish(const ImageData& data)
{
    if (m_disposed)
        return;
    // The placeholder counts as a picture here too, so hasPicture() means that something was
    // published, not that the camera delivered.
    m_hasPicture = true;
    emit image(data);
}

void ROISelectorViewModel::onDeviceState(const WyDeviceState& state)
{
    if (state.selectedCameraId == m_selectedCameraId)
        return;
    m_selectedCameraId = state.selectedCameraId;
    emit cameraChanged(m_selectedCameraId);
}

void ROISelectorViewModel::updateSelectedCameraId(std::int64_t cameraId)
{
    if (m_variant == Variant::j3 || cameraId == m_selectedCameraId || m_disposed)
        return;
    // The new id is stored before the bloc is told. When the bloc's state change comes back to
    // onDeviceState(), the ids are equal and cameraChanged is emitted once, below.
    m_selectedCameraId = cameraId;
    if (m_device)
        m_device->selectedCameraId(cameraId);
    emit cameraChanged(cameraId);
}

void ROISelectorViewModel::onDecoded(const StoredPicture& picture)
{
    const QImage image = picture.picture.value<QImage>();
    // A stored value that holds no QImage converts to a null image and is dropped.
    if (image.isNull())
        return;
    publish({image, cameraIdFor(picture.cameraId), QStringLiteral("websocket"), QDateTime::currentDateTime()});
}

void ROISelectorViewModel::onStored(const StoredPicture& picture)
{
    QStringList& paths = m_history[picture.cameraId];
    paths.prepend(picture.path);
    // The newest path is at the front, so the eleventh picture of a camera pushes out the oldest.
    while (paths.size() > kHistoryPerCamera)
        paths.removeLast();
}

void ROISelectorViewModel::onUndecodable(std::int64_t)
{
    if (!m_hasPicture)
        loadBackupImage();
}

QCoro::Task<> ROISelectorViewModel::getLatestPicture()
{
    return m_calls.run([&] { return getLatestPictureInScope(); });
}

QCoro::Task<> ROISelectorViewModel::getLatestPictureInScope()
{
    // The coroutine can outlive the model while it waits. From the first co_await on it uses
    // locals, and it reads members again only after checking this pointer.
    QPointer<ROISelectorViewModel> self(this);
    if (!m_hasPicture)
        loadBackupImage();
    QString model;
    if (m_device && m_device->state().deviceAttribute)
        model = m_device->state().deviceAttribute->model;
    const int count = DeviceSpec::getCameraCount(model);
    WyApiClient* api = m_api;
    std::vector<QCoro::Task<DeviceHttpResponse>> requests;
    // QCoro tasks start when they are created, so collecting them first makes the requests run
    // side by side. The loop below only waits for the answers in camera order.
    for (int camera = 0; camera < count; ++camera)
        requests.push_back(api->getLatestPicture(camera));
    std::optional<QString> failure;
    std::optional<QString> failureText;
    for (QCoro::Task<DeviceHttpResponse>& request : requests) {
        try {
            co_await std::move(request);
        } catch (const std::exception& e) {
            // Every task is awaited even after one has failed, and the first failure is the one
            // reported.
            if (!failure) {
                failure = exceptionText(e);
                failureText = deviceCallErrorText(std::current_exception());
            }
        }
    }
    if (!failure) {
        debugLog(QStringLiteral("成功请求获取最新图片"));
        co_return;
    }
    if (!self || self->m_disposed) {
        debugLog(QStringLiteral("ViewModel已经被销毁，忽略获取图片错误"));
        co_return;
    }
    debugLog(QStringLiteral("获取最新图片失败: ") + *failure);
    debugLog(QStringLiteral("获取图像失败: ") + *failureText);
}

void ROISelectorViewModel::loadBackupImage()
{
    if (m_disposed)
        return;
    const QImage placeholder = drawPlaceholder(QDateTime::currentMSecsSinceEpoch());
    if (placeholder.isNull()) {
        debugLog(QStringLiteral("创建备用图像失败: the picture could not be drawn"));
        return;
    }
    std::optional<std::int64_t> camera;
    if (m_variant == Variant::fixed)
        camera = m_selectedCameraId;
    else if (m_variant == Variant::j4)
        camera = 0;
    publish({placeholder, camera, QStringLiteral("default"), QDateTime::currentDateTime()});
}

QImage ROISelectorViewModel::drawPlaceholder(qint64 nowMs)
{
    QImage image(640, 480, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The placeholder's roles are the same in both themes: they are read without the style.
    QLinearGradient background(0, 0, 640, 480);
    // Positions below 0.3 and above 0.9 keep the end colours, so the blend runs only between them.
    background.setColorAt(0.3, kitColor(KitColor::placeholderSkyTop, false));
    background.setColorAt(0.9, kitColor(KitColor::placeholderSkyBottom, false));
    p.fillRect(image.rect(), background);
    // Minor lines stand at 10, 20, 30, 50 and so on. Multiples of 40 are skipped in that pass
    // because the major pass draws them, which keeps two translucent lines from lying on each
    // other.
    for (int step : {10, 40}) {
        for (int x = 0; x < 640; x += step) {
            if (step == 10 && x % 40 == 0)
                continue;
            p.setPen(QPen(
                kitColor(step == 40 ? KitColor::placeholderGridMajor : KitColor::placeholderGridMinor, false), 0.5));
            p.drawLine(QPointF(x, 0), QPointF(x, 480));
        }
        for (int y = 0; y < 480; y += step) {
            if (step == 10 && y % 40 == 0)
                continue;
            p.setPen(QPen(
                kitColor(step == 40 ? KitColor::placeholderGridMajor : KitColor::placeholderGridMinor, false), 0.5));
            p.drawLine(QPointF(0, y), QPointF(640, y));
        }
    }
    const QRectF card(200, 205, 240, 70);
    // A soft shadow: a few widening translucent outlines stand in for the blur.
    for (int i = 8; i >= 1; --i) {
        QPainterPath shadow;
        shadow.addRoundedRect(card.adjusted(-2 - i, -2 - i, 2 + i, 2 + i), 12 + i, 12 + i);
        p.fillPath(shadow, kitColor(KitColor::placeholderShadow, false));
    }
    QPainterPath body;
    body.addRoundedRect(card, 10, 10);
    p.fillPath(body, kitColor(KitColor::placeholderCard, false));
    QLinearGradient outline(card.topLeft(), card.bottomRight());
    outline.setColorAt(0, kitColor(KitColor::placeholderEdgeLight, false));
    outline.setColorAt(1, kitColor(KitColor::placeholderEdgeDark, false));
    p.setPen(QPen(QBrush(outline), 1.5));
    p.drawPath(body);
    p.setPen(Qt::NoPen);
    p.setBrush(kitColor(KitColor::placeholderDots, false));
    for (int i = 0; i < 3; ++i) {
        // The remainder by pi keeps the sine between 0 and 1, so a radius lies between 4 and 6. At
        // nowMs = 0 the three dots get about 4, 6 and 4.3, which looks like a wave caught at that
        // time.
        const double r = 4 + 2 * std::sin(std::fmod(1.5 * i + static_cast<double>(nowMs) / 300.0, M_PI));
        p.drawEllipse(QPointF(300 + 20 * i, 256), r, r);
    }
    QFont font;
    font.setPixelSize(18);
    font.setWeight(QFont::Medium);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    p.setFont(font);
    p.setPen(kitColor(KitColor::placeholderText, false));
    const QString text = QStringLiteral("正在加载图像");
    const QRectF bounds = p.boundingRect(QRectF(0, 0, 640, 480), Qt::AlignLeft | Qt::AlignTop, text);
    // The text is centred across the picture with its box ending 4 units above the middle line.
    // The ascent is added because drawText expects the baseline.
    p.drawText(QPointF((640 - bounds.width()) / 2, 240 - bounds.height() - 4 + p.fontMetrics().ascent()), text);
    p.setPen(QPen(kitColor(KitColor::placeholderEdgeLight, false), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(QPointF(2, 2), QPointF(638, 478)));
    // The painter has to let go of the image before it is returned.
    p.end();
    return image;
}
