#pragma once

#include <QCoroTask>
#include <QString>

// What the target store reads of the open device at the moment of each call: the
// device id (which selects the device's database folder) and its model (which
// decides whether the device turns motors). The device page's attribute state
// holder provides it.
class OpenDevice {
public:
    virtual ~OpenDevice() = default;

    virtual QString currentDeviceId() const = 0;
    // The model of the current attribute set; empty when there is none.
    virtual QString currentModel() const = 0;
    // The model of the current attribute set, or, when that is empty, the model that
    // the device reports in its profile; empty when neither is known. Never fails.
    virtual QCoro::Task<QString> getDeviceModel() = 0;
};
