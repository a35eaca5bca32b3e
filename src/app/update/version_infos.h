#pragma once

#include "core/json.h"

#include <QString>

#include <optional>

// One platform's entry of the version file.
struct VersionInfo {
    std::optional<qint64> latestVersionCode;
    std::optional<QString> latestVersionName;
    std::optional<qint64> minimumRequiredVersionCode; // read and type-checked, not used
    std::optional<QString> latestUrl;
    std::optional<QString> releaseNotes;

    bool operator==(const VersionInfo&) const = default;
    // Strict types: a value of another type throws JsonReadError.
    static VersionInfo fromJson(const Json& value, const std::string& path);
};

// The version file: "windows", "android" and "macos" entries of one form; all three must
// be well formed, only "windows" is used.
struct VersionInfos {
    std::optional<VersionInfo> windows;

    // The decoded body must be an object; throws JsonReadError otherwise.
    static VersionInfos fromJson(const Json& body);
};

// Whether the windows entry offers a newer installer than `buildNumber`.
bool offersUpdate(qint64 buildNumber, const VersionInfos& infos);

// "512B", "1.5KB", "1024.0KB", "1.0MB".
QString formatByteSize(qint64 bytes);
// 0 when total < 1, else received / total * 100 truncated.
int downloadPercentage(qint64 received, qint64 total);
// The version name with every character other than 0-9, A-Z, a-z, ".", "_" and "-"
// replaced by "_", so that it can be part of a file name.
QString safeVersionName(const QString& versionName);
// "QDX-Setup-v" + safe version name + ".exe"
QString installerFileName(const std::optional<QString>& versionName);
