// The target picker's search and its "Confirm" choice.
#include "ui/targets/target_search.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

Target named(const QString& id, const QString& name = {})
{
    Target t;
    t.targetId = id;
    t.name = name;
    return t;
}

QStringList ids(const QList<Target>& targets)
{
    QStringList out;
    for (const Target& t : targets)
        out << t.targetId;
    return out;
}

TEST(TargetSearchTest, SearchRunsOverNameAndIdJoinedIgnoringCase)
{
    // Only A1 has a name, so its joined text is "PierA1". "ra1" matches over the seam, and "1"
    // matches both T_01 and A1, kept in list order.
    const QList<Target> targets {named("T_01"), named("A1", "Pier"), named("B2")};
    struct Case {
        const char* text;
        QStringList shown;
    };
    for (const Case& c : std::vector<Case> {{"t_0", {"T_01"}}, {"pier", {"A1"}}, {"a1", {"A1"}}, {"ra1", {"A1"}},
             {"", {"T_01", "A1", "B2"}}, {"zz", {}}, {"1", {"T_01", "A1"}}}) {
        EXPECT_EQ(ids(searchTargets(targets, QString::fromUtf8(c.text))), c.shown) << c.text;
    }
}

// A tapped id wins over the given one. The given id is returned unchecked, as "gone" shows, and
// with neither the result is an empty string, not an absent value.
TEST(TargetSearchTest, ConfirmPassesTheTappedThenTheGivenId)
{
    EXPECT_EQ(pickedTargetId(QStringLiteral("B2"), QStringLiteral("A1")), "B2");
    EXPECT_EQ(pickedTargetId(std::nullopt, QStringLiteral("gone")), "gone");
    EXPECT_EQ(pickedTargetId(std::nullopt, std::nullopt), "");
}

} // namespace
