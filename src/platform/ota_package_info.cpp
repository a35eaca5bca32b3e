/*
 * Converts package records between JSON, the OtaPackageInfo struct and a readable text. The three
 * conversions name the same fields one by one, so a new field has to be added to fromJson, toJson
 * and toString alike. The page parser applies fromJson to each element of a listing.
 */
#include "platform/ota_package_info.h"

#include "platform/platform_record_json.h"

namespace brenmor_client {

using namespace detail;

OtaPackageType otaPackageTypeFromString(const QString& text)
{
    return requireEnumFromText<OtaPackageType>(text, "OtaPackageType");
}

ChecksumAlgorithm checksumAlgorithmFromString(const QString& text)
{
    return requireEnumFromText<ChecksumAlgorithm>(text, "ChecksumAlgorithm");
}

// Reads through one JsonObjectReader. The device profile, type, title and version go through the
// require readers; the remaining fields of this struct are optional and stay empty optionals when
// not given.
OtaPackageInfo OtaPackageInfo::fromJson(const Json& json)
{
    JsonObjectReader r(json, "OtaPackageInfo");
    OtaPackageInfo p;
    p.tenantId = readId<TenantId>(r, "tenantId");
    p.deviceProfileId = requireId<DeviceProfileId>(r, "deviceProfileId");
    p.type = requireEnum<OtaPackageType>(r, "type");
    p.title = r.requireString("title");
    p.version = r.requireString("version");
    p.url = r.string("url");
    p.hasData = r.boolean("hasData");
    p.fileName = r.string("fileName");
    p.contentType = r.string("contentType");
    p.checksumAlgorithm = readEnum<ChecksumAlgorithm>(r, "checksumAlgorithm");
    p.checksum = r.string("checksum");
    p.dataSize = readInt(r, "dataSize");
    // Fills the inherited members from the same reader, so that they need no lines of their own
    // here.
    readBase(r, p);
    return p;
}

Json OtaPackageInfo::toJson() const
{
    Json out = Json::object();
    writeBase(out, *this);
    putOptional(out, "tenantId", tenantId);
    // The struct holds this id and the type as plain values, not optionals, so both are written
    // unconditionally.
    out["deviceProfileId"] = deviceProfileId.toJson();
    out["type"] = toShortString(type).toStdString();
    putText(out, "title", title);
    putText(out, "version", version);
    putOptional(out, "url", url);
    putOptional(out, "hasData", hasData);
    putOptional(out, "fileName", fileName);
    putOptional(out, "contentType", contentType);
    putOptional(out, "checksumAlgorithm", checksumAlgorithm);
    putOptional(out, "checksum", checksum);
    putOptional(out, "dataSize", dataSize);
    return out;
}

QString OtaPackageInfo::toString() const
{
    // The inherited fields are split: id and createdTime come first, additionalInfo last, with the
    // package's own fields between them.
    return TextForm(QStringLiteral("OtaPackageInfo"))
        .field("id", id)
        .field("createdTime", createdTime)
        .field("tenantId", tenantId)
        .field("deviceProfileId", deviceProfileId)
        .field("type", type)
        .field("title", title)
        .field("version", version)
        .field("url", url)
        .field("hasData", hasData)
        .field("fileName", fileName)
        .field("contentType", contentType)
        .field("checksumAlgorithm", checksumAlgorithm)
        .field("checksum", checksum)
        .field("dataSize", dataSize)
        .field("additionalInfo", additionalInfo)
        .str();
}

// One element that fromJson rejects fails the whole page. Being a plain function, it can be passed
// by name to ThingsboardClient::compute.
PageData<OtaPackageInfo> parseOtaPackageInfoPageData(const Json& json)
{
    return PageData<OtaPackageInfo>::fromJson(json, [](const Json& item) { return OtaPackageInfo::fromJson(item); });
}

} // namespace brenmor_client
