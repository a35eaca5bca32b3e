// The frame decoder of the device push channel: frames to messages, no message, or
// the error texts.
#include "core/log.h"
#include "device/push_frame_decoder.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

// Checks how one pushed frame becomes a typed message, a null message or a PushFrameError. Two
// parameterized suites run tables of cases: one hands whole frames to decodePushFrame, the other
// hands bare event objects to EventMessage::parse, where an event that cannot be used gives null,
// while the decoder turns the same outcome into an error. Plain tests then look at the fields
// kept, the count and value limits, and the log line behind a failed event. The log history
// outlives a single test, so the test that searches it clears it first.
struct FrameCase {
    const char* name;
    const char* frame;
    // Test for null before reading the text: `*type` on an error case would dereference a null
    // pointer, while "" still points at its terminator and can be read.
    const char* type; // typeName of the message, "" for no message, nullptr for an error
    // Matched as a prefix, so a case can leave out the part that varies, such as the dumped frame.
    // The cases that expect a message leave it "" and it is not looked at.
    const char* error; // the start of the error text
};

class PushFrameDecoder : public ::testing::TestWithParam<FrameCase> { };

// One body serves all three outcomes. The error branch has to come first, because the other two
// read `*c.type`.
TEST_P(PushFrameDecoder, ClassifiesTheFrame)
{
    const FrameCase& c = GetParam();
    if (!c.type) {
        try {
            // The returned message is dropped, as only the exception counts here. A QByteArray
            // built from a C string ends at the first NUL, so a frame in the table cannot contain
            // one.
            decodePushFrame(QByteArray(c.frame));
            // FAIL records the failure and leaves the test body at once. An exception of another
            // type is not caught below, and GoogleTest reports it as a failure of the case.
            FAIL() << "expected an error for " << c.frame;
        } catch (const PushFrameError& e) {
            // The expected texts hold Chinese characters, so they go through fromUtf8 before the
            // comparison; on a mismatch the full text is printed.
            EXPECT_TRUE(e.text().startsWith(QString::fromUtf8(c.error))) << e.text().toStdString();
        }
        // Needed so that a case which met its expected error does not run on to the message branch
        // and read the null type.
        return;
    }
    const WebSocketMessagePtr message = decodePushFrame(QByteArray(c.frame));
    if (*c.type == '\0') {
        // No message is a result of its own, different from an error: the accuracyCalibrated frame
        // decodes without an exception and still gives a null pointer.
        EXPECT_EQ(message, nullptr);
    } else {
        // ASSERT rather than EXPECT, because the next line dereferences the message.
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->typeName().toStdString(), c.type);
    }
}

