// The device's cloud uplink records: defaults key by key, the strict type rules, the full
// writer that carries what no editor touches back unchanged, and masked text forms.
#include "core/outside_addresses.h"
#include "model/cloud_connection_settings_model.h"
#include "model/cloud_connection_settings_update.h"
#include "support/loopback_gateways.h"

#include "model_test_util.h"

using namespace modeltest;

namespace {

class CloudConnectionTest : public testsupport::LoopbackGatewaysTest { };

TEST_F(CloudConnectionTest, AnEmptyObjectReadsAsTwoDefaultSlotsWithoutStatus)
{
    const CloudConnectionSettingsModel m = CloudConnectionSettingsModel::fromJson(J("{}"));
    EXPECT_FALSE(m.cloudConnectStatus.has_value());
    // Both slots start equal, so the checks on cloud1 that follow speak for cloud2 as well.
    EXPECT_EQ(m.cloud1, m.cloud2);
    const CloudConnectionConfig& slot = m.cloud1;
    EXPECT_EQ(slot.platformConnect, QStringLiteral("Tarvelin"));
    EXPECT_FALSE(slot.enabled);
    EXPECT_EQ(slot.host, QStringLiteral("127.0.0.1")) << "the new platform's gateway setting";
    EXPECT_EQ(slot.port, 1883);
    EXPECT_EQ(slot.qos, 1);
    // The parentheses are needed because the preprocessor does not treat braces as grouping:
    // without them the comma in {60, 0} would split the macro argument.
    EXPECT_EQ(slot.keepAlive, (CloudConnectionDuration {60, 0}));
    EXPECT_TRUE(slot.cleanSession);
    EXPECT_FALSE(slot.tlsConfig.has_value());
    EXPECT_EQ(slot.retryConfig, (CloudConnectionRetryConfig {3, {1, 0}, {60, 0}, 2.0}));
    EXPECT_FALSE(slot.sslEnabled);
    EXPECT_EQ(slot.payloadFormat, QStringLiteral("Json"));
    EXPECT_FALSE(slot.provision.has_value());
    // Every key of a default slot, in table order, optionals as null, the multiplier a real.
    EXPECT_JSON_TEXT(slot.toJson(), R"({"platform_connect":"Tarvelin","enabled":false,"host":"127.0.0.1",
        "port":1883,"client_id":"","username":"","password":"","qos":1,"keep_alive":{"secs":60,"nanos":0},
        "clean_session":true,"topics":{"telemetry":"v1/things/wy/telemetry","attributes":"v1/things/wy/attributes",
        "commands":"v1/things/wy/rpc","response":"v1/things/wy/rpc/resp"},"tls_config":null,
        "retry_config":{"max_retries":3,"initial_delay":{"secs":1,"nanos":0},"max_delay":{"secs":60,"nanos":0},
        "backoff_multiplier":2.0},"ssl_enabled":false,"payload_format":"Json","provision":null})");
    EXPECT_EQ(dumpJson(CloudConnectionSettingsModel().toJson()["cloud_connect_status"]), "null");
}

TEST_F(CloudConnectionTest, NullsCountAsAbsentAndNumbersAreTruncated)
{
    // One text mixes the three ways a key can say little: null, which reads as absent, an empty
    // object, which is a present value with its own defaults, and a fractional number, which loses
    // its fraction, so 1883.9 gives 1883 and 2.5 gives 2.
    const CloudConnectionConfig slot = CloudConnectionConfig::fromJson(
        J(R"({"platform_connect": null, "host": null, "port": 1883.9, "qos": 2.5, "keep_alive": {},
              "retry_config": {"initial_delay": {}, "backoff_multiplier": 3}, "provision": {},
              "tls_config": null})"));
    EXPECT_EQ(slot.platformConnect, QStringLiteral("Tarvelin"));
    EXPECT_EQ(slot.host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(slot.port, 1883);
    EXPECT_EQ(slot.qos, 2);
    EXPECT_EQ(slot.keepAlive.secs, 60) << "an empty span reads 60 s";
    // Two defaults compete for this field. A missing initial_delay takes the retry record's own 1
    // s, while a present {} is read as a duration, and a duration without secs is 60 s.
    EXPECT_EQ(slot.retryConfig.initialDelay.secs, 60) << "an empty initial delay is a span of 60 s";
    EXPECT_EQ(slot.retryConfig.maxDelay.secs, 60);
    EXPECT_EQ(CloudConnectionRetryConfig::fromJson(J("{}")).initialDelay.secs, 1) << "an absent one is 1 s";
    // The input was the integer 3, but the field holds a real, so it is written back as 3.0.
    EXPECT_EQ(dumpJson(slot.toJson()["retry_config"]["backoff_multiplier"]), "3.0");
    // An empty provision object still makes a record, holding the default name "provision" and not
    // registered. The ASSERT stops the test before the next line dereferences an empty optional.
    ASSERT_TRUE(slot.provision.has_value());
    EXPECT_EQ(*slot.provision, (CloudConnectionProvisionConfig {{}, {}, QStringLiteral("provision"), {}, false}));
    EXPECT_EQ(dumpJson(CloudConnectionConfig::fromJson(J(R"({"provision": null})")).toJson()["provision"]), "null");
}

TEST_F(CloudConnectionTest, AValueOfAnotherTypeFailsTheWholeRead)
{
    // Each text is paired with the path of the innermost key at fault. No conversion between types
    // is tried: "1883" is not a port and 1 is not a bool. The last row is a number, but 1e30 fits
    // no integer type, so it is refused rather than truncated.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"cloud1": {"port": "1883"}})", "CloudConnectionSettingsModel.cloud1.port"},
        {R"({"cloud2": {"enabled": 1}})", "CloudConnectionSettingsModel.cloud2.enabled"},
        {R"({"cloud1": {"enabled": "true"}})", "CloudConnectionSettingsModel.cloud1.enabled"},
        {R"({"cloud1": {"host": 7}})", "CloudConnectionSettingsModel.cloud1.host"},
        {R"({"cloud1": {"keep_alive": 60}})", "CloudConnectionSettingsModel.cloud1.keep_alive"},
        {R"({"cloud1": {"tls_config": "on"}})", "CloudConnectionSettingsModel.cloud1.tls_config"},
        {R"({"cloud1": {"topics": {"telemetry": 1}}})", "CloudConnectionSettingsModel.cloud1.topics.telemetry"},
        {R"({"cloud2": "off"})", "CloudConnectionSettingsModel.cloud2"},
        {R"({"cloud_connect_status": {"cloud1": 1}})", "CloudConnectionSettingsModel.cloud_connect_status.cloud1"},
        {R"({"cloud1": {"port": 1e30}})", "CloudConnectionSettingsModel.cloud1.port"},
    };
    for (const auto& [text, path] : cases) {
        SCOPED_TRACE(text);
        // The read sits in a lambda so that the helper runs it and can catch the failure.
        // Capturing the structured binding text this way needs C++20.
        expectReadError([&] { CloudConnectionSettingsModel::fromJson(J(text)); }, path);
    }
}

