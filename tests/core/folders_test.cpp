/*
 * Checks where the app keeps its files and which names may become part of a path. The folder tests
 * redirect the app's folders to temporary ones before asking for a path, so nothing is created in
 * the user's own. Ids from outside are refused by isSafePathComponent, which the path functions
 * enforce by throwing. Free names are repaired by sanitizePathComponent instead, and its results
 * must pass that same check.
 */
#include "core/folders.h"
#include "core/path_component.h"

#include "support/temp_app_dirs.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

namespace {

TEST(FoldersTest, DatabaseFolderIsCreatedAndDeviceFoldersAreNot)
{
    testsupport::TempAppDirs dirs;
    const QString databases = getGlobalDatabasesPath();
    // The path may come with the platform's separators, so it is brought to forward slashes before
    // the comparison.
    EXPECT_EQ(QDir::fromNativeSeparators(databases), dirs.appSupport() + QStringLiteral("/databases"));
    EXPECT_TRUE(QFileInfo(databases).isDir());

    const QString device = getDatabasePath(QStringLiteral("WY0001"));
    EXPECT_EQ(QDir::fromNativeSeparators(device), dirs.appSupport() + QStringLiteral("/databases/WY0001"));
    // Asking for a device's path must leave no trace on disk: only the shared databases folder is
    // created by the call that returns it.
    EXPECT_FALSE(QFileInfo::exists(device));

    EXPECT_EQ(getImagePath(QStringLiteral("WY0001")), dirs.documents() + QStringLiteral("/cameraImage/WY0001"));
    EXPECT_EQ(
        getCameraImagePath(QStringLiteral("WY0001"), 2), dirs.documents() + QStringLiteral("/cameraImage/WY0001/2"));
    EXPECT_FALSE(QFileInfo::exists(getImagePath(QStringLiteral("WY0001"))));
    EXPECT_EQ(getSaveDirectory(), dirs.documents());
}

TEST(FoldersTest, DatabaseFolderIsCreatedWithItsParents)
{
    testsupport::TempAppDirs dirs;
    const QString nested = dirs.root() + QStringLiteral("/a/b/c");
    // None of a, b and c exists yet, so creating the last folder alone would fail.
    AppFolders::setOverrides(dirs.documents(), nested);
    EXPECT_TRUE(QFileInfo(getGlobalDatabasesPath()).isDir());
}

TEST(FoldersTest, OutsideIdsMustBeSafePathComponents)
{
    // The length limit is inclusive: 128 characters pass and 129 do not. The text made from
    // QChar(0) is one NUL character, a different case from the empty text. Reserved device names
    // match the whole part before the first dot, so Nul.tar.gz is refused while icon.txt and
    // CONSOLE pass.
    const struct {
        QString id;
        bool safe;
    } cases[] = {
        {QStringLiteral("WY-2024_0001"), true},
        {QStringLiteral("设备一"), true},
        {QString(128, QLatin1Char('a')), true},
        {QString(129, QLatin1Char('a')), false},
        {QString(), false},
        {QStringLiteral("."), false},
        {QStringLiteral(".."), false},
        {QStringLiteral("../etc"), false},
        {QStringLiteral("a\\b"), false},
        {QStringLiteral("C:"), false},
        {QStringLiteral("a\nb"), false},
        {QString(QChar(0)), false},
        {QStringLiteral("a\u0085b"), false},
        // What a Windows file name cannot hold, and text reordered by bidirectional controls.
        {QStringLiteral("a*b"), false},
        {QStringLiteral("a?b"), false},
        {QStringLiteral("a\"b"), false},
        {QStringLiteral("a<b>"), false},
        {QStringLiteral("a|b"), false},
        {QStringLiteral("evil\u202Efdp.exe"), false},
        {QStringLiteral("a\u2066b\u2069"), false},
        {QStringLiteral("a\u200Fb"), false},
        {QStringLiteral("a\u200Db"), true}, // a joiner reorders nothing
        // Names Windows reserves for devices, with or without an extension, in any case.
        {QStringLiteral("CON"), false},
        {QStringLiteral("con.txt"), false},
        {QStringLiteral("Nul.tar.gz"), false},
        {QStringLiteral("aux"), false},
        {QStringLiteral("PRN"), false},
        {QStringLiteral("COM1"), false},
        {QStringLiteral("lpt9.csv"), false},
        {QStringLiteral("COM0"), true},
        {QStringLiteral("COM10"), true},
        {QStringLiteral("CONSOLE"), true},
        {QStringLiteral("icon.txt"), true},
        // A dot or a space at the end is dropped by Windows: another file than asked for.
        {QStringLiteral("report."), false},
        {QStringLiteral("report "), false},
        {QStringLiteral(".hidden"), true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isSafePathComponent(c.id), c.safe) << c.id.toStdString();
    }

    testsupport::TempAppDirs dirs;
    // The check has to sit in the path functions themselves, so that a caller who forgets it gets
    // an exception and not a path outside the folder.
    EXPECT_THROW(getDatabasePath(QStringLiteral("..")), UnsafePathComponentError);
    EXPECT_THROW(getImagePath(QStringLiteral("a/b")), UnsafePathComponentError);
}

TEST(PathComponentTest, SanitisedNamesPassTheCheck)
{
    // This name has 204 characters. The cut is taken from the stem so that the extension survives:
    // 124 letters and the four of .pdf make the allowed 128.
    const QString longName = QString(200, QLatin1Char('a')) + QStringLiteral(".pdf");
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {QStringLiteral("report.pdf"), QStringLiteral("report.pdf")},
        {QStringLiteral(" ../../etc/passwd "), QStringLiteral(".._.._etc_passwd")},
        {QStringLiteral("C:\\boot.ini"), QStringLiteral("C__boot.ini")},
        {QStringLiteral("a\nb\u0085c"), QStringLiteral("a_b_c")},
        {QStringLiteral(".."), QStringLiteral("__")},
        {QStringLiteral("   "), QStringLiteral("data")},
        {longName, QString(124, QLatin1Char('a')) + QStringLiteral(".pdf")},
        {QStringLiteral("con.txt"), QStringLiteral("_con.txt")},
        {QStringLiteral("LPT1"), QStringLiteral("_LPT1")},
        {QStringLiteral("name..."), QStringLiteral("name.._")},
        {QStringLiteral("a/b ."), QStringLiteral("a_b _")},
        {QStringLiteral("a*b?c\"d<e>f|g.txt"), QStringLiteral("a_b_c_d_e_f_g.txt")},
        {QStringLiteral("evil\u202Efdp.exe"), QStringLiteral("evil_fdp.exe")},
    };
    // Spaces around the name are trimmed first, and a name left empty becomes data. Each forbidden
    // character becomes one underscore, so C:\boot.ini gives C__boot.ini. Of trailing dots only
    // the last is replaced, as in name.._, which is enough since the name then no longer ends in a
    // dot. A reserved name gets an underscore in front.
    for (const auto& c : cases) {
        const QString safe = sanitizePathComponent(c.in);
        EXPECT_EQ(safe, c.out) << c.in.toStdString();
        // Ties the two functions together: a rule added to the check but not to the repair fails
        // here once a case covers it.
        EXPECT_TRUE(isSafePathComponent(safe)) << safe.toStdString();
    }
}

} // namespace
