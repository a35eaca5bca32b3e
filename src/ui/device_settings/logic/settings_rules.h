#pragma once

#include "core/json.h"
#include "model/isp_item.h"
#include "model/wy_device_attribute.h"

#include <QList>
#include <QString>

#include <exception>
#include <optional>

struct DeviceHttpResponse;

// The rules of the settings tab and of its small panels, without widgets.

// ---- the entry grid (its entries: setting_entries.h) --------------------------------

// Whether a model has the Wi-Fi interfaces ("M4D", "M4DV", "M4D-ECO", any case).
bool isWifiModel(const QString& model);

// The shutdown delay in seconds of the typed minutes (white space around ignored): none
// for a text that is no whole number, or a number below one minute (a shutdown needs at
// least a minute), or one too large to count in seconds.
std::optional<int> shutdownSeconds(const QString& minutesText);

// ---- device information -------------------------------------------------------------

// The device id of the QR code and the copy: the trimmed `wyID`, "" without attributes.
QString deviceIdOf(const std::optional<WyDeviceAttribute>& attributes);

// What a confirmed rename does.
struct RenameStep {
    enum class Kind { empty, unchanged, send } kind = Kind::empty;
    QString name; // the trimmed name to send
};
RenameStep renameStep(const QString& typed, const QString& currentName);

// ---- device writes ------------------------------------------------------------------

// Raises DeviceRefusalError when the reply body refuses the call (a `code` other than
// "200"/"0" with a `msg` other than "success"); a reply without `code` counts as done.
void throwIfRefused(const DeviceHttpResponse& response);

// ---- camera, watermark, battery and factory panels ---------------------------------

inline constexpr int kDefaultExposureMs = 20;
inline constexpr int kDefaultGain = 2048;
// The gain choices in order: 1x 1024, 2x 2048, 4x 4096, 8x 8192, 16x 16384.
QList<std::pair<QString, int>> gainChoices();
// An exposure the device takes (1 to 40 ms).
bool exposureInRange(int milliseconds);
// The camera's entry of a "getAttribute" {"keys": ["isp"]} reply (data.client.isp[]):
// the first one of the camera; none when the reply lacks the list or the camera.
std::optional<IspItem> ispOfCamera(const Json& replyBody, int cameraId);

// The battery switches that differ from the attribute set, each with its new value.
Json batteryChanges(const WyDeviceAttribute& attributes, bool batteryCharge, bool batteryLoadCutoff);

// A device profile as read from GET "/api/device_profile": `data.model`,
// `data.serialNumber` and `data.manufacturer`, each only when it is a non-empty text.
struct DeviceProfile {
    std::optional<QString> model;
    std::optional<QString> serialNumber;
    std::optional<QString> manufacturer;
};
DeviceProfile deviceProfileOf(const Json& replyBody);
