#pragma once

#include "app/async/async_action.h"
#include "model/light_list.h"
#include "ui/device_settings/logic/fill_light_rules.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

class WyApiClient;
class WyDeviceBloc;

// The fill light panel's device calls without widgets: the read of the lights' duty
// cycles, and the save of a draft ("setInfraRedPWM", then the adaptive keys that differ
// from the attribute holder's, which reads the attributes again after them). A call runs
// in the call scope current when it starts (the panel's); once the controller is gone, a
// reply changes nothing of it.
class FillLightSettingsController : public QObject {
    Q_OBJECT
public:
    FillLightSettingsController(WyApiClient& api, QPointer<WyDeviceBloc> attributes, QObject* parent = nullptr);

    QCoro::Task<> load();
    QCoro::Task<> save(FillLightDraft draft);

signals:
    // The device's duty cycles.
    void read(const LightList& lights);
    // A save went through, or failed.
    void saved();
    void failed();

private:
    WyApiClient& m_api;
    QPointer<WyDeviceBloc> m_attributes;
    AsyncAction m_load;
    AsyncAction m_save;
};
