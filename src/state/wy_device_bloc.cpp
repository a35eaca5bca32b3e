/*
 * Holds the state of one device and announces each change as a complete new WyDeviceState. A
 * method takes a copy from next(), edits it and hands it to publish(), which replaces m_state and
 * emits stateChanged. Methods that wait for the repository run inside the call scope m_calls, work
 * on their own copy of the repository, and check after the wait that the holder still exists and
 * is open. They then call next() again, so changes published during the wait are kept. After
 * close() nothing more is published.
 */
#include "state/wy_device_bloc.h"

#include "core/async/detached.h"
#include "core/folders.h"
#include "core/log.h"
#include "model/scale_converter.h"
#include "storage/device_call_error_text.h"

#include <nlohmann/json.hpp>

#include <QDir>
#include <QPointer>
#include <QRegularExpression>

namespace {

// The first entry with the camera's id wins and null entries are skipped. With entries for cameras
// 0 and 2, asking for camera 1 falls through to the default calibration.
FactoryCalibration calibrationOf(const QList<FactoryCalibrationRef>& calibrations, std::int64_t cameraId)
{
    for (const FactoryCalibrationRef& c : calibrations) {
        if (c && c->cameraId == cameraId) {
            return *c;
        }
    }
    return WyDeviceState::defaultCameraCalibration(cameraId);
}

ROI roiOfViewRect(const QRectF& rect)
{
    return ScaleConverter::scaleRectToOriginalROI(rect, ScaleConverter::deviceResolution());
}

} // namespace

WyDeviceBloc::WyDeviceBloc(QString deviceId, QString ipAddress, WyDeviceRepository repository, QObject* parent)
    : QObject(parent)
    , m_repository(repository)
    , m_state(WyDeviceState::initial(deviceId, ipAddress))
{
    // Queued signal connections need the type registered before they can carry a WyDeviceState.
    qRegisterMetaType<WyDeviceState>();
}

WyDeviceBloc::~WyDeviceBloc() = default;

void WyDeviceBloc::close()
{
    // The flag is set before the scope ends, so code that runs while the scope is ending already
    // finds the holder closed.
    m_closed = true;
    m_calls.end();
}

// Starting point of every change. Dropping the error text here means an error lasts only until the
// next published change, whichever method makes it.
WyDeviceState WyDeviceBloc::next() const
{
    WyDeviceState state = m_state;
    state.errorMessage.reset();
    return state;
}

void WyDeviceBloc::publish(WyDeviceState state)
{
    // An unchanged state emits nothing, so callers may publish without comparing first.
    if (m_closed || state == m_state) {
        return;
    }
    m_state = std::move(state);
    emit stateChanged(m_state);
}

QCoro::Task<> WyDeviceBloc::loadDeviceAttributes()
{
    return endingQuietly(m_calls.run([&] { return loadDeviceAttributesInScope(); }));
}

QCoro::Task<> WyDeviceBloc::loadDeviceAttributesInScope()
{
    if (m_closed) {
        co_return;
    }
    // Becomes null if the holder is destroyed during the wait. It has to be tested before
    // m_closed, which is itself a member of the holder.
    QPointer<WyDeviceBloc> self(this);
    WyDeviceState loading = next();
    loading.isLoading = true;
    publish(std::move(loading));

    // The repository is copied into this frame: the holder may go while the device answers.
    WyDeviceRepository repository = m_repository;
    std::optional<WyDeviceAttribute> attribute;
    try {
        QCoro::Task<WyDeviceAttribute> call = repository.getDeviceAttributes(m_state.deviceId);
        attribute = co_await std::move(call);
    } catch (...) {
        // Logged by the repository; only the loading flag is reset.
    }
    if (!self || m_closed) {
        co_return;
    }
    WyDeviceState state = next();
    state.isLoading = false;
    // Empty after a failed call: the attributes loaded earlier then stay in place.
    if (attribute) {
        if (attribute->cameraFactoryCalibrations) {
            // Uses the camera selected now, which may have changed during the wait. This must come
            // before the move below empties attribute. Without a calibration list the current
            // calibration is kept.
            state.factoryCalibration = calibrationOf(*attribute->cameraFactoryCalibrations, state.selectedCameraId);
        }
        state.deviceAttribute = std::move(attribute);
    }
    publish(std::move(state));
}

