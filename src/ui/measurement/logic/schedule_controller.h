#pragma once

#include "core/async/call_scope.h"
#include "model/measure_schedule.h"
#include "ui/measurement/logic/schedule_phase.h"
#include "ui/measurement/logic/schedule_rules.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class WyApiClient;

namespace brenmor_client {
class TbClientService;
}

// What the panel tells the operator after a flow, as a toast.
enum class ScheduleNotice {
    successful,
    failed,
    keptOnCloud, // the device refused the schedule, the platform copy was written
    loadFailedDefaults,
    addTimeWindow,
    addFixedTime,
};

// The timed-measurement panel's flows without their widgets: loading the device's and
// the platform's copies, saving with the platform fallback, clearing, stopping every
// camera and waking the device. It holds the editor state, the loading and busy flags
// and the sleep telemetry; the panel owns it, and a reply that arrives after the panel
// (and with it this object) is gone changes nothing.
//
// The platform is asked only while its user is signed in and the device client holds a
// platform entity id.
class ScheduleController : public QObject {
    Q_OBJECT
public:
    struct Links {
        WyApiClient* api = nullptr; // required
        brenmor_client::TbClientService* platform = nullptr; // none: never signed in
        std::function<qint64()> now; // ms since the epoch; empty: the system clock
    };

    ScheduleController(QString model, Links links, QObject* parent = nullptr);

    const QString& model() const { return m_model; }
    bool rotatable() const { return m_rotatable; }
    int cameraCount() const;

    const ScheduleEditor& editor() const { return m_editor; }
    // Changes the editor state through `change` and announces it.
    void edit(const std::function<void(ScheduleEditor&)>& change);
    bool loading() const { return m_loading; }
    bool busy() const { return m_busy; }
    const std::optional<SleepTelemetry>& sleepTelemetry() const { return m_sleepTelemetry; }
    SchedulePhase phase() const;
    qint64 nowMs() const;

    // Loads both copies at once and applies them (the device's answer always wins); the
    // sleep telemetry loads beside it without being awaited.
    QCoro::Task<> loadSchedule();
    // Sends the edited schedule (the caller has validated the shown fields); on a refusal
    // or failure writes the platform copy, unless the last load failed to read that copy
    // and got no schedule from the device either. Nothing while busy.
    QCoro::Task<> saveSchedule();
    // Clears the device's schedule (the caller has asked). Nothing while busy.
    QCoro::Task<> clearSchedule();
    // Stops every camera at once, then reloads. Nothing while busy.
    QCoro::Task<> stopMeasurement();
    QCoro::Task<> wakeDevice();

signals:
    // The editor state, a flag or the telemetry changed.
    void changed();
    // A schedule was taken into the editor: the number fields hold new texts.
    void applied();
    void notice(ScheduleNotice notice);

private:
    // The bodies of the flows above, run in the controller's call scope: they end with
    // it (with its panel).
    QCoro::Task<> loadScheduleInScope();
    QCoro::Task<> saveScheduleInScope();
    QCoro::Task<> clearScheduleInScope();
    QCoro::Task<> stopMeasurementInScope();
    QCoro::Task<> wakeDeviceInScope();
    struct LoadRun {
        bool loaded = false;
        bool deviceAnswered = false;
        bool platformCopyFailed = false; // asked for, and the read failed
    };

    bool platformReachable() const;
    QString entityId() const;
    void apply(const MeasureSchedule& schedule, std::optional<MeasureScheduleStatus> status);
    void endLoading();
    void setBusy(bool busy);
    QCoro::Task<> loadPlatformCopy(std::shared_ptr<LoadRun> run);
    QCoro::Task<> loadDeviceSchedule(std::shared_ptr<LoadRun> run);
    QCoro::Task<> loadSleepTelemetry();
    QCoro::Task<bool> saveSnapshotToPlatform(MeasureSchedule schedule, QString failure);

    QString m_model;
    bool m_rotatable;
    Links m_links;
    ScheduleEditor m_editor;
    bool m_loading = true;
    bool m_busy = false;
    // The last load could read neither the device's schedule nor the platform copy that
    // may be stored: the editor starts from defaults, and a save that falls back to the
    // platform does not write over a copy it never saw.
    bool m_platformCopyUnread = false;
    std::optional<SleepTelemetry> m_sleepTelemetry;
    CallScope m_calls;
};
