/*
 * Checks the discovery TXT parsing in two ways: a table of string lists goes through txtRecordText
 * and then readDeviceTxt and is compared as a whole DeviceTxt, while parseTxtLines is tested alone
 * on its raw key and value pairs.
 */
#include "discovery/device_txt.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

struct TxtCase {
    // Shown when the case fails, since the loop runs every row within one test.
    const char* what;
    QList<QByteArray> strings;
    DeviceTxt expected;
};

TEST(DeviceTxt, ReadsTheDeviceKeys)
{
    const std::vector<TxtCase> cases = {
        {"all keys", {"deviceId=A1", "deviceModel=J3", "deviceName=Bridge 1", "path=/api"},
            {"A1", QStringLiteral("J3"), "Bridge 1", "/api"}},
        {"empty name falls back to the id, later '=' stay in the value", {"deviceId=A1", "deviceName=", "path=/x=y"},
            {"A1", std::nullopt, "A1", "/x=y"}},
        {"no deviceId", {"deviceName=Bridge", "deviceModel=J3"}, {"", QStringLiteral("J3"), "Bridge", ""}},
        {"empty deviceId and no name", {"deviceId="}, {"", std::nullopt, "", ""}},
        {"present but empty model", {"deviceId=A1", "deviceModel="}, {"A1", QStringLiteral(""), "A1", ""}},
        {"a later duplicate wins", {"deviceName=old", "deviceId=A1", "deviceName=new"},
            {"A1", std::nullopt, "new", ""}},
        {"lines are trimmed, not the parts", {"  deviceId=A1  ", "deviceName = spaced"},
            {"A1", std::nullopt, "A1", ""}},
        {"odd lines are ignored", {"novalue", "=orphan", "", "deviceId=A1", "note=" + QByteArray(250, 'x')},
            {"A1", std::nullopt, "A1", ""}},
        {"a line without '=' is a key with an empty value", {"deviceId=A1", "deviceName"},
            {"A1", std::nullopt, "A1", ""}},
        {"line breaks inside a string split lines", {"deviceId=A1\r\ndeviceName=Two"}, {"A1", std::nullopt, "Two", ""}},
        {"UTF-8 values", {"deviceId=A1", "deviceName=\xe6\xa1\xa5\xe6\xa2\x81"},
            {"A1", std::nullopt, QStringLiteral("桥梁"), ""}},
    };
    // Trimming works on whole lines: "deviceName = spaced" keeps a key ending in a space, so it is
    // not read as deviceName and the name falls back to A1.
    for (const TxtCase& c : cases) {
        EXPECT_EQ(readDeviceTxt(txtRecordText(c.strings)), c.expected) << c.what;
    }
}

TEST(DeviceTxt, LineWithoutEqualsGivesAnEmptyValue)
{
    const auto values = parseTxtLines(QStringLiteral("flag\nkey=a=b\n=x"));
    // The fallback "absent" proves the key exists; a missing key would return it instead of an
    // empty value.
    EXPECT_EQ(values.value(QStringLiteral("flag"), QStringLiteral("absent")), QString());
    EXPECT_EQ(values.value(QStringLiteral("key")), QStringLiteral("a=b"));
    // A null and an empty QString compare equal, so this finds the entry stored for "=x".
    EXPECT_EQ(values.value(QString()), QStringLiteral("x"));
}

} // namespace
