// Free JSON values compare deeply, 2 against 2.0 included, at any depth.
#include "model/json_value.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

JsonValue parsed(const std::string& text)
{
    // The library's own parser: values deeper than any outside parse allows.
    return JsonValue(Json::parse(text));
}

TEST(JsonValueTest, EqualityIsDeepOrderedAndTellsIntegersFromReals)
{
    // Members compare in order, so the same keys and values written the other way round are
    // unequal. Integers and reals stay distinct too: [2] differs from [2.0], even though the
    // numbers are equal.
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {R"({"a":[1,{"b":2}]})", R"({"a":[1,{"b":2}]})", true},
        {R"({"a":1,"b":2})", R"({"b":2,"a":1})", false},
        {R"([2])", R"([2.0])", false},
        {R"([2.5])", R"([2.5])", true},
        {R"({"a":[1]})", R"({"a":[1,2]})", false},
        {R"({"a":null})", R"({"b":null})", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parsed(c.a) == parsed(c.b), c.same) << c.a << " vs " << c.b;
    }
}

TEST(JsonValueTest, ValuesNestedFarBeyondAnyParseLimitCompareWithoutRecursion)
{
    // With 100000 nested arrays, a comparison that used one call frame per level could exhaust the
    // stack.
    const std::string open(100000, '[');
    const std::string close(100000, ']');
    EXPECT_TRUE(parsed(open + "1" + close) == parsed(open + "1" + close));
    // The only difference, 1 against 1.0, sits in the innermost array, so the comparison has to go
    // all the way down to find it.
    EXPECT_FALSE(parsed(open + "1" + close) == parsed(open + "1.0" + close));
}

} // namespace
