#pragma once

#include "core/async/call_scope.h"
#include "storage/picture_store.h"

#include <QCoroTask>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class WyApiClient;
class WyDeviceBloc;
struct WyDeviceState;

// One picture handed to a ROI selector.
struct ImageData {
    QImage picture;
    std::optional<std::int64_t> cameraId; // none on the single-camera motorised family
    QString source; // "websocket" or "default" (the placeholder)
    QDateTime time; // when it was decoded or drawn
};

// The camera pictures of a ROI selector: asks the device for the latest picture of every
// camera, hands on the pictures it then pushes (decoded and written by the device page's
// one picture store, which announces each file to the attribute holder), and a drawn
// placeholder until the first picture is there. It keeps the selector's camera in step
// with the attribute holder's selected camera.
class ROISelectorViewModel : public QObject {
    Q_OBJECT
public:
    // fixed: the fixed models; j3: no camera ids and no camera selection; j4: as fixed,
    // but its placeholder always belongs to camera 0.
    enum class Variant { fixed, j3, j4 };

    static constexpr int kHistoryPerCamera = 10;

    ROISelectorViewModel(WyDeviceBloc& device, PictureStore& store, WyApiClient& api, Variant variant = Variant::fixed,
        QObject* parent = nullptr);
    ~ROISelectorViewModel() override;

    // Publishes the placeholder and asks for the pictures (not awaited).
    void initialize();
    // One picture request per camera of the device model, all at once; failures are
    // logged only. Never throws.
    QCoro::Task<> getLatestPicture();
    // Draws the placeholder and publishes it.
    void loadBackupImage();
    // The selector's choice: sent to the attribute holder and announced once.
    void updateSelectedCameraId(std::int64_t cameraId);
    // Ends the subscriptions; nothing is published afterwards.
    void dispose();

    std::int64_t selectedCameraId() const { return m_selectedCameraId; }
    bool hasPicture() const { return m_hasPicture; }
    bool isDisposed() const { return m_disposed; }
    // The saved pictures of a camera, newest first (at most ten).
    QStringList history(std::int64_t cameraId) const { return m_history.value(cameraId); }

    // The placeholder picture, 640 by 480, with "正在加载图像".
    static QImage drawPlaceholder(qint64 nowMs);

signals:
    void image(const ImageData& data);
    void cameraChanged(std::int64_t cameraId);

private:
    // The body of getLatestPicture(), run in the model's call scope.
    QCoro::Task<> getLatestPictureInScope();
    void publish(const ImageData& data);
    void onDeviceState(const WyDeviceState& state);
    void onDecoded(const StoredPicture& picture);
    void onStored(const StoredPicture& picture);
    void onUndecodable(std::int64_t cameraId);
    std::optional<std::int64_t> cameraIdFor(std::int64_t cameraId) const;

    QPointer<WyDeviceBloc> m_device;
    QPointer<PictureStore> m_store;
    std::unique_ptr<PictureStore::Viewer> m_viewer;
    WyApiClient* m_api;
    Variant m_variant;
    std::int64_t m_selectedCameraId = 0;
    bool m_hasPicture = false;
    bool m_disposed = false;
    QMap<std::int64_t, QStringList> m_history;
    QList<QMetaObject::Connection> m_connections;
    // The model's picture requests: they end with it.
    CallScope m_calls;
};
