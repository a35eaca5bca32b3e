/*
 * Checks how the app settings travel from stored text to the state in force and back. AppConfigCao
 * reads the JSON under the app-config key into an AppConfigPo, AppConfig::fromPo turns its indices
 * into values, and AppConfigBloc applies switches, writes the result and publishes changes. The
 * bloc tests run on BlocFixture, with a memory store and a connectivity watcher moved by hand; the
 * last test uses a file on disk. Malformed text fails in the read with JsonReadError, an index
 * outside its list later, in the conversion, with AppConfigError.
 */
#include "app/settings/app_config.h"
#include "app/settings/app_config_bloc.h"
#include "app/settings/app_config_cao.h"
#include "app/settings/preference_store.h"
#include "support/fake_connectivity_watcher.h"
#include "support/temp_app_dirs.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <QSignalSpy>

namespace {

AppConfigPo readPo(const QString& stored)
{
    MemoryPreferenceStore store;
    store.setString(QStringLiteral("app-config"), stored);
    return AppConfigCao(store).read();
}

AppConfig readConfig(const QString& stored)
{
    return AppConfig::fromPo(readPo(stored));
}

// A bloc over a memory store, as start-up leaves it: the loaded settings in force.
struct BlocFixture {
    // The order of the members matters: cao is built on store, and bloc is given a lambda that
    // uses cao and the address of watcher, so each must exist before its user and be destroyed
    // after it.
    MemoryPreferenceStore store;
    AppConfigCao cao {store};
    ManualConnectivityWatcher watcher;
    AppConfigBloc bloc {[this](const AppConfigPo& po) { return cao.write(po); }, &watcher};

    explicit BlocFixture(const QString& stored = {})
    {
        // Without an argument the key stays unset, so the read takes the path for nothing stored
        // and derives the language from the system locale.
        if (!stored.isEmpty()) {
            store.setString(QStringLiteral("app-config"), stored);
        }
        bloc.replaceState(AppConfig::fromPo(cao.read()));
        // Cleared last, so that writeCount counts only what a test itself triggers and not the
        // set-up.
        store.writeCount = 0;
    }
    QString stored() const { return store.getString(QStringLiteral("app-config")).value_or(QString()); }
};

} // namespace

TEST(AppConfigTest, emptyObjectGivesTheDefaults)
{
    const AppConfig c = readConfig(QStringLiteral("{}"));
    EXPECT_EQ(c.fontFamily, QStringLiteral("ComicNeue"));
    EXPECT_EQ(c.themeColor, ThemeColor::blue);
    EXPECT_EQ(c.themeMode, AppThemeMode::light);
    EXPECT_EQ(c.language, Language::zh_CN);
    EXPECT_FALSE(c.showBackGround);
    EXPECT_FALSE(c.showOverlayTool);
    EXPECT_FALSE(c.showPerformanceOverlay);
    // The two modes have three states: a missing key gives nullopt, printed as null below, which
    // is not the same as a stored false.
    EXPECT_FALSE(c.debugMode.has_value());
    EXPECT_FALSE(c.advancedMode.has_value());
    // The text leaves out the language, the theme mode and the overlay tool, so settings that
    // differ only in those print alike.
    EXPECT_EQ(c.toString(),
        QStringLiteral("AppState{fontFamily: ComicNeue, themeColor: ThemeColor.blue, "
                       "showBackGround: false, showPerformanceOverlay: false, debugMode: null, "
                       "advancedMode: null}"));
}

TEST(AppConfigTest, storedTextIsTheCompactObjectInKeyOrder)
{
    AppConfigPo po;
    po.themeModeIndex = 1;
    po.languageIndex = 2;
    po.debugMode = true;
    // Fields not set above show the values of an untouched object: font index 1, colour index 4
    // and the flags false. An unset mode is written as null, not dropped, and the read below must
    // take that null back as unset.
    EXPECT_EQ(po.toJsonText(),
        QByteArray("{\"showBackGround\":false,\"showOverlayTool\":false,"
                   "\"showPerformanceOverlay\":false,\"fontFamilyIndex\":1,"
                   "\"themeColorIndex\":4,\"themeModeIndex\":1,\"languageIndex\":2,"
                   "\"debugMode\":true,\"advancedMode\":null}"));
    EXPECT_EQ(AppConfigPo::fromPo(parseJson(po.toJsonText())), po);
}

TEST(AppConfigTest, unreadableStoredTextsFailTheRead)
{
    // The first three are not a JSON object; the others hold a value of the wrong JSON type.
    // Nothing is converted: 1.0 is no integer, and neither 1 nor "true" is a boolean.
    const char* bad[] = {
        "not json",
        "[1,2]",
        "\"text\"",
        "{\"fontFamilyIndex\":\"1\"}",
        "{\"languageIndex\":1.0}",
        "{\"showBackGround\":1}",
        "{\"debugMode\":\"true\"}",
        "{\"themeModeIndex\":true}",
    };
    for (const char* text : bad) {
        EXPECT_THROW(readPo(QString::fromUtf8(text)), JsonReadError) << text;
    }
}

