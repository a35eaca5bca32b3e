#pragma once

#include "core/json.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <QString>

#include <ostream>
#include <string>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace modeltest {

inline Json J(const char* text)
{
    return Json::parse(text);
}

// Compact text of both sides: key order, integers versus reals and nulls all count.
#define EXPECT_JSON_TEXT(actual, expectedText) EXPECT_EQ(dumpJson(actual), dumpJson(Json::parse(expectedText)))
#define EXPECT_SAME_JSON(actual, expected) EXPECT_EQ(dumpJson(actual), dumpJson(expected))

// Runs `read` and expects a JsonReadError at `path`.
template <typename Read> void expectReadError(Read&& read, const std::string& path, const std::string& reasonPart = {})
{
    try {
        read();
        ADD_FAILURE() << "the read succeeded; expected a failure at " << path;
    } catch (const JsonReadError& e) {
        EXPECT_EQ(e.path(), path) << e.what();
        if (!reasonPart.empty()) {
            EXPECT_NE(e.reason().find(reasonPart), std::string::npos) << e.what();
        }
    }
}

} // namespace modeltest
