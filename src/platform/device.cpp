/*
 * Reads devices from the platform's JSON, writes them back and prints them. Device hands its
 * deviceData to DeviceData, which splits it into a device configuration and a transport
 * configuration; each level passes its path down, so an error names the nested place. On reading,
 * both configurations check their type against an enum. The transport part also keeps the source
 * object for types other than DEFAULT, which lets settings without a member here survive a read
 * and a write.
 */
#include "platform/device.h"

#include "platform/platform_record_json.h"

namespace brenmor_client {

using namespace detail;

namespace {

// Tells an absent key apart, so that it gets a message of its own; a key that is present goes on
// to requireString.
QString requireTypeText(const JsonObjectReader& r)
{
    if (!r.containsKey("type")) {
        throw JsonReadError(r.path(), "Missing type!");
    }
    return r.requireString("type");
}

} // namespace

// No JSON path exists for a lone text, so the type name takes the place that r.pathOf("type") has
// in the record readers.
DeviceProfileType deviceProfileTypeFromString(const QString& text)
{
    return requireEnumFromText<DeviceProfileType>(text, "DeviceProfileType");
}

DeviceTransportType deviceTransportTypeFromString(const QString& text)
{
    return requireEnumFromText<DeviceTransportType>(text, "DeviceTransportType");
}

DeviceConfiguration DeviceConfiguration::fromJson(const Json& json, const std::string& path)
{
    JsonObjectReader r(json, path);
    // Called for its check alone: the parsed type is dropped, and the result is a default
    // configuration.
    requireEnumFromText<DeviceProfileType>(requireTypeText(r), r.pathOf("type"));
    return DeviceConfiguration {};
}

Json DeviceConfiguration::toJson() const
{
    Json out = Json::object();
    out["type"] = toShortString(getType()).toStdString();
    return out;
}

QString DeviceConfiguration::toString() const
{
    return TextForm(QStringLiteral("DefaultDeviceConfiguration")).field("type", getType()).str();
}

DeviceTransportConfiguration DeviceTransportConfiguration::fromJson(const Json& json, const std::string& path)
{
    JsonObjectReader r(json, path);
    DeviceTransportConfiguration c;
    c.type = requireEnumFromText<DeviceTransportType>(requireTypeText(r), r.pathOf("type"));
    // A DEFAULT transport keeps its type and nothing else; other keys in its object are not
    // carried over. For the other types the copy is the whole object, with "type" in it.
    if (c.type != DeviceTransportType::DEFAULT) {
        c.properties = json;
    }
    return c;
}

Json DeviceTransportConfiguration::toJson() const
{
    Json out = Json::object();
    out["type"] = toShortString(type).toStdString();
    // The object check is needed because the loop calls key(), which nlohmann::json allows only on
    // object iterators. Without properties, the type alone is written.
    if (type != DeviceTransportType::DEFAULT && properties && properties->is_object()) {
        for (auto it = properties->begin(); it != properties->end(); ++it) {
            // Properties filled by fromJson contain "type" too, and that entry replaces the one
            // set above; after a read the two agree.
            out[it.key()] = it.value();
        }
    }
    return out;
}

QString DeviceTransportConfiguration::toString() const
{
    // Indexed by the enumerator's value, so the names must follow the order of
    // DeviceTransportType. A sixth type needs a sixth name, or the index runs past the end.
    static const char* const kKinds[] = {"DefaultDeviceTransportConfiguration", "MqttDeviceTransportConfiguration",
        "CoapDeviceTransportConfiguration", "Lwm2mDeviceTransportConfiguration", "SnmpDeviceTransportConfiguration"};
    TextForm form(QString::fromLatin1(kKinds[static_cast<int>(type)]));
    form.field("type", type);
    if (type != DeviceTransportType::DEFAULT) {
        form.field("properties", properties);
    }
    return form.str();
}

DeviceData DeviceData::fromJson(const Json& json, const std::string& path)
{
    JsonObjectReader r(json, path);
    DeviceData d;
    // Once a deviceData object is there, both parts are required; an empty object fails here.
    d.configuration = DeviceConfiguration::fromJson(r.requireObject("configuration"), r.pathOf("configuration"));
    d.transportConfiguration = DeviceTransportConfiguration::fromJson(
        r.requireObject("transportConfiguration"), r.pathOf("transportConfiguration"));
    return d;
}

Json DeviceData::toJson() const
{
    Json out = Json::object();
    out["configuration"] = configuration.toJson();
    out["transportConfiguration"] = transportConfiguration.toJson();
    return out;
}

QString DeviceData::toString() const
{
    return TextForm(QStringLiteral("DeviceData"))
        .field("configuration", configuration)
        .field("transportConfiguration", transportConfiguration)
        .str();
}

Device Device::fromJson(const Json& json)
{
    JsonObjectReader r(json, "Device");
    Device d;
    d.tenantId = readId<TenantId>(r, "tenantId");
    d.customerId = readId<CustomerId>(r, "customerId");
    d.name = r.requireString("name");
    d.type = r.requireString("type");
    d.label = r.string("label");
    // Unlike the tenant and customer, the profile must be present: it is a plain member, and
    // toJson writes it without an absent case.
    d.deviceProfileId = requireId<DeviceProfileId>(r, "deviceProfileId");
    d.firmwareId = readId<OtaPackageId>(r, "firmwareId");
    d.softwareId = readId<OtaPackageId>(r, "softwareId");
    // Without this object the default DeviceData stays in place, and toJson writes it regardless,
    // so a device read without deviceData is sent back with one.
    if (const Json* data = r.object("deviceData")) {
        d.deviceData = DeviceData::fromJson(*data, r.pathOf("deviceData"));
    }
    d.externalId = readId<DeviceId>(r, "externalId");
    readBase(r, d);
    return d;
}

Json Device::toJson() const
{
    Json out = Json::object();
    writeBase(out, *this);
    putOptional(out, "tenantId", tenantId);
    putOptional(out, "customerId", customerId);
    putText(out, "name", name);
    putText(out, "type", type);
    putOptional(out, "label", label);
    out["deviceProfileId"] = deviceProfileId.toJson();
    putOptional(out, "firmwareId", firmwareId);
    putOptional(out, "softwareId", softwareId);
    out["deviceData"] = deviceData.toJson();
    putOptional(out, "externalId", externalId);
    return out;
}

QString Device::toString() const
{
    return TextForm(QStringLiteral("Device"))
        .field("id", id)
        .field("createdTime", createdTime)
        .field("tenantId", tenantId)
        .field("customerId", customerId)
        .field("name", name)
        .field("type", type)
        .field("label", label)
        .field("deviceProfileId", deviceProfileId)
        .field("firmwareId", firmwareId)
        .field("softwareId", softwareId)
        .field("deviceData", deviceData)
        .field("externalId", externalId)
        .field("additionalInfo", additionalInfo)
        .str();
}

} // namespace brenmor_client
