#pragma once

#include "app/settings/app_config.h"
#include "app/startup/app_assets.h"
#include "app/startup/start_driver.h"

#include <QObject>

#include <exception>
#include <functional>

class AppConfigBloc;
class Router;
class SpStorage;
class EngineStarter;

// The first route after a successful start: the device list when the stored digests
// equal those of the current terms and policy, else the agreement page.
QString firstRouteAfterStart(const std::optional<QString>& storedTos, const std::optional<QString>& storedPp,
    const QString& tosText, const QString& ppText);

// The application's reactions to the start states.
class FxApplication : public QObject {
    Q_OBJECT
public:
    struct Deps {
        AppConfigBloc* bloc = nullptr;
        Router* router = nullptr;
        SpStorage* storage = nullptr;
        EngineStarter* engine = nullptr;
        AssetReader readAsset = readAssetText;
        std::function<void()> initMediaEngine; // may throw; the start goes on
    };

    explicit FxApplication(Deps deps, QObject* parent = nullptr);

    // Reacts to the driver's states while `context` (the splash page) lives.
    void listen(StartDriver& driver, QObject* context);

    void onLoaded(qint64 costMs, const AppConfig& config);
    void onStartSuccess(const AppConfig& config);
    void onFailed(const StartState& state);
    void onGlobalError(std::exception_ptr error);

private:
    Deps m_deps;
};
