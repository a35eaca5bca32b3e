// Renders every page of the shell in every language. With WY_SCREENSHOT_DIR set, the
// pictures are written there to be looked at.
#include "app/pages/settings_pages.h"
#include "app/update/update_dialog_model.h"
#include "app/update/windows_update_dialog.h"
#include "kit/kit_bottom_sheet.h"
#include "shell_harness.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

namespace {

QString outputDir()
{
    return qEnvironmentVariable("WY_SCREENSHOT_DIR");
}

// Lets the event loop run so pending layout and painting can happen, then grabs the window. An
// ASSERT returns only from this helper: a bad picture fails the test, yet the caller goes on to
// the next one.
void shoot(ShellHarness& h, const QString& name)
{
    testsupport::spinEventLoop(std::chrono::milliseconds(30));
    const QImage image = h.window->grab().toImage();
    ASSERT_FALSE(image.isNull());
    // The size the harness gives its window. An image counts device pixels, so this holds at a
    // scale factor of 1.
    ASSERT_EQ(image.size(), QSize(920, 680));
    if (!outputDir().isEmpty()) {
        QDir().mkpath(outputDir());
        image.save(outputDir() + u'/' + name + QStringLiteral(".png"));
    }
}

} // namespace

TEST(ScreenshotTest, everyPageInEveryLanguage)
{
    const char* routes[] = {"/user_agreement", "/splash", "/start_error", "/nowhere", "/wy_home", "/settings",
        "/settings/dark_mode", "/settings/theme_color", "/settings/font_setting", "/settings/version", "/about_app",
        "/about_me", "/widget"};
    for (Language language : kAllLanguages) {
        // A new window for each language, so nothing opened or signed in during one round shows in
        // the next.
        ShellHarness h;
        h.bloc.switchLanguage(language);
        const QString tag = languageLocaleTag(language);
        for (const char* route : routes) {
            h.router.go(QString::fromLatin1(route), QStringLiteral("preference store unavailable"));
            // Drops the leading slash and turns the others into hyphens, so no name points into a
            // subdirectory: /settings/dark_mode becomes settings-dark_mode.
            QString name = QString::fromLatin1(route).mid(1).replace(u'/', u'-');
            shoot(h, tag + u'_' + name);
        }
        // Without a sign-in the guard would send /project_list to /account.
        h.login.setAuthenticated(true, QStringLiteral("operator"));
        h.router.go(QStringLiteral("/project_list"));
        shoot(h, tag + QStringLiteral("_project_list-signed-in"));

        h.router.go(QStringLiteral("/settings"));
        testsupport::spinEventLoop();
        h.page<SettingPage>()->languageTile()->openSheet();
        shoot(h, tag + QStringLiteral("_settings-language-sheet"));
        // Dismissed before the next route is shot, or it could still cover the window.
        h.window->findChild<KitBottomSheet*>()->dismiss();

        h.router.go(QStringLiteral("/wy_home"));
        VersionInfo info;
        info.latestVersionCode = 9;
        info.latestVersionName = QStringLiteral("1.2.0");
        info.latestUrl = QStringLiteral("https://127.0.0.1:9/installer.exe");
        info.releaseNotes = QStringLiteral("- Faster sync\n- Russian texts reviewed");
        // Opened over the page area with empty dependencies, as just its look matters here.
        auto* dialog = WindowsUpdateDialog::open(h.view->pageArea(), info, UpdateDialogModel::Deps {});
        shoot(h, tag + QStringLiteral("_update-dialog"));
        dialog->close();
    }
}

TEST(ScreenshotTest, pagesInTheDarkTheme)
{
    const char* routes[] = {"/wy_home", "/settings", "/settings/dark_mode", "/settings/theme_color",
        "/settings/font_setting", "/settings/version", "/about_app", "/about_me", "/widget"};
    ShellHarness h;
    h.bloc.changeThemeMode(AppThemeMode::dark);
    for (const char* route : routes) {
        h.router.go(QString::fromLatin1(route));
        shoot(h, QStringLiteral("dark_") + QString::fromLatin1(route).mid(1).replace(u'/', u'-'));
    }
    h.router.go(QStringLiteral("/wy_home"));
    VersionInfo info;
    info.latestVersionCode = 9;
    info.latestVersionName = QStringLiteral("1.2.0");
    info.latestUrl = QStringLiteral("https://127.0.0.1:9/installer.exe");
    info.releaseNotes = QStringLiteral("- Faster sync");
    auto* dialog = WindowsUpdateDialog::open(h.view->pageArea(), info, UpdateDialogModel::Deps {});
    shoot(h, QStringLiteral("dark_update-dialog"));
    dialog->close();
    // The harness resets the language when it goes, but not the theme, so the light mode is put
    // back here.
    h.bloc.changeThemeMode(AppThemeMode::light);
}
