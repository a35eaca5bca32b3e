#pragma once

#include "app/async/async_action.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

class WyApiClient;
class WyDeviceBloc;

// The camera panels' device calls without widgets: the read and write of one camera's
// exposure time and gain ("isp"), and the write of the marks the device draws into its
// pictures. A call runs in the call scope current when it starts (the panel's); once
// the controller is gone, a reply changes nothing of it.
class CameraSettingsController : public QObject {
    Q_OBJECT
public:
    // `attributes`: the device page's attribute holder, which keeps the marks once saved
    // (none: nothing is kept).
    CameraSettingsController(WyApiClient& api, QPointer<WyDeviceBloc> attributes, QObject* parent = nullptr);

    // Reads the camera's values; a failure leaves the panel's defaults, silently.
    QCoro::Task<> loadIsp(int cameraId);
    QCoro::Task<> saveIsp(int cameraId, int exposureMs, int gain);
    QCoro::Task<> saveWatermark(bool showCameraId, bool showRoi, bool showTs);

signals:
    // The device's values of the camera (exposure in ms, clamped to 0..999).
    void ispRead(int exposureMs, int gain);
    // A write went through, or failed.
    void saved();
    void failed();

private:
    WyApiClient& m_api;
    QPointer<WyDeviceBloc> m_attributes;
    AsyncAction m_read;
    AsyncAction m_isp;
    AsyncAction m_watermark;
};