// Neighbouring cases differ in one detail to mark a border. Motor angles give a message with one,
// two or four keys and an error with three; wyDeviceStatus must stand alone and be text. A targets
// value may be a list or text that holds one; the element 7 does not fail the frame, but a numeric
// role does, with its path in the error. Attributes win over Telemetry, and ImageData over
// Displacements, although the losing key is written first. The lambda turns `name` into the test
// name, so names must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Frames, PushFrameDecoder,
    ::testing::Values(FrameCase {"status", R"({"Attributes": {"wyDeviceStatus": "1"}})", "DeviceStatusMessage", ""},
        FrameCase {"statusWithAnotherKey", R"({"Attributes": {"wyDeviceStatus": "1", "x": 2}})", nullptr,
            "未知 Attributes 类型: "},
        FrameCase {"statusNotText", R"({"Attributes": {"wyDeviceStatus": 1}})", nullptr, "wyDeviceStatus"},
        FrameCase {"motorOneKey", R"({"Attributes": {"motor2Angle": 3}})", "MotorAngleMessage", ""},
        FrameCase {
            "motorTwoKeys", R"({"Attributes": {"motor1Angle": 10.5, "motor2Angle": 3}})", "MotorAngleMessage", ""},
        FrameCase {"motorThreeKeys", R"({"Attributes": {"motor1Angle": 10.5, "motor2Angle": 3, "x": 1}})", nullptr,
            "未知 Attributes 类型: "},
        FrameCase {"motorFourKeys", R"({"Attributes": {"motor1Angle": 10.5, "motor2Angle": 3, "x": 1, "y": 2}})",
            "MotorAngleMessage", ""},
        FrameCase {"targetsList",
            R"({"Attributes": {"targets": [{"targetId": "T1", "roi": {"x": 1, "y": 2, "width": 3, "height": 4}}, 7]}})",
            "TargetsUpdateMessage", ""},
        FrameCase {"targetsText",
            R"({"Attributes": {"targets": "[{\"targetId\": \"T1\", \"roi\": {\"x\": 1, \"y\": 2, \"width\": 3, \"height\": 4}}]"}})",
            "TargetsUpdateMessage", ""},
        FrameCase {"targetsNumber", R"({"Attributes": {"targets": 5}})", nullptr, "targets 数据格式错误: 5"},
        FrameCase {"targetsBadElement", R"({"Attributes": {"targets": [{"targetId": "T1", "role": 5}]}})", nullptr,
            "JSON read failed at targets[0].role"},
        FrameCase {"accuracyCalibrated", R"({"Attributes": {"accuracyCalibrated": true, "y": 1}})", "", ""},
        FrameCase {"attributesNull", R"({"Attributes": null})", nullptr, "未知 Attributes 类型: "},
        FrameCase {"attributesList", R"({"Attributes": []})", nullptr, "未知 Attributes 类型: "},
        FrameCase {"imageBeforeDisplacements",
            R"({"Telemetry": {"Displacements": [], "ImageData": {"base64": "AA=="}}})", "ImageDataMessage", ""},
        FrameCase {"imageNull", R"({"Telemetry": {"ImageData": null}})", "ImageDataMessage", ""},
        FrameCase {"imageBadCamera", R"({"Telemetry": {"ImageData": {"cameraId": "1"}}})", nullptr,
            "JSON read failed at Telemetry.ImageData.cameraId"},
        FrameCase {
            "displacements", R"({"Telemetry": {"Displacements": [{"targetId": "T1"}]}})", "DisplacementMessage", ""},
        FrameCase {"environment", R"({"Telemetry": {"DeviceEnvStatus": {"ts": 1}}})", "EnvironmentalMessage", ""},
        FrameCase {"resource",
            R"({"Telemetry": {"ResourceStatus": {"cpuUsage": 1, "diskUsage": 2.5, "memoryUsage": 3, "threadCount": 4.7}}})",
            "ResourceStatusMessage", ""},
        FrameCase {"resourceMissingKey",
            R"({"Telemetry": {"ResourceStatus": {"cpuUsage": 1, "diskUsage": 2.5, "threadCount": 4}}})", nullptr,
            "JSON read failed at Telemetry.ResourceStatus.memoryUsage"},
        FrameCase {"telemetryUnknown", R"({"Telemetry": {"Other": 1}})", nullptr, "未知 TelemetryMessage 类型: "},
        FrameCase {"telemetryNull", R"({"Telemetry": null})", nullptr, "未知 TelemetryMessage 类型: "},
        FrameCase {"eventUnknownType", R"({"Event": {"eventType": "Other", "ts": 1}})", nullptr,
            R"(未知 Event 类型: {"Event":{"eventType":"Other","ts":1}})"},
        FrameCase {"eventWithoutTs", R"({"Event": {"eventType": "RefPointCalcError", "msg": "x"}})", nullptr,
            "未知 Event 类型: "},
        FrameCase {"eventNull", R"({"Event": null})", nullptr, "未知 Event 类型: "},
        FrameCase {"attributesWinOverTelemetry",
            R"({"Telemetry": {"Other": 1}, "Attributes": {"wyDeviceStatus": "2"}})", "DeviceStatusMessage", ""},
        FrameCase {"unknownFrame", R"({"foo": 1})", "UnknownMessage", ""},
        FrameCase {"notJson", R"({"Telemetry": )", nullptr, "推送消息不是 JSON: "},
        FrameCase {"notAnObject", R"([1, 2])", nullptr, "推送消息不是 JSON 对象: "}),
    [](const ::testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.name); });

