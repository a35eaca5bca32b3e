#pragma once

#include "core/json.h"
#include "core/optional_json.h"
#include "platform/base_data.h"

#include <QString>

#include <optional>

namespace brenmor_client {

enum class DeviceProfileType { DEFAULT };
enum class DeviceTransportType { DEFAULT, MQTT, COAP, LWM2M, SNMP };

template <> struct EnumTexts<DeviceProfileType> {
    static constexpr const char* name = "DeviceProfileType";
    static constexpr std::array<const char*, 1> texts = {"DEFAULT"};
};

template <> struct EnumTexts<DeviceTransportType> {
    static constexpr const char* name = "DeviceTransportType";
    static constexpr std::array<const char*, 5> texts = {"DEFAULT", "MQTT", "COAP", "LWM2M", "SNMP"};
};

DeviceProfileType deviceProfileTypeFromString(const QString& text);
DeviceTransportType deviceTransportTypeFromString(const QString& text);

// The device configuration has one kind, DEFAULT, written as {"type": "DEFAULT"}.
struct DeviceConfiguration {
    DeviceProfileType getType() const { return DeviceProfileType::DEFAULT; }

    bool operator==(const DeviceConfiguration&) const = default;

    // The object must hold a "type" ("Missing type!") that reads as a profile type.
    static DeviceConfiguration fromJson(const Json& json, const std::string& path = "DeviceConfiguration");
    Json toJson() const;
    QString toString() const;
};

// The transport configuration kind named by `type`. DEFAULT keeps nothing; every
// other kind keeps the whole object it was read from and writes it back after its
// "type" (the object's own "type" text then wins).
struct DeviceTransportConfiguration {
    DeviceTransportType type = DeviceTransportType::DEFAULT;
    OptionalJson properties; // the object read, for the kinds other than DEFAULT

    DeviceTransportType getType() const { return type; }

    bool operator==(const DeviceTransportConfiguration&) const = default;

    static DeviceTransportConfiguration fromJson(
        const Json& json, const std::string& path = "DeviceTransportConfiguration");
    Json toJson() const;
    QString toString() const;
};

struct DeviceData {
    DeviceConfiguration configuration;
    DeviceTransportConfiguration transportConfiguration;

    bool operator==(const DeviceData&) const = default;

    static DeviceData fromJson(const Json& json, const std::string& path = "DeviceData");
    Json toJson() const;
    QString toString() const;
};

// The platform's device record (not the saved device of the local table).
struct Device : AdditionalInfoBased<DeviceId> {
    std::optional<TenantId> tenantId;
    std::optional<CustomerId> customerId;
    QString name;
    QString type; // the name of the device's profile
    std::optional<QString> label;
    DeviceProfileId deviceProfileId {QString()};
    std::optional<OtaPackageId> firmwareId;
    std::optional<OtaPackageId> softwareId;
    DeviceData deviceData;
    std::optional<DeviceId> externalId;

    bool operator==(const Device&) const = default;

    // Strict: throws JsonReadError. Keys it does not know are not kept.
    static Device fromJson(const Json& json);
    Json toJson() const;
    QString toString() const;
};

} // namespace brenmor_client
