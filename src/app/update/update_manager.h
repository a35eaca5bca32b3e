#pragma once

#include "app/pages/app_version.h"
#include "app/update/update_settings.h"
#include "app/update/version_infos.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>

#include <functional>
#include <optional>

class QWidget;

// The update check: once per run the device list asks it; it fetches "/version.json"
// from the update host over https, compares the windows entry's version code with this
// build's number and, when a newer installer exists, shows the download dialog. Failures
// are only logged.
class UpdateManager : public QObject {
    Q_OBJECT
public:
    struct Deps {
        std::function<QString()> updateHost; // origin, e.g. "https://www.example.com"
        AppVersionReader version;
        // The TLS settings (the system's when not given; read only when the check runs).
        std::optional<QSslConfiguration> ssl;
        // Shows the dialog for the entry over the page area of `context`.
        std::function<void(QWidget* context, const VersionInfo& info)> showDialog;
        UpdateSettings settings;
    };

    explicit UpdateManager(Deps deps, QObject* parent = nullptr);

    // The one manager of the application, made over `deps`. The composition root
    // creates it (initInstance) before anything uses it and frees it (freeInstance) at
    // exit, in reverse order of creation; a program without that root (a test, a tool)
    // gets one without a dialog on first use that lives as long as the process.
    static void initInstance(Deps deps);
    static void freeInstance();
    static UpdateManager& instance();

    // Completes when the check has ended (dialog shown or not); never throws. Returns
    // whether a dialog was shown.
    QCoro::Task<bool> checkForUpdate(QPointer<QWidget> context);
    // The device list's trigger: the first call of the process checks, later ones do not.
    void checkOncePerProcess(QWidget* context);

    // Fetches and reads the version file; throws on any failure.
    QCoro::Task<VersionInfos> fetchVersionInfos();

private:
    Deps m_deps;
    bool m_checked = false;
};
