// The target picker: its search rule, the panel's taps and empty note, and what Confirm
// and Cancel pass.
#include "app/l10n/app_localizer.h"
#include "kit/kit_button.h"
#include "kit/popup_wrap.h"
#include "support/coro_test.h"
#include "ui/targets/logic/target_search.h"
#include "ui/targets/target_picker.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>

#include <vector>

namespace {

// The name defaults to empty, so a target given only an id can be found through that id alone.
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
    // "A1" named "Pier" is searched as "PierA1". That is why "ra1" finds it: the match runs over
    // the seam, where neither field alone would match.
    const QList<Target> targets {named("T_01"), named("A1", "Pier"), named("B2")};
    struct Case {
        const char* text;
        QStringList shown;
    };
    // The result keeps the list's order, and an empty text filters nothing out.
    for (const Case& c : std::vector<Case> {{"t_0", {"T_01"}}, {"pier", {"A1"}}, {"a1", {"A1"}}, {"ra1", {"A1"}},
             {"", {"T_01", "A1", "B2"}}, {"zz", {}}, {"1", {"T_01", "A1"}}}) {
        EXPECT_EQ(ids(searchTargets(targets, QString::fromUtf8(c.text))), c.shown) << c.text;
    }
}

TEST(TargetSearchTest, ConfirmPassesTheTappedThenTheGivenId)
{
    EXPECT_EQ(pickedTargetId(QStringLiteral("B2"), QStringLiteral("A1")), "B2");
    // The given id comes back although no list is consulted, so an id that no target has still
    // gets through.
    EXPECT_EQ(pickedTargetId(std::nullopt, QStringLiteral("gone")), "gone");
    EXPECT_EQ(pickedTargetId(std::nullopt, std::nullopt), "");
}

TEST(TargetPickerTest, SearchTapsAndTheEmptyNote)
{
    AppLocalizer::instance().setLanguage(Language::en_US);
    TargetPicker picker({named("T_01"), named("A1", "Pier"), named("B2")}, QStringLiteral("GONE"));
    EXPECT_EQ(picker.shownIds(), (QStringList {"T_01", "A1", "B2"}));
    EXPECT_EQ(picker.searchField()->placeholderText(), "Search Target");
    for (int row = 0; row < picker.list()->count(); ++row)
        EXPECT_EQ(picker.list()->item(row)->checkState(), Qt::Unchecked) << "an id not listed marks no row";
    EXPECT_EQ(picker.chosenId(), "GONE");

    picker.searchField()->setText(QStringLiteral("ra1"));
    EXPECT_EQ(picker.shownIds(), (QStringList {"A1"}));
    // Row 0 is now A1, because rows are counted in the filtered list. Emitting the signal directly
    // needs no laid-out row or mouse event.
    emit picker.list()->itemClicked(picker.list()->item(0));
    EXPECT_EQ(picker.chosenId(), "A1");
    EXPECT_EQ(picker.list()->item(0)->checkState(), Qt::Checked);

    picker.searchField()->setText(QStringLiteral("zz"));
    EXPECT_TRUE(picker.showsEmptyNote());
    EXPECT_EQ(picker.chosenId(), "A1") << "a hidden choice is still passed";
    picker.searchField()->clear();
    EXPECT_EQ(picker.shownIds(), (QStringList {"T_01", "A1", "B2"}));
    EXPECT_FALSE(picker.showsEmptyNote());

    TargetPicker empty({}, std::nullopt);
    EXPECT_TRUE(empty.showsEmptyNote());
    EXPECT_EQ(empty.chosenId(), "");
    // The localizer is one shared instance, so English would otherwise carry over into the tests
    // that follow.
    AppLocalizer::instance().setLanguage(Language::zh_CN);
}

TEST(TargetPickerTest, ConfirmPassesTheChoiceAndCancelPassesNothing)
{
    QWidget window;
    window.resize(800, 600);
    window.show();
    for (const bool confirm : {true, false}) {
        // Left unset, it tells a callback that never ran from one that passed an empty id.
        std::optional<QString> picked;
        TargetPicker::pick(
            &window, {named("T_01"), named("B2")}, QStringLiteral("B2"), [&](const QString& id) { picked = id; });
        // The QPointer turns null if the popup is deleted, so the last check can accept either a
        // deleted or a hidden popup.
        QPointer<PopupWrap> popup = window.findChild<PopupWrap*>(QStringLiteral("targetPicker"));
        ASSERT_NE(popup, nullptr);
        // Without its name, a popup still waiting for deletion cannot be found in place of the one
        // the next pass opens.
        popup->setObjectName(QString());
        (confirm ? popup->confirmButton() : popup->cancelButton())->click();
        testsupport::spinEventLoop(std::chrono::milliseconds(20));
        EXPECT_EQ(picked, confirm ? std::optional<QString>("B2") : std::nullopt);
        EXPECT_TRUE(!popup || !popup->isVisible()) << "closed";
    }
}

} // namespace
