/*
 * Converts assets between the platform's JSON and the Asset record, and prints them. Reading
 * insists on a tenant, name and type, while writing accepts an asset without a tenant, so a new
 * one can be sent and the stored one read back.
 */
#include "platform/asset.h"

#include "platform/platform_record_json.h"

namespace brenmor_client {

using namespace detail;

Asset Asset::fromJson(const Json& json)
{
    JsonObjectReader r(json, "Asset");
    Asset a;
    a.tenantId = requireId<TenantId>(r, "tenantId");
    a.customerId = readId<CustomerId>(r, "customerId");
    a.name = r.requireString("name");
    a.type = r.requireString("type");
    a.label = r.string("label");
    a.assetProfileId = readId<AssetProfileId>(r, "assetProfileId");
    a.externalId = readId<AssetId>(r, "externalId");
    // Fills the inherited part, which no line above touches: id, createdTime and additionalInfo.
    readBase(r, a);
    return a;
}

Json Asset::toJson() const
{
    Json out = Json::object();
    writeBase(out, *this);
    // Without the extra true that Alarm passes, an absent value gives no key at all instead of a
    // null.
    putOptional(out, "tenantId", tenantId);
    putOptional(out, "customerId", customerId);
    putText(out, "name", name);
    putText(out, "type", type);
    putOptional(out, "label", label);
    putOptional(out, "assetProfileId", assetProfileId);
    putOptional(out, "externalId", externalId);
    return out;
}

QString Asset::toString() const
{
    return TextForm(QStringLiteral("Asset"))
        .field("id", id)
        .field("createdTime", createdTime)
        .field("tenantId", tenantId)
        .field("customerId", customerId)
        .field("name", name)
        .field("type", type)
        .field("label", label)
        .field("assetProfileId", assetProfileId)
        .field("externalId", externalId)
        .field("additionalInfo", additionalInfo)
        .str();
}

} // namespace brenmor_client
