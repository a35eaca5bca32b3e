/*
 * Declares the package record, its two enums with their texts, and the readers for single records
 * and pages. The EnumTexts specialisations supply the names that tie enum values to their JSON
 * texts.
 */
#pragma once

#include "core/json.h"
#include "platform/base_data.h"
#include "platform/page_data.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace brenmor_client {

enum class OtaPackageType { FIRMWARE, SOFTWARE };
enum class ChecksumAlgorithm { MD5, SHA256, SHA384, SHA512, CRC32, MURMUR3_32, MURMUR3_128 };

template <> struct EnumTexts<OtaPackageType> {
    static constexpr const char* name = "OtaPackageType";
    // Listed in enumerator order: value 0, FIRMWARE, pairs with texts[0]. A new enumerator needs
    // its text at the same position and a larger array size.
    static constexpr std::array<const char*, 2> texts = {"FIRMWARE", "SOFTWARE"};
};

template <> struct EnumTexts<ChecksumAlgorithm> {
    static constexpr const char* name = "ChecksumAlgorithm";
    // Same rule of order: SHA512 has value 3 and its text is texts[3].
    static constexpr std::array<const char*, 7> texts
        = {"MD5", "SHA256", "SHA384", "SHA512", "CRC32", "MURMUR3_32", "MURMUR3_128"};
};

OtaPackageType otaPackageTypeFromString(const QString& text);
ChecksumAlgorithm checksumAlgorithmFromString(const QString& text);

// A firmware or software package stored on the platform.
struct OtaPackageInfo : AdditionalInfoBased<OtaPackageId> {
    std::optional<TenantId> tenantId;
    // Starts as an empty id; fromJson replaces it.
    DeviceProfileId deviceProfileId {QString()};
    OtaPackageType type = OtaPackageType::FIRMWARE;
    QString title;
    QString version;
    std::optional<QString> url;
    // Three states: true, false, and not stated by the platform.
    std::optional<bool> hasData;
    std::optional<QString> fileName;
    std::optional<QString> contentType;
    std::optional<ChecksumAlgorithm> checksumAlgorithm;
    std::optional<QString> checksum;
    std::optional<std::int64_t> dataSize;

    // Compares the inherited members too, not just those declared here.
    bool operator==(const OtaPackageInfo&) const = default;

    static OtaPackageInfo fromJson(const Json& json);
    Json toJson() const;
    QString toString() const;
};

// Reads a page of firmware packages; each item must be an object.
PageData<OtaPackageInfo> parseOtaPackageInfoPageData(const Json& json);

} // namespace brenmor_client
