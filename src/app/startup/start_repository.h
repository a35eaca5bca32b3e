#pragma once

#include "app/settings/app_config.h"

#include <QCoroTask>

class SpStorage;
class LoginState;
class ConnectivityWatcher;

// The start repository: opens the preference store, starts the login restore without
// waiting for it, and returns the stored settings with the current connectivity.
class QuenloStartRepo {
public:
    struct Deps {
        SpStorage* storage = nullptr;
        LoginState* login = nullptr;
        ConnectivityWatcher* connectivity = nullptr;
    };

    explicit QuenloStartRepo(Deps deps)
        : m_deps(std::move(deps))
    {
    }

    QCoro::Task<AppConfig> initApp();
    // Makes sure the preference store is open.
    void initDb();

private:
    Deps m_deps;
};