// Goes past the type name to the values. Each result of messageAs is asserted before its fields
// are read, so a wrong outcome ends the test instead of dereferencing nothing.
TEST(PushFrameDecoderFields, KeepTheFieldsOfTheirMessages)
{
    auto status
        = messageAs<DeviceStatusMessage>(decodePushFrame(QByteArray(R"({"Attributes": {"wyDeviceStatus": "3"}})")));
    ASSERT_TRUE(status);
    // The status stays text: "3" is not turned into a number, in line with the table above, where
    // a numeric status is an error.
    EXPECT_EQ(status->status, QStringLiteral("3"));

    auto motor = messageAs<MotorAngleMessage>(
        decodePushFrame(QByteArray(R"({"Attributes": {"motor1Angle": 10.5, "motor2Angle": 3}})")));
    ASSERT_TRUE(motor);
    // The whole Attributes object is kept as JSON. The comparison is by value, so neither spacing
    // nor key order in the frame matters.
    EXPECT_EQ(motor->attributes.json(), Json::parse(R"({"motor1Angle": 10.5, "motor2Angle": 3})"));

    // An empty ImageData object is still a message. Its missing fields take defaults, an empty
    // picture and camera 0, whereas a cameraId of the wrong type fails the frame.
    auto image = messageAs<ImageDataMessage>(decodePushFrame(QByteArray(R"({"Telemetry": {"ImageData": {}}})")));
    ASSERT_TRUE(image);
    // Qt treats a null and an empty QString as equal, so this line accepts either.
    EXPECT_EQ(image->picture, QString());
    EXPECT_EQ(image->cameraId, 0);
    image = messageAs<ImageDataMessage>(
        decodePushFrame(QByteArray(R"({"Telemetry": {"ImageData": {"base64": "AAE=", "cameraId": 1, "ts": 9}}})")));
    ASSERT_TRUE(image);
    // The picture stays in its base64 text form; nothing is decoded at this stage.
    EXPECT_EQ(image->picture, QStringLiteral("AAE="));
    EXPECT_EQ(image->cameraId, 1);

    // The key beside Displacements is there on purpose: the message has to keep the complete
    // Telemetry object, not just the list that selected its type.
    const char* telemetry = R"({"Displacements": [{"targetId": "T1", "sigmaX": 0.5}], "extra": true})";
    // The frame is glued together from the same text that is compared below, so the two cannot
    // drift apart. The first operand must be a QByteArray, since two C strings cannot be added.
    auto displacement
        = messageAs<DisplacementMessage>(decodePushFrame(QByteArray(R"({"Telemetry": )") + telemetry + "}"));
    ASSERT_TRUE(displacement);
    EXPECT_EQ(displacement->telemetry.json(), Json::parse(telemetry));
}

