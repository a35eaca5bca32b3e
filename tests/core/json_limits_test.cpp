// Outside JSON is refused beyond 256 levels of nesting, and the helpers that walk a
// value hold up against values deeper than any parse lets through.
#include "core/json.h"
#include "core/safe_parse.h"
#include "core/secret_mask.h"
#include "support/test_data.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

namespace {

QByteArray nested(int depth, const QByteArray& inner = QByteArray())
{
    return QByteArray(depth, '[') + inner + QByteArray(depth, ']');
}

TEST(JsonLimitsTest, ParsesRefuseNestingDeeperThan256Levels)
{
    EXPECT_NO_THROW(parseJson(nested(256)));
    for (int depth : {257, 100000}) {
        try {
            parseJson(nested(depth));
            FAIL() << depth << " levels were parsed";
        } catch (const JsonReadError& e) {
            EXPECT_EQ(e.reason(), "nested deeper than 256 levels");
        }
        EXPECT_TRUE(parseJsonOrDiscarded(nested(depth)).is_discarded());
        // The lenient reader keeps such text as text.
        EXPECT_TRUE(safeParse(QString::fromLatin1(nested(depth))).is_string());
    }
    // Brackets inside strings, escaped quotes among them, do not nest.
    const QByteArray text = "[\"" + QByteArray(300, '[') + "\\\"" + QByteArray(300, '{') + "\"]";
    EXPECT_EQ(parseJson(text)[0].get_ref<const std::string&>().size(), 601u);
    EXPECT_TRUE(parseJsonOrDiscarded(QByteArray("{\"a\":")).is_discarded());
}

TEST(JsonLimitsTest, AValueLimitStopsTheParseWithItsReason)
{
    const struct {
        const char* text;
        std::size_t maxValues;
        JsonParseError::Kind kind;
        const char* reason; // the start of it
    } cases[] = {
        // The list and its three objects: four values.
        {"[{},{},{}]", 4, JsonParseError::Kind::none, ""},
        {"[{},{},{}]", 3, JsonParseError::Kind::tooManyValues, "holds more than 3 values"},
        // Keys are no values; what they hold is.
        {R"({"a":1,"b":[true,null]})", 5, JsonParseError::Kind::none, ""},
        {R"({"a":1,"b":[true,null]})", 4, JsonParseError::Kind::tooManyValues, "holds more than 4 values"},
        {"7", 1, JsonParseError::Kind::none, ""},
        {"[1,2,", kAnyJsonValues, JsonParseError::Kind::syntax, "[json.exception.parse_error.101]"},
        {"[1e999]", kAnyJsonValues, JsonParseError::Kind::syntax, "[json.exception.out_of_range.406]"},
        {"", kAnyJsonValues, JsonParseError::Kind::syntax, "[json.exception.parse_error.101]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + std::to_string(c.maxValues));
        const std::string text(c.text);
        Json value;
        JsonParseError error;
        const bool parsed = parseJsonInto(text.data(), text.data() + text.size(), value, error, c.maxValues);
        EXPECT_EQ(parsed, c.kind == JsonParseError::Kind::none);
        EXPECT_EQ(error.kind, c.kind);
        EXPECT_TRUE(error.reason.starts_with(c.reason)) << error.reason;
        if (parsed) {
            EXPECT_EQ(value, Json::parse(text));
        } else {
            EXPECT_TRUE(value.is_discarded());
        }
    }
    // A megabyte of empty objects stops at the limit.
    const QByteArray flood = "[" + QByteArray("{},").repeated(350000) + "{}]";
    try {
        parseJson(flood.constData(), flood.constData() + flood.size(), 1000);
        FAIL() << "the flood was parsed";
    } catch (const JsonReadError& e) {
        EXPECT_EQ(e.reason(), "holds more than 1000 values");
    }
}

TEST(JsonLimitsTest, ObjectsKeepTheLibrarysOrderAndTheLastOfEqualKeys)
{
    // Around the size from which keys are found through an index, and far beyond it:
    // the first place of a key, the value of its last appearance.
    for (int keys : {1, 31, 32, 33, 200}) {
        SCOPED_TRACE(keys);
        std::string text = "{";
        for (int i = 0; i < keys; ++i) {
            text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
        }
        text += R"("k0":"again",")" + std::string(5000, 'x') + R"(":{"k0":1,"k0":[2]},"k)" + std::to_string(keys / 2)
            + R"(":"late"})";
        EXPECT_EQ(parseJson(text), Json::parse(text));
    }
    // A megabyte of distinct keys is read once each (a walk over the earlier keys for
    // each new one took minutes here).
    std::string text = "{";
    for (int i = 0; i < 100000; ++i) {
        text += "\"k" + std::to_string(i) + "\":0,";
    }
    text += R"("k5":"last"})";
    const Json value = parseJson(text);
    ASSERT_EQ(value.size(), 100000u);
    EXPECT_EQ(value.at("k5"), "last");
    EXPECT_EQ(std::next(value.begin(), 5).key(), "k5");
    EXPECT_EQ(value.back(), 0);
}