TEST(AppConfigTest, indicesOutsideTheirListsFailTheConversion)
{
    // These are well-formed integers, so the read accepts them and it is the conversion that
    // throws.
    const char* bad[] = {"{\"fontFamilyIndex\":6}", "{\"fontFamilyIndex\":-1}", "{\"themeColorIndex\":8}",
        "{\"languageIndex\":4}", "{\"languageIndex\":-1}"};
    for (const char* text : bad) {
        EXPECT_THROW(readConfig(QString::fromUtf8(text)), AppConfigError) << text;
    }
    // The theme mode index is read and type-checked, never checked against its list.
    EXPECT_EQ(readConfig(QStringLiteral("{\"themeModeIndex\":7}")).themeMode, AppThemeMode::light);
    // 5, 7 and 3 are the last entries of their lists; for the font and the colour, 6 and 8 are
    // refused above, and for the language 4 is.
    EXPECT_EQ(
        readConfig(QStringLiteral("{\"fontFamilyIndex\":5,\"themeColorIndex\":7,\"languageIndex\":3}")).fontFamily,
        QStringLiteral("Neucha"));
}

TEST(AppConfigTest, nothingStoredTakesTheLanguageOfTheSystemLocale)
{
    // `expected` is the language the locale itself leads to. For nullopt no text is derived and
    // the default comes in: zh_TW and de_DE both end in zh_CN, but only zh_TW has a derived text.
    const struct {
        const char* locale;
        std::optional<Language> expected;
    } cases[] = {
        {"zh_TW", Language::zh_CN},
        {"zh_HK", Language::zh_HK},
        {"zh_CN", Language::zh_CN},
        {"en_GB", Language::en_US},
        {"en_US", Language::en_US},
        {"ru", Language::ru_RU},
        {"ru_UA", Language::ru_RU},
        {"de_DE", std::nullopt},
        {"C", std::nullopt},
    };
    for (const auto& c : cases) {
        MemoryPreferenceStore store;
        const QLocale locale(QString::fromLatin1(c.locale));
        // The locale is handed in as a function, so the result does not depend on the machine that
        // runs the test.
        AppConfigCao cao(store, [locale] { return locale; });
        const AppConfig config = AppConfig::fromPo(cao.read());
        EXPECT_EQ(config.language, c.expected.value_or(Language::zh_CN)) << c.locale;
        EXPECT_EQ(cao.storedOrDerivedText().has_value(), c.expected.has_value()) << c.locale;
        EXPECT_TRUE(store.keys().isEmpty()) << "the derived text is not stored";
    }
    // Deprecated or differently cased codes compare in their canonical form.
    EXPECT_EQ(languageForLocale(QStringLiteral("ZH"), QStringLiteral("hk")), Language::zh_HK);
    EXPECT_EQ(languageForLocale(QStringLiteral("en"), QString()), Language::en_US);
    EXPECT_EQ(languageForLocale(QStringLiteral("iw"), QStringLiteral("IL")), std::nullopt);
}

TEST(AppConfigBlocTest, switchesStoreTheWholeSettingsAndPublish)
{
    // Index 2 is dark, as the end of this test shows, but a loaded state opens in light; the first
    // write therefore replaces the stored 2 with 1.
    BlocFixture f(QStringLiteral("{\"themeModeIndex\":2,\"extra\":1,\"languageIndex\":2}"));
    EXPECT_EQ(f.bloc.state().themeMode, AppThemeMode::light);
    // Attached after the fixture has put the loaded state in place, so only the switches below are
    // counted.
    QSignalSpy published(&f.bloc, &AppConfigBloc::stateChanged);

    f.bloc.switchThemeColor(ThemeColor::green);
    EXPECT_EQ(published.count(), 1);
    // The mode in force (light) is stored, and the unknown key is gone.
    EXPECT_EQ(f.stored(),
        QStringLiteral("{\"showBackGround\":false,\"showOverlayTool\":false,"
                       "\"showPerformanceOverlay\":false,\"fontFamilyIndex\":1,"
                       "\"themeColorIndex\":3,\"themeModeIndex\":1,\"languageIndex\":2,"
                       "\"debugMode\":null,\"advancedMode\":null}"));

    // The same language again: nothing new is published, yet the settings are written.
    f.bloc.switchLanguage(Language::en_US);
    EXPECT_EQ(published.count(), 1);
    EXPECT_EQ(f.store.writeCount, 2);

    f.bloc.switchAdvancedMode(false);
    EXPECT_EQ(f.bloc.state().advancedMode, std::optional<bool>(false));
    // advancedMode is the last key of the text, so looking at the end is enough to see null
    // replaced by false.
    EXPECT_TRUE(f.stored().endsWith(QStringLiteral("\"advancedMode\":false}")));
    f.bloc.switchDebugMode(true);
    f.bloc.switchFontFamily(QStringLiteral("Neucha"));
    f.bloc.changeThemeMode(AppThemeMode::dark);
    const AppConfig reread = AppConfig::fromPo(f.cao.read());
    EXPECT_EQ(reread.advancedMode, std::optional<bool>(false)) << "a mode once set never returns to unset";
    EXPECT_EQ(reread.debugMode, std::optional<bool>(true));
    EXPECT_EQ(reread.fontFamily, QStringLiteral("Neucha"));
    EXPECT_EQ(reread.themeMode, AppThemeMode::light) << "every start opens in the light mode";
    // The dark mode does reach the store; it is the conversion on load that leaves it aside.
    EXPECT_EQ(f.cao.read().themeModeIndex, 2);
}

