#pragma once

#include "discovery/wifi_scanner.h"

#include <QCoroTimer>

#include <chrono>
#include <stdexcept>

// A Wi-Fi scanner for tests: answers as told, counts the requests, and delivers
// the access points a test hands it.
class FakeWifiScanner : public WifiScanner {
public:
    CanStartScan answer = CanStartScan::yes;
    bool scanAccepted = true;
    bool failAsking = false;
    std::chrono::milliseconds askDelay {0};

    int asks = 0;
    bool lastAskPermissions = false;
    int scans = 0;

    QCoro::Task<CanStartScan> canStartScan(bool askPermissions) override
    {
        ++asks;
        lastAskPermissions = askPermissions;
        if (askDelay.count() > 0) {
            co_await QCoro::sleepFor(askDelay);
        }
        if (failAsking) {
            throw std::runtime_error("scanner gone");
        }
        co_return answer;
    }

    QCoro::Task<bool> startScan() override
    {
        ++scans;
        co_return scanAccepted;
    }

    void deliver(const QList<WifiAccessPoint>& accessPoints) { emit scannedResults(accessPoints); }
};
