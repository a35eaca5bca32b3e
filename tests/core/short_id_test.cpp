/*
 * Checks the form of short ids: a type prefix, the time in base 36 and a random part of four
 * base-36 digits. Fixed inputs give exact ids; generated ones are tested by pattern and by how
 * rarely they repeat.
 */
#include "core/short_id.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace {

TEST(ShortIdTest, FormOfTheId)
{
    EXPECT_EQ(makeShortId(ShortIdType::project, 0, 0), QStringLiteral("mp-00000"));
    // The time is not padded but the random part is: 35 and 35 give "z" and "000z".
    EXPECT_EQ(makeShortId(ShortIdType::point, 35, 35), QStringLiteral("pt-z000z"));
    EXPECT_EQ(makeShortId(ShortIdType::id, 1700000000000, 1679615), QStringLiteral("id-loyw3v28zzzz"));
    EXPECT_EQ(toBase36(36), QStringLiteral("10"));
}

TEST(ShortIdTest, GeneratedIdsHaveTheirPrefixTimeAndRandomParts)
{
    const QRegularExpression form(QStringLiteral("^(mp|pt|id)-[0-9a-z]{8,}[0-9a-z]{4}$"));
    const QString a = generateShortId(ShortIdType::point);
    const QString b = generateShortId(ShortIdType::point);
    EXPECT_TRUE(a.startsWith(QStringLiteral("pt-")));
    EXPECT_TRUE(form.match(a).hasMatch()) << a.toStdString();
    EXPECT_TRUE(generateShortId(ShortIdType::project).startsWith(QStringLiteral("mp-")));
    EXPECT_TRUE(generateShortId(ShortIdType::id).startsWith(QStringLiteral("id-")));
    // the same length of time part for ids made moments apart
    EXPECT_EQ(a.size(), b.size());
}

TEST(ShortIdTest, IdsOfOneMomentDifferInTheRandomPart)
{
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        seen.insert(generateShortId(ShortIdType::id));
    }
    // Four digits allow 36^4 = 1679616 values, so a repeat among 200 is unlikely but possible. Up
    // to four are tolerated.
    EXPECT_GT(seen.size(), 195);
}

} // namespace
