// The record source that the simulated device serves: the same records for the same
// seed, paging by cursor through a time range, and refusals of malformed requests.
#include "record_source.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

RecordSource source(std::uint64_t seed)
{
    // The clock starts at 1000000 and steps by 1000, so record i has the time 1000000 + i * 1000.
    // The 25 records of T1 thus run from 1000000 to 1024000.
    RecordSource s(RecordSource::Options {seed, 1000000, 1000});
    s.setRecordCount("T1", 25);
    return s;
}

Json call(const RecordSource& s, const std::string& params)
{
    // The parameters are spliced in as raw text, so a test can also send values of the wrong
    // shape, such as an array.
    return Json::parse(s.handleRequest(Json::parse(R"({"method":"getDisplacementRecords","params":)" + params + "}")));
}

} // namespace

TEST(RecordSource, TheSameSeedGivesTheSameRecords)
{
    EXPECT_EQ(call(source(1), R"({"targetId":"T1"})"), call(source(1), R"({"targetId":"T1"})"));
    EXPECT_NE(source(1).record("T1", 3), source(2).record("T1", 3));
    // The target's id takes part in the values, so two targets under one seed do not move alike.
    EXPECT_NE(source(1).record("T1", 3).x, source(1).record("T2", 3).x);
    EXPECT_EQ(source(1).record("T1", 3).ts, 1003000);
}

TEST(RecordSource, PagesWalkTheTimeRangeByCursor)
{
    const RecordSource s = source(1);
    std::vector<std::int64_t> seen;
    // A null cursor asks for the first page, and a null nextCursor ends the walk.
    Json cursor = nullptr;
    int pages = 0;
    do {
        // The range starts between records 2 and 3 and ends exactly on record 20, so 3 to 20
        // match: 18 records, in pages of 4, 4, 4, 4 and 2.
        Json params = Json::parse(R"({"targetId":"T1","startTime":1002500,"endTime":1020000,"limit":4})");
        params["cursor"] = cursor;
        const Json reply = call(s, params.dump());
        ASSERT_EQ(reply["code"], "200");
        EXPECT_EQ(reply["data"]["total"], 18);
        for (const Json& r : reply["data"]["records"]) {
            ASSERT_EQ(r.size(), 8u);
            seen.push_back(r[0].get<std::int64_t>());
        }
        cursor = reply["data"]["nextCursor"];
        // The bound of 10 ends the loop if the cursor does not come back null.
        ++pages;
    } while (!cursor.is_null() && pages < 10);
    EXPECT_EQ(pages, 5);
    ASSERT_EQ(seen.size(), 18u);
    EXPECT_EQ(seen.front(), 1003000);
    EXPECT_EQ(seen.back(), 1020000);

    const Json count = call(s, R"({"targetId":"T1","limit":0})");
    EXPECT_EQ(count["data"]["total"], 25);
    EXPECT_TRUE(count["data"]["records"].empty());
    EXPECT_EQ(call(s, R"({"targetId":"nobody"})")["data"]["total"], 0);
    // The extreme 64-bit times must not overflow when they are turned into record positions.
    EXPECT_EQ(
        call(s, R"({"targetId":"T1","startTime":-9223372036854775808,"endTime":9223372036854775807})")["data"]["total"],
        25);
    // A range that ends before it starts is empty, not an error.
    EXPECT_EQ(call(s, R"({"targetId":"T1","startTime":5000000,"endTime":0})")["data"]["total"], 0);
}

TEST(RecordSource, MalformedRequestsAreRefused)
{
    const RecordSource s = source(1);
    // In order: no target, a target that is not a string, a limit too large, a negative limit, an
    // unreadable cursor, a fractional time, and parameters that are not an object.
    for (const char* params :
        {R"({})", R"({"targetId":1})", R"({"targetId":"T1","limit":10001})", R"({"targetId":"T1","limit":-1})",
            R"({"targetId":"T1","cursor":"x"})", R"({"targetId":"T1","startTime":1.5})", R"([])"}) {
        const Json reply = call(s, params);
        EXPECT_EQ(reply["code"], "400") << params;
        EXPECT_TRUE(reply["data"].is_null());
    }
}