// Frames a faulty or hostile device may push: each list has its count limit and the
// frame its value limit, and a refused frame fails once, with the count, in a text of
// bounded length.
TEST(PushFrameDecoderLimits, RefuseWhatIsMoreThanADeviceSends)
{
    // Builds a JSON list of n copies of one item: items(3, "1") gives [1,1,1] and items(0, "1")
    // gives []. The items used inside quoted text, {} and 0, hold no quotes and so need no
    // escaping there.
    const auto items = [](int n, const QByteArray& item) {
        QByteArray list = "[";
        for (int i = 0; i < n; ++i) {
            // The separator goes before each item but the first, where i is 0, so the list has no
            // trailing comma, which JSON would reject.
            list += (i ? "," : "") + item;
        }
        return list + "]";
    };
    // Ten thousand of these come to about 50,000 values, one object and four fields each. That is
    // far below the limit of 200,000, so the case at the count tests the count limit alone.
    const QByteArray point = R"({"targetId":"T1","ts":1,"sigmaX":0.5,"sigmaY":0.25})";
    const QByteArray target = R"({"targetId":"T1","roi":{"x":1,"y":2,"width":3,"height":4}})";
    // Gives 100,001 distinct keys, k0 to k99999 and a last plain k. With one value each they stay
    // below the value limit, so the frame is parsed in full and then fails as an unknown
    // Attributes type.
    QByteArray manyKeys = "{";
    for (int i = 0; i < 100000; ++i) {
        manyKeys += "\"k" + QByteArray::number(i) + "\":0,";
    }
    // The final key carries no comma, which lets the loop end each of its entries with one.
    manyKeys += "\"k\":0}";
    // Kept in a variable because the expected error quotes the frame's size in bytes. The list
    // alone takes 15,000,001 bytes: 10,000,000 for the braces, 4,999,999 commas and 2 brackets.
    const QByteArray flood = "{\"Telemetry\":{\"Displacements\":" + items(5'000'000, "{}") + "}}";
    // Each limit is tried on both sides: 10,000 displacement items pass and 10,001 fail, 1,000
    // targets pass and 1,001 fail. Targets sent as text are one single value to the parse of the
    // frame, so the text needs the value limit again when it is parsed itself; the case with
    // 300,000 zeros shows that. Frames are QByteArray here because they are built at run time.
    const struct {
        const char* name;
        QByteArray frame;
        const char* type; // the message, or nullptr for an error
        QString error; // the start of the error text
    } cases[] = {
        // 15 MB of empty items, 5 million of them: refused where the parse passes the
        // value limit, before the decoder holds more than that.
        {"emptyItems", flood, nullptr,
            QStringLiteral("推送消息被拒绝: the frame of %1 bytes holds more than 200000 values").arg(flood.size())},
        {"itemsBeyondTheCount", "{\"Telemetry\":{\"Displacements\":" + items(10001, "1") + "}}", nullptr,
            QStringLiteral("接收到的实时位移测量数据格式错误 : 10001 items refused, more than 10000 in one frame")},
        {"itemsAtTheCount", "{\"Telemetry\":{\"Displacements\":" + items(10000, point) + "}}", "DisplacementMessage",
            QString()},
        {"targetsBeyondTheCount", "{\"Attributes\":{\"targets\":" + items(1001, "{}") + "}}", nullptr,
            QStringLiteral("targets 数据格式错误: 1001 targets, more than the 1000 a device holds")},
        {"targetsTextBeyondTheCount", "{\"Attributes\":{\"targets\":\"" + items(1001, "{}") + "\"}}", nullptr,
            QStringLiteral("targets 数据格式错误: 1001 targets, more than the 1000 a device holds")},
        {"targetsTextBeyondTheValues", "{\"Attributes\":{\"targets\":\"" + items(300000, "0") + "\"}}", nullptr,
            QStringLiteral("targets 数据格式错误: holds more than 200000 values")},
        {"targetsAtTheCount", "{\"Attributes\":{\"targets\":" + items(1000, target) + "}}", "TargetsUpdateMessage",
            QString()},
        // A megabyte of distinct keys: read at once, and shown in part.
        {"attributesOfManyKeys", "{\"Attributes\":" + manyKeys + "}", nullptr,
            QStringLiteral("未知 Attributes 类型: {\"Attributes\":{\"k0\":0,")},
    };
    for (const auto& c : cases) {
        // All cases share one test, so the trace is what tells which of them a failure belongs to.
        SCOPED_TRACE(c.name);
        if (c.type) {
            const WebSocketMessagePtr message = decodePushFrame(c.frame);
            ASSERT_NE(message, nullptr);
            EXPECT_EQ(message->typeName().toStdString(), c.type);
            // Skips the error branch below, which would otherwise decode the frame again and
            // report that it was taken.
            continue;
        }
        try {
            decodePushFrame(c.frame);
            // Unlike FAIL, this does not leave the test, so the remaining cases still run.
            ADD_FAILURE() << "the frame was taken";
        } catch (const PushFrameError& e) {
            // Prints at most 300 characters of a text that did not match, to keep the test output
            // readable.
            EXPECT_TRUE(e.text().startsWith(c.error)) << e.text().left(300).toStdString();
            // The bound holds for all the refused frames, from a few kilobytes to 15 MB. An error
            // that quoted the frame with 100,001 keys in full would be over a megabyte long.
            EXPECT_LT(e.text().size(), 1100);
        }
    }
}

