#pragma once

// Windows only: the Wi-Fi scanner over the native WLAN API.
#if defined(_WIN32)

#include "discovery/wifi_scanner.h"

#include <memory>

std::shared_ptr<WifiScanner> createWindowsWifiScanner();

#endif
