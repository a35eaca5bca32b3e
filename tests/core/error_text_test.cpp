/*
 * Checks the text made from a caught failure, given as an exception or as an exception_ptr, with
 * secrets masked both as key=value and as JSON fields.
 */
#include "core/error_text.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TEST(ErrorTextTest, TheMessageIsShownWithItsSecretsMasked)
{
    const std::runtime_error error(R"(login failed: password=hunter2 body {"user":"bob","token":"abc.def"})");
    const QString expected = QStringLiteral(R"(login failed: password=*** body {"user":"bob","token":"***"})");
    EXPECT_EQ(exceptionText(error), expected);
    EXPECT_EQ(exceptionText(std::make_exception_ptr(error)), expected);
    EXPECT_FALSE(exceptionText(std::make_exception_ptr(error)).contains(QStringLiteral("hunter2")));
}

TEST(ErrorTextTest, NoFailureAndForeignFailures)
{
    // A null pointer means no failure and gives an empty text; a thrown int has no message to
    // show.
    EXPECT_EQ(exceptionText(std::exception_ptr()), QString());
    EXPECT_EQ(exceptionText(std::make_exception_ptr(42)), QStringLiteral("unknown error"));
    EXPECT_EQ(exceptionText(std::make_exception_ptr(std::logic_error("plain"))), QStringLiteral("plain"));
}

} // namespace