struct EventCase {
    const char* name;
    const char* event;
    // There is no error state as in FrameCase: in these cases the event parser reports a bad event
    // by returning null.
    const char* type; // "" for no message
};

class EventParse : public ::testing::TestWithParam<EventCase> { };

// Calls the event parser directly, without the frame around it. This shows the null result that
// decodePushFrame would turn into an error about an unknown Event type.
TEST_P(EventParse, GivesTheMessageOrNone)
{
    const EventCase& c = GetParam();
    // Json::parse throws on malformed text, so a typing mistake in the table shows up as an
    // exception and cannot pass for "no message".
    const WebSocketMessagePtr message = EventMessage::parse(Json::parse(c.event));
    if (*c.type == '\0') {
        EXPECT_EQ(message, nullptr);
    } else {
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->typeName().toStdString(), c.type);
    }
}

INSTANTIATE_TEST_SUITE_P(Events, EventParse,
    ::testing::Values(EventCase {"noType", R"({"ts": 1})", ""},
        EventCase {"emptyType", R"({"eventType": "", "ts": 1})", ""},
        EventCase {"typeNotText", R"({"eventType": 3, "ts": 1})", ""},
        EventCase {"unknownType", R"({"eventType": "Other", "ts": 1})", ""},
        EventCase {"factory",
            R"({"eventType": "FactoryCalibration", "ts": 5, "data": {"camera": 1.0, "status": "true"}})",
            "FactoryCalibrationMessage"},
        EventCase {"factoryWithoutCamera", R"({"eventType": "FactoryCalibration", "ts": 5, "data": {}})", ""},
        EventCase {"factoryRealTs", R"({"eventType": "FactoryCalibration", "ts": 5.5, "data": {"camera": 0}})", ""},
        EventCase {"factoryBadAccuracy",
            R"({"eventType": "FactoryCalibration", "ts": 5, "data": {"camera": 0, "accuracy": "x"}})", ""},
        EventCase {"calibrationRequired", R"({"eventType": "CalibrationRequired", "ts": 5, "data": "not an object"})",
            "CalibrationRequiredMessage"},
        EventCase {"calibrationRequiredBadFlag",
            R"({"eventType": "CalibrationRequired", "ts": 5, "data": {"camera0": 1}})", ""},
        EventCase {"refPointError", R"({"eventType": "RefPointCalcError", "ts": 5, "msg": "lost"})",
            "RefPointCalcErrorMessage"},
        EventCase {"refPointErrorBadMsg", R"({"eventType": "RefPointCalcError", "ts": 5, "msg": 3})", ""},
        EventCase {"refPointResult", R"({"eventType": "TargetCalcRefPointResult", "ts": 5})",
            "TargetCalcRefPointResultMessage"},
        EventCase {"quality",
            R"({"eventType": "QualityDetectionStatus", "ts": 5, "data": {"elapsed": 1, "frames": 2, "targets": [{"circles": 3, "id": "a", "score": 0.5}]}})",
            "QualityDetectionStatusMessage"},
        EventCase {"qualityBadTarget",
            R"({"eventType": "QualityDetectionStatus", "ts": 5, "data": {"elapsed": 1, "frames": 2, "targets": [{"circles": 3, "id": 4, "score": 0.5}]}})",
            ""}),
    [](const ::testing::TestParamInfo<EventCase>& info) { return std::string(info.param.name); });