QCoro::Task<> WyDeviceBloc::loadDeviceAttributesFromCache()
{
    return endingQuietly(m_calls.run([&] { return loadDeviceAttributesFromCacheInScope(); }));
}

QCoro::Task<> WyDeviceBloc::loadDeviceAttributesFromCacheInScope()
{
    if (m_closed) {
        co_return;
    }
    QPointer<WyDeviceBloc> self(this);
    WyDeviceRepository repository = m_repository;
    QCoro::Task<std::optional<WyDeviceAttribute>> read = repository.getCachedDeviceAttribute(m_state.deviceId);
    std::optional<WyDeviceAttribute> cached = co_await std::move(read);
    // With nothing cached the state stays as it is. Unlike the load from the device, this path
    // touches neither the loading flag nor the factory calibration.
    if (!self || m_closed || !cached) {
        co_return;
    }
    WyDeviceState state = next();
    state.deviceAttribute = std::move(cached);
    publish(std::move(state));
}

void WyDeviceBloc::updateDeviceAttributes(WyDeviceAttribute attribute)
{
    if (m_closed) {
        return;
    }
    WyDeviceState loading = next();
    loading.isLoading = true;
    publish(std::move(loading));
    // Not awaited; the write never fails (logged).
    m_calls.run([&] { m_repository.cacheDeviceAttribute(attribute.wyID, attribute); });
    WyDeviceState state = next();
    state.deviceAttribute = std::move(attribute);
    state.isLoading = false;
    publish(std::move(state));
}

void WyDeviceBloc::receivedWyDeviceStatusUpdate(const QString& status)
{
    // The status is a field of the attributes, so an update that arrives before they are loaded
    // has nowhere to go and is dropped.
    if (m_closed || !m_state.deviceAttribute) {
        return;
    }
    WyDeviceState state = next();
    state.deviceAttribute->wyDeviceStatus = wyDeviceStatusFromWire(status);
    publish(std::move(state));
}

void WyDeviceBloc::selectedCameraId(std::int64_t cameraId)
{
    if (m_closed) {
        return;
    }
    WyDeviceState selected = next();
    selected.selectedCameraId = cameraId;
    publish(std::move(selected));
    // A second, separate change: listeners first get the new camera id with the previous
    // calibration, then the matching calibration. Without a calibration list only the first is
    // published.
    if (m_state.deviceAttribute && m_state.deviceAttribute->cameraFactoryCalibrations) {
        WyDeviceState state = next();
        state.factoryCalibration = calibrationOf(*m_state.deviceAttribute->cameraFactoryCalibrations, cameraId);
        publish(std::move(state));
    }
}

void WyDeviceBloc::updateFactoryCalibrationMode(bool isFactoryCalibrationMode)
{
    WyDeviceState state = next();
    state.isFactoryCalibrationMode = isFactoryCalibrationMode;
    publish(std::move(state));
}

void WyDeviceBloc::calibrationRectChanged(const QRectF& rect)
{
    WyDeviceState state = next();
    state.calibrationRect = rect;
    // The rectangle stays in view coordinates while the ROI is converted to device resolution; the
    // other calibration fields are carried over.
    state.factoryCalibration = state.factoryCalibration.copyWith({.roi = roiOfViewRect(rect)});
    publish(std::move(state));
}

void WyDeviceBloc::updateFactoryCalibration(FactoryCalibration factoryCalibration)
{
    WyDeviceState state = next();
    state.factoryCalibration = std::move(factoryCalibration);
    publish(std::move(state));
}

QCoro::Task<> WyDeviceBloc::startFactoryCalibration(FactoryCalibration factoryCalibration)
{
    return endingQuietly(m_calls.run([&] { return startFactoryCalibrationInScope(std::move(factoryCalibration)); }));
}