TEST_F(CloudConnectionTest, WhatNoEditorChangesGoesBackAsItWasRead)
{
    // Apart from the zero nanos in the retry delays, the values differ from the known defaults, so
    // a key lost on the way and refilled by default would show. The nested tls_config checks that
    // free JSON survives whole.
    const Json slotJson = J(R"({"platform_connect": "Azure", "enabled": true, "host": "broker.local",
        "port": 8883, "client_id": "c", "username": "u", "password": "p", "qos": 0,
        "keep_alive": {"secs": 30, "nanos": 5}, "clean_session": false,
        "topics": {"telemetry": "t", "attributes": "a", "commands": "c", "response": "r"},
        "tls_config": {"ca": "-----BEGIN-----", "verify": false, "nested": {"x": [1, 2]}},
        "retry_config": {"max_retries": 9, "initial_delay": {"secs": 2, "nanos": 0},
                         "max_delay": {"secs": 90, "nanos": 0}, "backoff_multiplier": 1.5},
        "ssl_enabled": true, "payload_format": "Cbor",
        "provision": {"provision_key": "k", "provision_secret": "s", "username": "pu", "password": "pp",
                      "is_registered": true}})");
    const CloudConnectionSettingsModel read = CloudConnectionSettingsModel::fromJson(
        Json {{"cloud1", slotJson}, {"cloud2", Json::object()}, {"cloud_connect_status", J(R"({"cloud1": true})")}});
    // The status object names cloud1 alone, and the missing cloud2 reads as false.
    EXPECT_EQ(read.cloudConnectStatus, (CloudConnectionStatus {true, false}));
    // Slots go straight from the read model into the update, as in a save where nothing was
    // edited.
    const CloudConnectionSettingsUpdate update {read.cloud1, read.cloud2};
    EXPECT_SAME_JSON(update.toJson()["cloud1"], slotJson);
    EXPECT_EQ(CloudConnectionSettingsUpdate::fromJson(update.toJson()), update);
    // With a start position of 0, rfind can match at the beginning of the text and nowhere else,
    // so a result of 0 means the output starts with cloud1.
    EXPECT_EQ(dumpJson(CloudConnectionSettingsUpdate().toJson()).rfind("{\"cloud1\":", 0), 0u);
}

TEST_F(CloudConnectionTest, TextFormsMaskEverySecret)
{
    CloudConnectionConfig slot;
    slot.password = QStringLiteral("mqtt-secret-1");
    // This secret lies inside free JSON rather than in a field of its own, so masking the slot's
    // password field would not cover it.
    slot.tlsConfig = JsonValue(J(R"({"password": "tls-secret-2"})"));
    slot.provision = CloudConnectionProvisionConfig {
        QStringLiteral("key-secret-3"), QStringLiteral("secret-4"), QStringLiteral("pu"), QStringLiteral("pw-5"), true};
    // The text is taken from the outermost record, so the nested text forms are checked along with
    // it.
    const QString text = CloudConnectionSettingsModel {slot, {}, CloudConnectionStatus {true, false}}.toString();
    for (const char* secret : {"mqtt-secret-1", "tls-secret-2", "key-secret-3", "secret-4", "pw-5"}) {
        EXPECT_FALSE(text.contains(QString::fromLatin1(secret))) << secret;
    }
    EXPECT_TRUE(text.startsWith(QStringLiteral("CloudConnectionSettingsModel(cloud1: CloudConnectionConfig(")));
    EXPECT_TRUE(text.contains(QStringLiteral("password: ***")));
    EXPECT_EQ(CloudConnectionDuration {}.toString(), QStringLiteral("CloudConnectionDuration(secs: 60, nanos: 0)"));
}

TEST_F(CloudConnectionTest, TheGatewayTableFollowsTheSettings)
{
    // The two gateways differ in address, flag and port (1883 against 1885), so a mix-up would
    // fail. The first one's host and port are those of a default slot.
    EXPECT_EQ(CloudGateway::newPlatform(), (CloudGateway {QStringLiteral("127.0.0.1"), true, 1883}));
    EXPECT_EQ(CloudGateway::oldPlatform(), (CloudGateway {QStringLiteral("127.0.0.2"), false, 1885}));
}

} // namespace
