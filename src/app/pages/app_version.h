#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>

// The application's version information.
struct AppVersionInfo {
    QString versionName; // "1.0.0"
    QString buildNumber; // "1"
};

using AppVersionReader = std::function<QCoro::Task<AppVersionInfo>()>;

// The reader the pages use; the product's answers with the values of this build.
AppVersionReader& appVersionReader();
AppVersionInfo buildVersionInfo();

// The version name of this build ("1.0.0").
QString buildVersionInfoName();