QCoro::Task<> WyDeviceBloc::startFactoryCalibrationInScope(FactoryCalibration factoryCalibration)
{
    if (m_closed) {
        co_return;
    }
    QPointer<WyDeviceBloc> self(this);
    WyDeviceState loading = next();
    loading.isLoading = true;
    publish(std::move(loading));

    // The ROI passed in by the caller is overridden with the one derived from the current
    // calibration rectangle.
    const FactoryCalibration sent = factoryCalibration.copyWith({.roi = roiOfViewRect(m_state.calibrationRect)});
    WyDeviceRepository repository = m_repository;
    std::exception_ptr failure;
    try {
        QCoro::Task<JsonValue> call = repository.startFactoryCalibration(sent);
        const JsonValue reply = co_await std::move(call);
        debugLog(QStringLiteral("精度标定结果: ") + reply.toString());
    } catch (...) {
        // Kept for later, because the failure may be reported only once the holder is known to be
        // alive and open.
        failure = std::current_exception();
    }
    if (!self || m_closed) {
        co_return;
    }
    // Loading is cleared before the error is set. In the reverse order, next() would wipe the
    // error text again.
    WyDeviceState done = next();
    done.isLoading = false;
    publish(std::move(done));
    if (failure) {
        errorOccurred(QStringLiteral("精度标定失败: ") + deviceCallErrorText(failure));
    }
}

void WyDeviceBloc::errorOccurred(const QString& message)
{
    WyDeviceState state = next();
    state.errorMessage = message;
    publish(std::move(state));
}

void WyDeviceBloc::clearErrorMessage()
{
    // next() already leaves the error out; if none was set, the state is equal and nothing is
    // emitted.
    publish(next());
}

void WyDeviceBloc::devicePictureUpdate(std::int64_t cameraId, const QString& imagePath)
{
    WyDeviceState state = next();
    // Replaces the whole value, so a picture published earlier for another camera is no longer in
    // the state.
    state.cameraPicture = {{cameraId, imagePath}};
    publish(std::move(state));
}

void WyDeviceBloc::loadHistoryImage()
{
    if (m_closed) {
        return;
    }
    QString folder;
    try {
        folder = getImagePath(m_state.deviceId);
    } catch (const std::exception& e) {
        const QString text = QString::fromUtf8(e.what());
        debugLog(QStringLiteral("LoadHistoryImage error: ") + text);
        WyDeviceState state = next();
        state.isLoading = false;
        publish(std::move(state));
        // Has to follow the publish above, whose next() would otherwise erase this message.
        errorOccurred(QStringLiteral("加载历史图像失败: ") + text);
        return;
    }
    // The pictures of every camera folder; only listed (the views read their own
    // folders), which also tells of a folder that cannot be read.
    static const QRegularExpression kPicture(QStringLiteral("_image_\\d+\\.jpg$"));
    static const QRegularExpression kCameraFolder(QStringLiteral("^\\d+$"));
    const QDir root(folder);
    int count = 0;
    if (root.exists()) {
        const QStringList cameras = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString& camera : cameras) {
            // Only folders named entirely in digits count as camera folders: "12" is read, "cam1"
            // is skipped.
            if (!kCameraFolder.match(camera).hasMatch()) {
                continue;
            }
            const QDir cameraDir(root.filePath(camera));
            if (!cameraDir.isReadable()) {
                debugLog(QStringLiteral("读取目录时出错: ") + cameraDir.path());
                continue;
            }
            for (const QString& file : cameraDir.entryList(QDir::Files)) {
                // Only the end of the name has to match: "a_image_7.jpg" counts, "a_image_7.png"
                // and "a_image_.jpg" do not.
                if (kPicture.match(file).hasMatch()) {
                    ++count;
                }
            }
        }
    }
    traceLog(QStringLiteral("LoadHistoryImage: %1 picture(s)").arg(count));
    WyDeviceState state = next();
    state.isLoading = false;
    publish(std::move(state));
}

QString WyDeviceBloc::currentModel() const
{
    // Empty until attributes have been loaded.
    return m_state.deviceAttribute ? m_state.deviceAttribute->model : QString();
}

QCoro::Task<QString> WyDeviceBloc::getDeviceModel()
{
    return m_state.getDeviceModel(m_repository.api());
}