TEST(AppConfigBlocTest, failedWritesKeepTheStateForThisRun)
{
    BlocFixture f(QStringLiteral("{\"languageIndex\":2}"));
    // Set only after the fixture has stored and loaded its text, so it is the write of the switch
    // that fails.
    f.store.failWrites = true;
    f.bloc.switchLanguage(Language::ru_RU);
    EXPECT_EQ(f.bloc.state().language, Language::ru_RU);
    EXPECT_EQ(f.stored(), QStringLiteral("{\"languageIndex\":2}"));
}

TEST(AppConfigBlocTest, connectivityIsPublishedButNeverStored)
{
    BlocFixture f;
    QSignalSpy published(&f.bloc, &AppConfigBloc::stateChanged);
    // Of several kinds present at once a single one enters the state, here wifi.
    f.watcher.setKinds({ConnectionKind::wifi, ConnectionKind::ethernet});
    EXPECT_EQ(f.bloc.state().netConnect, ConnectionKind::wifi);
    f.watcher.setKinds({ConnectionKind::wifi, ConnectionKind::ethernet}); // equal notification: dropped
    f.watcher.setKinds({}); // empty: ignored
    EXPECT_EQ(f.bloc.state().netConnect, ConnectionKind::wifi);
    f.watcher.setKinds({ConnectionKind::none});
    EXPECT_EQ(f.bloc.state().netConnect, ConnectionKind::none);
    // Four notifications lead to two publications: wifi and none.
    EXPECT_EQ(published.count(), 2);
    EXPECT_EQ(f.store.writeCount, 0);

    // After close() the watcher's reports are no longer taken up, so the state stays at none
    // although mobile follows.
    f.bloc.close();
    f.watcher.setKinds({ConnectionKind::mobile});
    EXPECT_EQ(f.bloc.state().netConnect, ConnectionKind::none);
}

TEST(AppConfigBlocTest, watchersRunOnlyWhenTheirFieldChanges)
{
    BlocFixture f;
    QObject owner;
    int languageRuns = 0;
    f.bloc.watch(
        &owner, [](const AppConfig& c) { return c.language; }, [&](const AppConfig&) { ++languageRuns; });
    // watch() runs the callback once when it is registered, so the count starts at 1 before any
    // switch.
    EXPECT_EQ(languageRuns, 1);
    f.bloc.switchThemeColor(ThemeColor::red);
    EXPECT_EQ(languageRuns, 1);
    f.bloc.switchLanguage(Language::ru_RU);
    EXPECT_EQ(languageRuns, 2);
}

TEST(PreferenceStoreTest, fileStoreKeepsKeysAndTextsVerbatim)
{
    testsupport::TempAppDirs dirs;
    const QString path = dirs.appSupport() + QStringLiteral("/preferences.ini");
    // Commas, quotes, slashes, backslashes and percent signs have a meaning of their own in the
    // INI files of QSettings, so these keys and texts show whether everything comes back
    // unchanged.
    const QString json = QStringLiteral("{\"a\":\"x,y\",\"b\":[1,2],\"c\":\"@at\"}");
    {
        // This store is destroyed before the file is opened again, so the checks below read
        // through a fresh object and not the one that wrote.
        FilePreferenceStore store(path);
        EXPECT_TRUE(store.setString(QStringLiteral("app-config"), json));
        EXPECT_TRUE(store.setString(QStringLiteral("device_discovery.a/b\\c%d"), QStringLiteral("true")));
        EXPECT_TRUE(store.setString(QStringLiteral("tos"), QString(64, u'a')));
    }
    FilePreferenceStore reopened(path);
    EXPECT_EQ(reopened.getString(QStringLiteral("app-config")), json);
    EXPECT_EQ(reopened.getString(QStringLiteral("device_discovery.a/b\\c%d")), QStringLiteral("true"));
    EXPECT_FALSE(reopened.getString(QStringLiteral("pp")).has_value());
    QStringList keys = reopened.keys();
    // Sorted so that the comparison does not depend on the order in which keys() lists them.
    keys.sort();
    EXPECT_EQ(keys,
        (QStringList {
            QStringLiteral("app-config"), QStringLiteral("device_discovery.a/b\\c%d"), QStringLiteral("tos")}));
}
