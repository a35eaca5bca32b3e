#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <chrono>

class TargetBloc;
class WyApiClient;

// Starts reference-point initialisation and test mode for a set of targets. An
// initialisation is checked 15 s after its request: each target still initialising is
// read back from the device and fails ("初始化超时，请检查连接") unless its `initTs` moved
// past the request time. The checks and the delayed picture requests run on even after
// the page that started them has closed; a closed target holder ends them.
class TargetListViewModel : public QObject {
    Q_OBJECT
public:
    struct Delays {
        std::chrono::milliseconds check {15000};
        std::chrono::milliseconds pictures {1500};
    };

    static constexpr const char* kTimeoutText = "初始化超时，请检查连接";

    TargetListViewModel(TargetBloc& targets, WyApiClient& api, QObject* parent = nullptr);
    TargetListViewModel(TargetBloc& targets, WyApiClient& api, Delays delays, QObject* parent = nullptr);

    // Returns at once.
    void initializeTargets(const QStringList& ids);
    // Returns at once; pictures of every camera that has targets are asked for later.
    void debugTargets(const QStringList& ids);
    // Asks for the pictures of these cameras after the picture delay, unless the device
    // page (its target holder) has closed by then.
    void picturesLater(const QList<int>& cameras);

private:
    QPointer<TargetBloc> m_targets;
    WyApiClient& m_api;
    Delays m_delays;
};
