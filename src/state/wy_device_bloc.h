#pragma once

#include "core/async/call_scope.h"
#include "state/wy_device_state.h"
#include "storage/open_device.h"
#include "storage/wy_device_repository.h"

#include <QCoroTask>
#include <QObject>
#include <QRectF>
#include <QString>

#include <cstdint>

// The state holder of the open device's attribute set and of the factory calibration
// being prepared on it (one per opened device page). The connection manager feeds it
// the attributes it reads and the run state of push messages; the page's views send
// it events and read its state.
//
// Each event method handles its event at once: an event that waits for the device lets
// others be handled meanwhile, and each publication starts from the state current at
// that moment. A state equal to the current one is not published. No failure of a
// device call escapes: it resets `isLoading` (and, for the calibration start, sets
// `errorMessage`). After close() events do nothing and nothing more is published; the
// same holds for handlers still waiting when the holder closes: the holder's calls run
// in its own call scope (whoever sends the event), which close() ends.
class WyDeviceBloc : public QObject, public OpenDevice {
    Q_OBJECT
public:
    WyDeviceBloc(QString deviceId, QString ipAddress, WyDeviceRepository repository, QObject* parent = nullptr);
    ~WyDeviceBloc() override;

    const WyDeviceState& state() const { return m_state; }
    // The repository, also offered to the page's views (the parameter panel writes
    // changed attributes through it and then sends loadDeviceAttributes).
    const WyDeviceRepository& repository() const { return m_repository; }

    void close();
    bool isClosed() const { return m_closed; }

    // ---- events ----
    // Asks the device for its attributes (cached in "main.db"); picks the selected
    // camera's calibration when the set lists calibrations.
    QCoro::Task<> loadDeviceAttributes();
    // Shows the cached attribute set, when there is one.
    QCoro::Task<> loadDeviceAttributesFromCache();
    // An attribute set read elsewhere: cached under its own `wyID` (not awaited) and
    // shown.
    void updateDeviceAttributes(WyDeviceAttribute attribute);
    // The run state of a push message (wire text); ignored while no attribute set is known.
    void receivedWyDeviceStatusUpdate(const QString& status);
    void selectedCameraId(std::int64_t cameraId);
    void updateFactoryCalibrationMode(bool isFactoryCalibrationMode);
    // The calibration rectangle in view space; the calibration takes its device ROI.
    void calibrationRectChanged(const QRectF& rect);
    void updateFactoryCalibration(FactoryCalibration factoryCalibration);
    // Sends the calibration with the calibration rectangle's ROI ("wyFactoryCalibration");
    // the result arrives later as a push message.
    QCoro::Task<> startFactoryCalibration(FactoryCalibration factoryCalibration);
    void errorOccurred(const QString& message);
    void clearErrorMessage(); // WyDeviceBlocClearErrorMessage
    void devicePictureUpdate(std::int64_t cameraId, const QString& imagePath);
    void loadHistoryImage();

    // ---- OpenDevice ----
    QString currentDeviceId() const override { return m_state.deviceId; }
    QString currentModel() const override;
    QCoro::Task<QString> getDeviceModel() override;

signals:
    void stateChanged(const WyDeviceState& state);

private:
    // The bodies of the events above, run in the holder's call scope.
    QCoro::Task<> loadDeviceAttributesInScope();
    QCoro::Task<> loadDeviceAttributesFromCacheInScope();
    QCoro::Task<> startFactoryCalibrationInScope(FactoryCalibration factoryCalibration);
    // A copy of the current state without error message, for the next publication.
    WyDeviceState next() const;
    void publish(WyDeviceState state);

    WyDeviceRepository m_repository;
    WyDeviceState m_state;
    bool m_closed = false;
    CallScope m_calls;
};