TEST(JsonLimitsTest, UnfinishedDocumentsAreTold)
{
    const struct {
        const char* text;
        bool unfinished;
    } cases[] = {
        {R"({"a":[1,2]})", false},
        {R"({"a":[1,2])", true},
        {R"({"a":"x)", true},
        {R"({"a":"x\"}"})", false},
        {R"({"a":"x\)", true},
        {"[1,2,", true},
        {"", false},
        {"12", false},
    };
    for (const auto& c : cases) {
        const std::string text(c.text);
        EXPECT_EQ(jsonEndsUnfinished(text.data(), text.data() + text.size()), c.unfinished) << c.text;
    }
}

TEST(JsonLimitsTest, ValuesAreCountedBeforeTheParse)
{
    const struct {
        const char* text;
        std::int64_t values; // every object, list, text, number, flag and null
    } cases[] = {
        {"{}", 1},
        {"[ ]", 1},
        {"[{},{},{}]", 4},
        {R"({"a":1,"b":[1,2],"c":{}})", 6},
        {R"( [ "x" , [ [ ] ] , null ] )", 5},
        {R"(["a,b", "[{", "\\", {"k":"}]"}])", 6},
        {"12", 1},
    };
    for (const auto& c : cases) {
        const std::string text(c.text);
        const char* begin = text.data();
        const char* end = begin + text.size();
        EXPECT_EQ(jsonValueCount(begin, end, 1000), c.values) << c.text;
        EXPECT_EQ(checkJsonText(begin, end, 256, c.values), JsonTextCheck::ok) << c.text;
        EXPECT_EQ(checkJsonText(begin, end, 256, c.values - 1), JsonTextCheck::tooManyValues) << c.text;
    }
    EXPECT_EQ(checkJsonText("[[]]", "[[]]" + 4, 1, 10), JsonTextCheck::tooDeep);

    // The count stops just past the limit; nothing of the text is built.
    const QByteArray flood = "[" + QByteArray("{},").repeated(999999) + "{}]";
    EXPECT_EQ(jsonValueCount(flood.constData(), flood.constData() + flood.size(), 10), 11);
    try {
        parseJsonWithin(flood.toStdString(), 1000000);
        FAIL() << "a million and one values were parsed";
    } catch (const JsonReadError& e) {
        EXPECT_EQ(e.reason(), "holds more than 1000000 values");
    }
    EXPECT_EQ(parseJsonWithin(flood.toStdString(), 1000001).size(), 1000000u);
}

TEST(JsonLimitsTest, TextsLongerThanTheLimitAreToldBeforeTheParse)
{
    const struct {
        const char* text;
        std::int64_t longest; // bytes between the quotes as written
    } cases[] = {
        {R"(["abc"])", 3},
        {R"({"key":"v"})", 3},
        {R"(["a\"bc", "d"])", 5}, // an escaped quote does not end the text
        {R"(["a\\", "bcd"])", 3}, // a quote after an escaped backslash does
        {R"(["", "xy"])", 2},
        {R"(["open)", 4},
    };
    for (const auto& c : cases) {
        const std::string text(c.text);
        const char* begin = text.data();
        const char* end = begin + text.size();
        EXPECT_EQ(checkJsonText(begin, end, 256, 100, c.longest), JsonTextCheck::ok) << c.text;
        EXPECT_EQ(checkJsonText(begin, end, 256, 100, c.longest - 1), JsonTextCheck::textTooLong) << c.text;
    }
}

TEST(JsonLimitsTest, MaskingAValueDeeperThanTheLimitMasksTheDepthsWhole)
{
    // Built by the library's own (iterative) parser: no outside parse lets this through.
    const QByteArray deep = nested(100000, R"({"password":"p"})");
    const Json value = Json::parse(deep.constData(), deep.constData() + deep.size());
    const Json masked = maskSecrets(value);
    const Json* at = &masked;
    int depth = 0;
    while (at->is_array()) {
        at = &(*at)[0];
        ++depth;
    }
    EXPECT_EQ(depth, 256);
    EXPECT_EQ(*at, "***");
}

TEST(JsonLimitsTest, EveryParseOfOutsideJsonGoesThroughTheLimitedParser)
{
    // The library's own entry points are used only by the limited parser itself and by
    // the engine's record reader, which counts the depth in its own handler.
    const QDir src(testsupport::testDataDir() + QStringLiteral("/../../src"));
    const QStringList allowed {QStringLiteral("core/json.cpp"), QStringLiteral("hub/record_page.cpp")};
    static const QRegularExpression direct(
        QStringLiteral(R"(\b(?:Json|json|ordered_json|JsonValue)::(?:sax_)?parse\s*\()"));
    int files = 0;
    QDirIterator it(src.absolutePath(), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        ++files;
        const QString relative = src.relativeFilePath(path);
        if (!allowed.contains(relative)) {
            EXPECT_FALSE(QString::fromUtf8(file.readAll()).contains(direct)) << relative.toStdString();
        }
    }
    EXPECT_GT(files, 100);
}

} // namespace
