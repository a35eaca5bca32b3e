// Reading the device's address and record pages, and writing local times.
#include "hub/http_client.h"
#include "hub/local_time.h"
#include "hub/record_page.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <ctime>

TEST(HttpAddress, BaseAddressesAreTakenApart)
{
    struct Case {
        const char* url;
        const char* host;
        int port;
        const char* prefix;
    };
    // The scheme may be in capitals, a missing port becomes 80, an IPv6 host loses its brackets,
    // and a slash at the end is dropped, so that a path can be appended to the prefix.
    const Case good[] = {
        {"http://127.0.0.1:9999", "127.0.0.1", 9999, ""},
        {"HTTP://localhost", "localhost", 80, ""},
        {"http://[::1]:8080/", "::1", 8080, ""},
        {"http://127.0.0.1:1/device/", "127.0.0.1", 1, "/device"},
    };
    for (const Case& c : good) {
        const hub::HttpAddress a = hub::HttpAddress::parse(c.url);
        EXPECT_EQ(a.host, c.host) << c.url;
        EXPECT_EQ(a.port, c.port) << c.url;
        EXPECT_EQ(a.pathPrefix, c.prefix) << c.url;
    }
    // Each breaks one rule: the scheme, an empty host, a port outside 1 to 65535 or with other
    // characters, user information, an unclosed bracket, a space, or a query.
    for (const char* bad : {"https://127.0.0.1", "127.0.0.1:9999", "http://:80", "http://h:0", "http://h:65536",
             "http://h:9x", "http://user@h", "http://[::1", "http://h/a b", "http://h/?q"}) {
        EXPECT_THROW(hub::HttpAddress::parse(bad), hub::HttpError) << bad;
    }
}

TEST(RecordPage, RequestsCarryOnlyTheGivenBounds)
{
    const auto body = nlohmann::json::parse(hub::recordRequestBody("T\"1", 5, std::nullopt, std::string("c"), 0));
    EXPECT_EQ(body["method"], "getDisplacementRecords");
    // Comparing the whole object also shows that the missing end bound leaves no key behind, while
    // a limit of 0 is still sent. The quote in the target ID must survive escaping.
    EXPECT_EQ(body["params"], nlohmann::json::parse(R"({"targetId":"T\"1","startTime":5,"cursor":"c","limit":0})"));
}

TEST(RecordPage, PagesAreReadWhateverElseTheyCarry)
{
    const hub::RecordPage page = hub::parseRecordPage(
        R"({"extra":[1,{"a":[]}],"code":200,"msg":null,"data":{"targetId":"T1","more":{"x":[1,2]},"total":7,)"
        R"("records":[[1,2,3,4,5,6,true,false]],"nextCursor":null}})");
    EXPECT_EQ(page.total, 7);
    EXPECT_FALSE(page.nextCursor.has_value());
    ASSERT_EQ(page.records.size(), 1u);
    // The first number of a record is its time, so values[0] to values[4] are 2 to 6. The two
    // flags come after them.
    EXPECT_EQ(page.records[0].values[4], 6.0);
    EXPECT_TRUE(page.records[0].filtered);
}

TEST(RecordPage, TimesOutsideTheIntegerRangeAreRefused)
{
    // The time is 2^64 - 1, which fits an unsigned 64-bit integer but not a signed one. It has to
    // be refused rather than wrap round to -1.
    EXPECT_THROW(
        hub::parseRecordPage(R"({"code":"200","data":{"total":1,"records":[[18446744073709551615,0,0,0,0,0,0,0]]}})"),
        hub::RecordPageError);
}

TEST(LocalTime, TimesCarryTheOffsetInForceAtThatInstant)
{
    // A fixed rule in place of the machine's zone: one hour ahead of UTC, and two from the last
    // Sunday in March to the last Sunday in October. The converter is created after tzset(), so it
    // works with this zone.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
    hub::LocalTimeConverter converter;
    const struct {
        std::int64_t ts;
        const char* text;
    } cases[] = {
        {1711846799000, "2024-03-31 01:59:59.000+01:00"}, // the last second before summer time
        {1711846800000, "2024-03-31 03:00:00.000+02:00"},
        {1711846800123, "2024-03-31 03:00:00.123+02:00"},
        {1729990800000, "2024-10-27 02:00:00.000+01:00"}, // back to winter time
        {-1, "1970-01-01 00:59:59.999+01:00"},
        {253402300800000, "10000-01-01 01:00:00.000+01:00"},
    };
    // At the change in March the clock goes from 01:59:59 straight to 03:00:00. For -1 the
    // milliseconds must round down, giving .999 of the second before the epoch, and the year 10000
    // needs a fifth digit.
    for (const auto& c : cases) {
        char text[hub::LocalTimeConverter::kTextCapacity];
        // What format returns marks where the text ends, so the check does not depend on a
        // terminating zero.
        EXPECT_EQ(std::string(text, converter.format(c.ts, text)), c.text) << c.ts;
    }
    // Excel's day number for 1970-01-01 is 25569, and 43200000 ms is half a day more.
    EXPECT_DOUBLE_EQ(hub::LocalTimeConverter::excelSerial(86400000 / 2), 25569.5);
    char offset[8];
    // -12600 seconds: the sign belongs to the whole offset, so the minutes must come out as 30 and
    // not negative.
    EXPECT_EQ(std::string(offset, hub::LocalTimeConverter::formatOffset(-(3 * 3600 + 30 * 60), offset)), "-03:30");
}