TEST(EventParseFields, KeepTheEventValues)
{
    // Status is the text "true" here and the boolean in the second event, so the pair shows that
    // the JSON type decides, not the wording.
    auto factory = messageAs<FactoryCalibrationMessage>(EventMessage::parse(
        Json::parse(R"({"eventType": "FactoryCalibration", "ts": 5, "data": {"camera": 1.0, "status": "true"}})")));
    ASSERT_TRUE(factory);
    // The event holds 1.0, which is a whole number and reads as camera 1.
    EXPECT_EQ(factory->camera, 1);
    EXPECT_FALSE(factory->success); // only the boolean true counts
    EXPECT_EQ(factory->ts, 5);
    factory = messageAs<FactoryCalibrationMessage>(EventMessage::parse(
        Json::parse(R"({"eventType": "FactoryCalibration", "ts": 6, "data": {"camera": 0, "status": true}})")));
    ASSERT_TRUE(factory);
    EXPECT_TRUE(factory->success);

    auto required = messageAs<CalibrationRequiredMessage>(EventMessage::parse(
        Json::parse(R"({"eventType": "CalibrationRequired", "ts": 7, "msg": "again", "data": {"camera1": true}})")));
    ASSERT_TRUE(required);
    // The event names only camera1; the flag it leaves out reads as false and does not fail the
    // event.
    EXPECT_FALSE(required->camera0);
    EXPECT_TRUE(required->camera1);
    EXPECT_EQ(required->message, QStringLiteral("again"));

    auto result = messageAs<TargetCalcRefPointResultMessage>(EventMessage::parse(Json::parse(
        R"({"eventType": "TargetCalcRefPointResult", "ts": 5, "data": {"successfulTargets": [{"target_id": "T1"}, 3, {"target_id": 4}, {"target_id": "T2"}]}})")));
    ASSERT_TRUE(result);
    // Entries without a text target_id are skipped one by one and the order is kept: of T1, the
    // number 3, the numeric id 4 and T2, only T1 and T2 remain.
    EXPECT_EQ(result->successfulTargets, (QStringList {QStringLiteral("T1"), QStringLiteral("T2")}));
    result = messageAs<TargetCalcRefPointResultMessage>(EventMessage::parse(
        Json::parse(R"({"eventType": "TargetCalcRefPointResult", "ts": 5, "data": {"successfulTargets": "T1"}})")));
    ASSERT_TRUE(result);
    // A successfulTargets that is text and not a list gives an empty list. The message itself is
    // still delivered.
    EXPECT_TRUE(result->successfulTargets.isEmpty());
}

TEST(EventParseFields, AFieldFailureIsLoggedAndTheFrameFails)
{
    // Other tests here parse FactoryCalibration events without a camera too. Their log lines must
    // be gone, or the search below could succeed without this frame having logged anything.
    clearLogs();
    // The data object has no camera, a field the FactoryCalibration event cannot do without.
    const QByteArray frame = R"({"Event": {"eventType": "FactoryCalibration", "ts": 1, "data": {}}})";
    // Two layers are at work: the event parser logs the field failure and gives no message, and
    // the decoder then raises its own error.
    EXPECT_THROW(decodePushFrame(frame), PushFrameError);
    bool logged = false;
    for (const LogMessage& m : AppLog::historyLogs()) {
        // Looks for the line anywhere in the history, so other lines logged around it do not
        // matter.
        logged = logged || m.message.startsWith(QStringLiteral("EventMessage.parse-failed: "));
    }
    EXPECT_TRUE(logged);
}

} // namespace
