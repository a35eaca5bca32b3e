#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

class WyApiClient;

// The two ways measurement is stopped on every camera of a device.

// Cameras 0 .. count − 1 strictly one after another; ends with false at the first
// refused or failed stop (later cameras are not asked). `afterStop` runs after each
// successful stop with its camera id. True when every camera stopped.
QCoro::Task<bool> stopCamerasInTurn(WyApiClient& api, int count, std::function<void(int cameraId)> afterStop);

// Every camera's stop sent at once, all awaited; the first failure as "cameraId=<id>,
// message=<text>", none when every camera stopped.
QCoro::Task<std::optional<QString>> stopCamerasTogether(WyApiClient& api, int count);
