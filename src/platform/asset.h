#pragma once

#include "core/json.h"
#include "platform/base_data.h"

#include <QString>

#include <optional>

namespace brenmor_client {

// A platform asset (projects and monitoring points are assets).
struct Asset : AdditionalInfoBased<AssetId> {
    std::optional<TenantId> tenantId; // required on read; a new asset has none
    std::optional<CustomerId> customerId;
    QString name;
    QString type;
    std::optional<QString> label;
    std::optional<AssetProfileId> assetProfileId;
    std::optional<AssetId> externalId;

    bool operator==(const Asset&) const = default;

    // Strict: throws JsonReadError.
    static Asset fromJson(const Json& json);
    Json toJson() const; // absent optional fields are left out
    QString toString() const;
};

} // namespace brenmor_client
