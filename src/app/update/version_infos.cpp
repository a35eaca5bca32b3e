/*
 * Reads the version file, decides whether it offers an update, and formats sizes, percentages and
 * the installer's file name. VersionInfos::fromJson() passes each platform entry it finds to
 * VersionInfo::fromJson(), and offersUpdate() compares the windows code with the build number. The
 * functions share no state.
 */
#include "app/update/version_infos.h"

#include "core/json_read.h"

#include <nlohmann/json.hpp>

VersionInfo VersionInfo::fromJson(const Json& value, const std::string& path)
{
    const JsonObjectReader r(value, path);
    VersionInfo info;
    info.latestVersionCode = r.integer("latestVersionCode", RealToInt::Reject);
    info.latestVersionName = r.string("latestVersionName");
    info.minimumRequiredVersionCode = r.integer("minimumRequiredVersionCode", RealToInt::Reject);
    info.latestUrl = r.string("latestUrl");
    info.releaseNotes = r.string("releaseNotes");
    return info;
}

VersionInfos VersionInfos::fromJson(const Json& body)
{
    const JsonObjectReader r(body, "VersionInfos");
    VersionInfos infos;
    for (const char* key : {"windows", "android", "macos"}) {
        const Json* entry = r.find(key);
        if (!entry) {
            continue;
        }
        // Parsed before the key is compared, so a malformed android or macos entry throws too; an
        // absent one is skipped.
        VersionInfo info = VersionInfo::fromJson(*entry, r.pathOf(key));
        if (std::string_view(key) == "windows") {
            infos.windows = std::move(info);
        }
    }
    return infos;
}

bool offersUpdate(qint64 buildNumber, const VersionInfos& infos)
{
    // Equal codes offer nothing: build 120 against code 120 gives false, against 121 true.
    if (!infos.windows || !infos.windows->latestUrl || !infos.windows->latestVersionCode) {
        return false;
    }
    return buildNumber < *infos.windows->latestVersionCode;
}

QString formatByteSize(qint64 bytes)
{
    if (bytes < 1024) {
        return QString::number(bytes) + QStringLiteral("B");
    }
    // The unit is chosen before rounding, so 1048575 bytes still count as KB and print as
    // "1024.0KB".
    if (bytes < 1024 * 1024) {
        return QString::number(static_cast<double>(bytes) / 1024.0, 'f', 1) + QStringLiteral("KB");
    }
    return QString::number(static_cast<double>(bytes) / (1024.0 * 1024.0), 'f', 1) + QStringLiteral("MB");
}

int downloadPercentage(qint64 received, qint64 total)
{
    if (total < 1) {
        return 0;
    }
    // 999 of 1000 bytes gives 99, not 100.
    return static_cast<int>(static_cast<double>(received) / static_cast<double>(total) * 100.0);
}

QString safeVersionName(const QString& versionName)
{
    QString out = versionName;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        const bool ok = (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || u == u'.'
            || u == u'_' || u == u'-';
        // Works on single UTF-16 units, so the length stays the same: "1.2/3" becomes "1.2_3".
        if (!ok) {
            c = u'_';
        }
    }
    return out;
}

QString installerFileName(const std::optional<QString>& versionName)
{
    // A missing name leaves "QDX-Setup-v.exe".
    return QStringLiteral("QDX-Setup-v") + safeVersionName(versionName.value_or(QString())) + QStringLiteral(".exe");
}
