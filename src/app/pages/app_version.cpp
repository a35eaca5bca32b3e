/*
 * Supplies the version name and build number compiled into the program, both directly and through
 * a replaceable asynchronous reader.
 */
#include "app/pages/app_version.h"

#ifndef WY_VERSION_NAME
// Used when the build defines no value; a definition must be a quoted string, because
// QStringLiteral needs a literal.
#define WY_VERSION_NAME "0.0.0"
#endif
#ifndef WY_BUILD_NUMBER
#define WY_BUILD_NUMBER "0"
#endif

AppVersionInfo buildVersionInfo()
{
    return AppVersionInfo {QStringLiteral(WY_VERSION_NAME), QStringLiteral(WY_BUILD_NUMBER)};
}

namespace {
QCoro::Task<AppVersionInfo> readBuildVersion()
{
    co_return buildVersionInfo();
}
} // namespace

AppVersionReader& appVersionReader()
{
    // Returned by reference, so assigning to it changes the reader for later calls.
    static AppVersionReader reader = readBuildVersion;
    return reader;
}

QString buildVersionInfoName()
{
    return buildVersionInfo().versionName;
}
