// The desktop frame, the language menu and the settings and about pages, driven as a
// user would.
#include "app/l10n/app_l10n.h"
#include "app/pages/about_pages.h"
#include "app/pages/settings_pages.h"
#include "app/pages/start_pages.h"
#include "app/shell/desk_navigation_rail.h"
#include "app/shell/locale_change_menu.h"
#include "app/shell/menu_cell.h"
#include "app/shell/title_bar.h"
#include "app/theme/app_fonts.h"
#include "kit/feedback_widget.h"
#include "kit/kit_app_bar.h"
#include "kit/kit_bottom_sheet.h"
#include "kit/kit_button.h"
#include "kit/kit_cell.h"
#include "kit/kit_colors.h"
#include "kit/kit_divider.h"
#include "kit/kit_switch.h"
#include "kit/popup_wrap.h"
#include "shell_harness.h"
#include "support/fake_connectivity_watcher.h"
#include "support/kit_probe.h"

#include <QApplication>
#include <QCoroTimer>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QScrollArea>
#include <QShortcut>
#include <QSignalSpy>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace {

// Reads the full labels in the rail's order, not the text as drawn. The frame is used unchecked,
// so a route inside the shell has to be showing.
QStringList cellLabels(const ShellHarness& h)
{
    QStringList out;
    for (MenuCell* cell : h.frame()->rail()->cells()) {
        out.append(cell->label());
    }
    return out;
}

// Goes through the menu the rail's button builds and triggers the action whose data holds the
// language's index. The menu needn't be shown for that. The current language can be chosen too,
// and the event loop then runs so the texts are up to date on return.
void chooseLanguage(ShellHarness& h, Language language)
{
    QMenu* menu = h.frame()->rail()->languageButton()->buildMenu();
    for (QAction* action : menu->actions()) {
        if (action->data().toInt() == languageIndex(language)) {
            action->trigger();
        }
    }
    menu->close();
    testsupport::spinEventLoop();
}

// Returns the first match at any depth below root, or null. Callers name T themselves, since it
// can't be deduced from a lambda.
template <typename T> T* findIn(QWidget* root, const std::function<bool(T*)>& match)
{
    for (T* w : root->findChildren<T*>()) {
        if (match(w)) {
            return w;
        }
    }
    return nullptr;
}

} // namespace

TEST(DeskFrameTest, railFollowsTheLoginState)
{
    ShellHarness h;
    h.go(QStringLiteral("/wy_home"));
    ASSERT_TRUE(h.frame());
    EXPECT_EQ(cellLabels(h),
        (QStringList {QStringLiteral("Device Home"), QStringLiteral("Data Center"), QStringLiteral("Other")}));
    EXPECT_TRUE(h.frame()->rail()->cells()[0]->isActive());
    // The sign-in adds the project list at the top, so the three cells become four and Device Home
    // moves to index 1.
    h.login.setAuthenticated(true, QStringLiteral("operator"));
    testsupport::spinEventLoop();
    EXPECT_EQ(cellLabels(h).value(0), QStringLiteral("Project List"));
    EXPECT_EQ(cellLabels(h).size(), 4);

    // Tapping the active cell does nothing; another navigates by location.
    QSignalSpy moved(&h.router, &Router::locationChanged);
    emit h.frame()->rail()->cells()[1]->tapped(AppTab::wyHome);
    h.frame()->rail()->cells()[1]->setProperty("x", 1);
    EXPECT_EQ(h.router.location(), QStringLiteral("/wy_home"));
    emit h.frame()->rail()->cells()[0]->tapped(AppTab::projectList);
    EXPECT_EQ(h.router.location(), QStringLiteral("/project_list"));

    // Signing out while the project list shows moves to the account tab after the frame.
    h.login.setAuthenticated(false);
    // Still the old location: the move is put off to the event loop and not done inside the login
    // signal.
    EXPECT_EQ(h.router.location(), QStringLiteral("/project_list"));
    testsupport::spinEventLoop(std::chrono::milliseconds(20));
    EXPECT_EQ(h.router.location(), QStringLiteral("/account"));
    EXPECT_EQ(cellLabels(h).size(), 3);
}

TEST(DeskFrameTest, aSignInThatThePlatformEndedIsSaidInTheUsersLanguage)
{
    ShellHarness h;
    h.go(QStringLiteral("/account"));
    ASSERT_TRUE(h.frame());
    const struct {
        Language language;
        const char* text;
    } cases[] = {
        {Language::zh_CN, "登录已失效，请重新登录"},
        {Language::zh_HK, "登入已失效，請重新登入"},
        {Language::ru_RU, "Сеанс входа завершён. Войдите снова"},
        {Language::en_US, "Your sign-in has ended. Please sign in again"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        AppLocalizer::instance().setLanguage(c.language);
        h.login.setAuthenticated(true, QStringLiteral("operator"));
        // Clears toasts left from the round before, or the next check would count them.
        testsupport::takeToasts(h.window.get());
        h.login.setAuthenticated(false);
        testsupport::spinEventLoop(std::chrono::milliseconds(20));
        EXPECT_TRUE(testsupport::takeToasts(h.window.get()).isEmpty()) << "a sign-out of one's own says nothing";
        h.login.setAuthenticated(true, QStringLiteral("operator"));
        h.login.setAuthenticated(false);
        h.login.announceSessionEnded();
        QStringList seen;
        EXPECT_TRUE(testsupport::waitForToast(h.window.get(), QString::fromUtf8(c.text), &seen))
            << seen.join(QLatin1Char('|')).toStdString();
        // Showing the toast has already taken the pending notice, so a second reader gets nothing.
        EXPECT_FALSE(h.login.takeSessionEnded()) << "told once";
    }
}

TEST(DeskFrameTest, aSignInThatEndedBeforeTheFrameShowedIsToldOnceItShows)
{
    ShellHarness h;
    h.go(QStringLiteral("/splash")); // no frame yet
    ASSERT_FALSE(h.frame());
    // No frame is there to show a toast, so the notice has to wait in the login state until
    // /account brings one up.
    h.login.announceSessionEnded();
    h.go(QStringLiteral("/account"));
    ASSERT_TRUE(h.frame());
    EXPECT_TRUE(
        testsupport::waitForToast(h.window.get(), QStringLiteral("Your sign-in has ended. Please sign in again")));
}

TEST(DeskFrameTest, settingsPathsMarkNoCellAndCtrlFDoesNothing)
{
    ShellHarness h;
    h.go(QStringLiteral("/settings/version"));
    for (MenuCell* cell : h.frame()->rail()->cells()) {
        EXPECT_FALSE(cell->isActive());
    }
    QSignalSpy find(h.frame(), &AppDeskNavigation::globalFind);
    // Fires the shortcut's signal directly, so the test needs no keyboard focus. The frame passes
    // it on once and the page stays.
    emit h.frame()->globalFindShortcut()->activated();
    EXPECT_EQ(find.count(), 1);
    EXPECT_EQ(h.router.location(), QStringLiteral("/settings/version"));
}

TEST(DeskFrameTest, theLanguageMenuSwitchesEveryVisibleText)
{
    ShellHarness h;
    h.go(QStringLiteral("/settings"));
    // Fetched once, before the loop: the same page has to change its texts in place, as a page
    // made anew would leave this pointer dangling.
    auto* settings = h.page<SettingPage>();
    ASSERT_TRUE(settings);
    const struct {
        Language language;
        const char* product;
        const char* title;
        const char* home;
    } cases[] = {
        {Language::ru_RU, "Люметра", "Настройки", "Устройства"},
        {Language::zh_HK, "盧梅塔", "設定", "設備主頁"},
        {Language::zh_CN, "卢梅塔", "设置", "设备主页"},
        {Language::en_US, "Lumetra", "Settings", "Device Home"},
    };
    for (const auto& c : cases) {
        chooseLanguage(h, c.language);
        EXPECT_EQ(h.bloc.state().language, c.language);
        EXPECT_EQ(h.frame()->titleBar()->productName(), QString::fromUtf8(c.product));
        EXPECT_TRUE(
            findIn<KitAppBar>(settings, [&](KitAppBar* b) { return b->title() == QString::fromUtf8(c.title); }));
        EXPECT_EQ(cellLabels(h).value(0), QString::fromUtf8(c.home));
        EXPECT_EQ(h.frame()->rail()->languageButton()->shownLabel(), languageLabel(c.language));
    }
    // Choosing the current language again still stores the settings.
    const int writes = h.store->writeCount;
    chooseLanguage(h, Language::en_US);
    EXPECT_EQ(h.store->writeCount, writes + 1);
}

TEST(DeskFrameTest, theLanguageMenuOpensOverItsButtonInsideTheWindow)
{
    // The window ends at y = 50 + 320 = 370 and the menu is 176 high, so the lowest start that
    // fits is 194. A button at 60 keeps its own position; buttons at 326 and at 200 both give 194.
    const QRect window(100, 50, 640, 320);
    const QSize menu(120, 4 * 44);
    const struct {
        QRect button;
        QPoint expected;
    } cases[] = {
        {QRect(108, 60, 120, 26), QPoint(108, 60)}, // room below: over the button
        {QRect(108, 326, 120, 26), QPoint(108, 370 - 176)}, // at the foot: moved up into the window
        {QRect(400, 200, 120, 26), QPoint(400, 194)}, // half way: only as far as needed
    };
    for (const auto& c : cases) {
        EXPECT_EQ(localeMenuPosition(c.button, menu, window), c.expected);
    }
    // Here the end of the window gives 370 - 400 = -30, and the window's top, 50, wins, so the
    // first entries stay reachable.
    EXPECT_EQ(localeMenuPosition(QRect(108, 60, 120, 26), QSize(120, 400), window), QPoint(108, 50))
        << "a menu taller than the window starts at its top";
}

// In the smallest window and a large one, in every language, signed in or out: every
// cell of the rail shows whole, clear of the language button, and the brand line shows
// whole. With WY_SCREENSHOT_DIR set, the windows are saved there to be looked at.
TEST(DeskFrameTest, theRailShowsEveryCellAndTheBrandLineWholeAtEverySize)
{
    ShellHarness h;
    h.go(QStringLiteral("/wy_home"));
    const QString dir = qEnvironmentVariable("WY_SCREENSHOT_DIR");
    for (Language language : kAllLanguages) {
        h.bloc.switchLanguage(language);
        for (bool signedIn : {false, true}) {
            h.login.setAuthenticated(signedIn);
            // The small size is where the rail runs short of room; the large one must also show
            // the logo and the brand line.
            for (QSize size : {QSize(640, 320), QSize(1600, 1000)}) {
                SCOPED_TRACE(languageLocaleTag(language).toStdString() + (signedIn ? " signed in " : " signed out ")
                    + std::to_string(size.width()) + "x" + std::to_string(size.height()));
                h.window->resize(size);
                testsupport::spinEventLoop();
                DeskNavigationRail* rail = h.frame()->rail();
                const QRect button = rail->languageButton()->geometry();
                EXPECT_LT(rail->cellArea()->geometry().bottom(), button.top());
                // The cells sit in a scroll area. Mapping both its viewport and each cell to the
                // rail's coordinates makes them comparable, and a cell scrolled or cut off falls
                // outside the viewport.
                const QRect viewport(
                    rail->cellArea()->viewport()->mapTo(rail, QPoint(0, 0)), rail->cellArea()->viewport()->size());
                for (MenuCell* cell : rail->cells()) {
                    const QRect r(cell->mapTo(rail, QPoint(0, 0)), cell->size());
                    EXPECT_TRUE(viewport.contains(r)) << "cell " << cell->label().toStdString() << " is cut";
                    EXPECT_FALSE(r.intersects(button));
                }
                const QLabel* brand = rail->brandLabel();
                // The brand line may be hidden, which is fine in the small window; if it's there,
                // it must be whole.
                if (brand->isVisibleTo(rail)) {
                    // heightForWidth is what the wrapped text needs at the present width, so a
                    // smaller height would cut its last line.
                    EXPECT_GE(brand->height(), brand->heightForWidth(brand->width())) << "brand line cut";
                    const QFontMetrics fm(brand->font());
                    // Wrapping breaks between words, so a single word wider than the label would
                    // still be cut.
                    for (const QString& word : brand->text().split(u' ')) {
                        EXPECT_LE(fm.horizontalAdvance(word), brand->contentsRect().width())
                            << word.toStdString() << " is cut at the rail's edge";
                    }
                }
                // True for the 1000-high window and not for the 320-high one, where logo and brand
                // line may give way to the cells.
                if (size.height() > 500) {
                    EXPECT_TRUE(rail->showsLogo());
                    EXPECT_TRUE(brand->isVisibleTo(rail));
                }
                if (!dir.isEmpty() && signedIn) {
                    QDir().mkpath(dir);
                    h.window->grab().save(QStringLiteral("%1/rail_%2_%3x%4.png")
                                              .arg(dir, languageLocaleTag(language))
                                              .arg(size.width())
                                              .arg(size.height()));
                }
            }
        }
    }
}

TEST(DeskFrameTest, theInterfaceFontHasTheLanguagesAlphabet)
{
    // The default font has no Cyrillic: a Russian interface is set in one family that
    // has both alphabets instead of Latin and Cyrillic in two.
    const QString comic = AppFonts::familyFor(QStringLiteral("ComicNeue"));
    EXPECT_EQ(AppFonts::uiFamilyFor(QStringLiteral("ComicNeue"), Language::en_US), comic);
    EXPECT_EQ(AppFonts::uiFamilyFor(QStringLiteral("ComicNeue"), Language::zh_CN), comic);
    const QString russian = AppFonts::uiFamilyFor(QStringLiteral("ComicNeue"), Language::ru_RU);
    EXPECT_NE(russian, comic);
    EXPECT_TRUE(QFontDatabase::writingSystems(russian).contains(QFontDatabase::Cyrillic));
    EXPECT_TRUE(QFontDatabase::writingSystems(russian).contains(QFontDatabase::Latin));
}

namespace {

// How much darker than its background a label is drawn: the sum over its pixels of how
// far each lies below the background's grey (the most common grey of the picture).
qint64 ink(QWidget* label)
{
    const QImage image = label->grab().toImage();
    std::array<qint64, 256> counts {};
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            ++counts[qGray(image.pixel(x, y))];
        }
    }
    // The index of the tallest bar is the background's grey. This relies on the background
    // covering more pixels than any one shade of the text.
    const auto background = static_cast<int>(std::max_element(counts.begin(), counts.end()) - counts.begin());
    qint64 sum = 0;
    // Only darker pixels count, so light text on a dark ground would give about nothing. With a
    // background of 250, ten pixels of grey 50 add 10 * 200 = 2000.
    for (int grey = 0; grey < background; ++grey) {
        sum += counts[grey] * (background - grey);
    }
    return sum;
}

} // namespace

TEST(InterfaceFontTest, boldTextIsVisiblyBoldInEveryFontAfterTheFontWasSetAgain)
{
    // As at start-up: the application font is set from the built-in settings while the
    // window exists, then from the stored ones, then once per change on the font page.
    ManualConnectivityWatcher watcher;
    AppConfigBloc bloc {[](const AppConfigPo&) { return true; }, &watcher};
    ThemeApplier themes(bloc);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* regular = new QLabel(&window);
    auto* bold = new QLabel(&window);
    for (QLabel* label : {regular, bold}) {
        // Titles are set this way: from the label's font at its creation.
        QFont f = label->font();
        // Size and weight alone are set, so the family still has to follow the application font
        // when that changes.
        f.setPixelSize(16);
        f.setBold(label == bold);
        label->setFont(f);
        layout->addWidget(label);
    }
    window.show();
    testsupport::spinEventLoop();
    AppConfig stored = AppConfig::fromPo(AppConfigPo {});
    stored.language = Language::en_US;
    bloc.replaceState(stored);
    testsupport::spinEventLoop();

    // The families that ship a bold face draw bold text in it; the others are thickened.
    const QStringList withBoldFace {
        QStringLiteral("ComicNeue"), QStringLiteral("BalooBhai2"), QStringLiteral("Inconsolata")};
    for (const Language language : {Language::en_US, Language::ru_RU}) {
        bloc.switchLanguage(language);
        for (const QString& setting : fontFamilyList()) {
            bloc.switchFontFamily(setting);
            testsupport::spinEventLoop();
            const QString where = languageLocaleTag(language) + u' ' + setting;
            // The translated word brings in the language's own letters and the rest adds Latin
            // ones, so in Russian both alphabets are measured.
            const QString text = AppL10n::of(language).settings() + QStringLiteral(" Hamburgefonstiv");
            regular->setText(text);
            bold->setText(text);
            testsupport::spinEventLoop();
            // QFontInfo tells which font is really used, where QFont just repeats the request.
            const QFontInfo info(bold->font());
            // In the chosen family (the platform's may be named by an alias), not a fallback.
            EXPECT_EQ(info.family().toStdString(),
                QFontInfo(QFont(AppFonts::uiFamilyFor(setting, language))).family().toStdString())
                << where.toStdString();
            // Russian may be set in another family than the one chosen, so the face's name is
            // checked for English alone.
            if (language == Language::en_US && withBoldFace.contains(setting)) {
                EXPECT_EQ(info.styleName().toStdString(), "Bold") << where.toStdString();
            }
            const qint64 regularInk = ink(regular);
            const qint64 boldInk = ink(bold);
            // Without this, two labels that drew nothing would pass the ratio below as 0 >= 0.
            EXPECT_GT(regularInk, 0) << where.toStdString();
            // Measured: 1.45 for the lightest bold face, 1.0 where bold is drawn as regular.
            EXPECT_GE(boldInk * 10, regularInk * 13)
                << where.toStdString() << ": bold " << boldInk << ", regular " << regularInk;
        }
    }
}

TEST(DeskFrameTest, railLabelsFitInEveryLanguage)
{
    ShellHarness h;
    h.login.setAuthenticated(true);
    h.go(QStringLiteral("/wy_home"));
    for (Language language : kAllLanguages) {
        chooseLanguage(h, language);
        // Goes to each tab in turn, so that every label is checked while its cell is active and
        // while it isn't.
        for (const char* location : {"/project_list", "/wy_home", "/data_center", "/account"}) {
            h.go(QString::fromLatin1(location));
            for (MenuCell* cell : h.frame()->rail()->cells()) {
                // The drawn text differs from the label once it is shortened to fit.
                EXPECT_EQ(cell->shownLabel(), cell->label()) << languageLocaleTag(language).toStdString();
            }
        }
    }
}

TEST(SettingsPagesTest, languageSheetStaysOpenAndFollowsTheSwitch)
{
    ShellHarness h;
    h.go(QStringLiteral("/settings"));
    auto* settings = h.page<SettingPage>();
    ASSERT_TRUE(settings);
    KitCell* tile = settings->languageTile()->cell();
    EXPECT_EQ(tile->title(), QStringLiteral("Setting Language"));
    EXPECT_EQ(tile->subtitle(), QStringLiteral("English: en_US"));
    settings->languageTile()->openSheet();
    auto* sheet = h.window->findChild<KitBottomSheet*>();
    ASSERT_TRUE(sheet);
    auto* languagePage = qobject_cast<LanguageSettingPage*>(sheet->content());
    ASSERT_TRUE(languagePage);
    // Row 2 is English and row 3 Russian; English starts checked because the harness begins in it.
    EXPECT_TRUE(languagePage->list()->rows()[2]->isChecked());
    emit languagePage->list()->rows()[3]->clicked();
    testsupport::spinEventLoop();
    // Choosing a row must not close the sheet: the open page takes on the new language, title and
    // check mark included, and so does the tile beneath it.
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(languagePage->appBar()->title(), QStringLiteral("Язык интерфейса"));
    EXPECT_TRUE(languagePage->list()->rows()[3]->isChecked());
    EXPECT_FALSE(languagePage->list()->rows()[2]->isChecked());
    EXPECT_EQ(tile->subtitle(), QStringLiteral("Русский: ru_RU"));
    sheet->dismiss();
}

TEST(SettingsPagesTest, versionRowOpensTheVersionPageAboveSettings)
{
    ShellHarness h;
    h.go(QStringLiteral("/settings"));
    emit h.page<SettingPage>()->versionRow()->clicked();
    EXPECT_EQ(h.router.location(), QStringLiteral("/settings/version"));
    // The settings page stays under the version page, one page for each route of the chain.
    EXPECT_EQ(h.view->routePages().size(), 2);
}

TEST(SettingsPagesTest, followSystemOffSelectsLight)
{
    ShellHarness h;
    h.go(QStringLiteral("/settings/dark_mode"));
    auto* page = h.page<ThemeModelSetting>();
    ASSERT_TRUE(page);
    emit page->darkRow()->clicked();
    EXPECT_EQ(h.bloc.state().themeMode, AppThemeMode::dark);
    EXPECT_TRUE(page->darkRow()->isChecked());
    // Turns following on: the mode becomes system and neither row is checked any more, though dark
    // was chosen a moment ago.
    page->followSystem()->click();
    EXPECT_EQ(h.bloc.state().themeMode, AppThemeMode::system);
    EXPECT_FALSE(page->darkRow()->isChecked());
    EXPECT_FALSE(page->lightRow()->isChecked());
    // Turning it off gives light, not the dark mode from before: the earlier choice isn't
    // remembered.
    page->followSystem()->click();
    EXPECT_EQ(h.bloc.state().themeMode, AppThemeMode::light);
    EXPECT_TRUE(page->lightRow()->isChecked());
}

TEST(SettingsPagesTest, themesFollowTheSettings)
{
    ShellHarness h;
    h.bloc.switchThemeColor(ThemeColor::green);
    EXPECT_EQ(h.themes->current().primary, QColor::fromRgba(themeColorSwatch(ThemeColor::green).primary));
    h.bloc.changeThemeMode(AppThemeMode::dark);
    EXPECT_TRUE(h.themes->current().dark);
    EXPECT_EQ(h.themes->current().primary, QColor::fromRgba(0xFF4699FB));
    // Asked without a flag, the colour follows the present theme; the flag asks for the dark value
    // whatever the theme.
    EXPECT_EQ(kitColor(KitColor::titleBarBorder), kitColor(KitColor::titleBarBorder, true))
        << "the colour roles follow";
    h.bloc.switchThemeColor(ThemeColor::red);
    EXPECT_EQ(h.themes->current().primary, QColor::fromRgba(0xFF4699FB)) << "the dark primary is fixed";
    EXPECT_EQ(themeColorCode(ThemeColor::blue), QStringLiteral("#FF2196F3"));

    // Dark: the about page stays white with dark text and light dividers, the version page
    // takes the dark tile colour.
    h.go(QStringLiteral("/about_app"));
    EXPECT_EQ(h.view->currentPage()->palette().color(QPalette::Window), QColor(Qt::white));
    // Lightness runs from 0 to 255. The limits of 180 for text and 200 for dividers tell the two
    // apart without fixing exact colours.
    for (const QLabel* label : h.view->currentPage()->findChildren<QLabel*>()) {
        EXPECT_LT(label->palette().color(QPalette::WindowText).lightness(), 180) << label->text().toStdString();
    }
    for (KitDivider* divider : h.view->currentPage()->findChildren<KitDivider*>()) {
        // Reads the drawn pixel in the middle of the top row, as a divider's colour is found in
        // what it paints.
        EXPECT_GT(divider->grab().toImage().pixelColor(divider->width() / 2, 0).lightness(), 200);
    }
    h.go(QStringLiteral("/settings/version"));
    EXPECT_EQ(h.view->currentPage()->palette().color(QPalette::Window), QColor::fromRgba(0xFF181818));
}

TEST(SettingsPagesTest, theStyleSheetDrawsItsArrowsInTheThemesTextColour)
{
    ShellHarness h;
    for (AppThemeMode mode : {AppThemeMode::light, AppThemeMode::dark}) {
        h.bloc.changeThemeMode(mode);
        testsupport::spinEventLoop();
        QString sheet = qobject_cast<QApplication*>(QCoreApplication::instance())->styleSheet();
        // Comments go first, as an @ or a url in one would upset the checks below. The lazy
        // pattern stops at the first end mark, so rules between two comments stay.
        sheet.remove(QRegularExpression(QStringLiteral("/\\*.*?\\*/"), QRegularExpression::DotMatchesEverythingOption));
        EXPECT_FALSE(sheet.contains(u'@')) << "every placeholder is filled";
        const QRegularExpression url(QStringLiteral("url\\(([^)]+)\\)"));
        int images = 0;
        for (const QRegularExpressionMatch& m : url.globalMatch(sheet)) {
            // Each image the sheet names has to exist as a readable file, or the arrow would be
            // missing from the control.
            QFile file(m.captured(1));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << m.captured(1).toStdString();
            ++images;
        }
        EXPECT_GE(images, 4);
        // Cuts the sheet at the combo box's arrow rule, so the first url found after it is that
        // arrow's file.
        QFile down(url.match(sheet.mid(sheet.indexOf(QStringLiteral("QComboBox::down-arrow")))).captured(1));
        ASSERT_TRUE(down.open(QIODevice::ReadOnly));
        // The file holds the colour as written-out text, in the #rrggbb form that name() gives.
        EXPECT_TRUE(down.readAll().contains(h.themes->current().text.name().toUtf8()));
    }
}

TEST(SettingsPagesTest, choosingTheCurrentFontStoresAgainAndChangesNothing)
{
    ShellHarness h;
    h.go(QStringLiteral("/settings/font_setting"));
    auto* page = h.page<FontSettingPage>();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->title(), QStringLiteral("字体设置 - font setting"));
    ASSERT_EQ(page->cells().size(), 6);
    // The widgets' addresses tell whether the list was rebuilt: the same ones after choosing the
    // current font, new ones after a real change.
    const QList<QWidget*> before = page->cells();
    const int writes = h.store->writeCount;
    static_cast<FeedbackWidget*>(before[1])->tap(); // ComicNeue, the current font
    EXPECT_EQ(h.store->writeCount, writes + 1);
    EXPECT_EQ(page->cells(), before);
    static_cast<FeedbackWidget*>(before[5])->tap();
    EXPECT_EQ(h.bloc.state().fontFamily, QStringLiteral("Neucha"));
    EXPECT_NE(page->cells(), before);
}

TEST(AboutPagesTest, versionLinesShowTheVersionOnceRead)
{
    ShellHarness h;
    // Holds the version back until the test lets it go, so the texts shown before it is known can
    // be checked.
    auto pending = std::make_shared<bool>(true);
    // The pages share this reader beyond the test, so the old one is kept and put back at the end.
    AppVersionReader saved = appVersionReader();
    appVersionReader() = [pending]() -> QCoro::Task<AppVersionInfo> {
        while (*pending) {
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        }
        co_return AppVersionInfo {QStringLiteral("2.3.4"), QStringLiteral("9")};
    };
    h.go(QStringLiteral("/about_app"));
    auto* about = h.page<AboutAppPage>();
    ASSERT_TRUE(about);
    EXPECT_EQ(about->versionLine(), QStringLiteral("Version: Unknown"));
    h.go(QStringLiteral("/settings/version"));
    auto* version = h.page<VersionInfoPage>();
    EXPECT_EQ(version->versionShower()->text(), QStringLiteral("Version 1.0.0"));
    *pending = false;
    // The reader looks at the flag every 5 ms, so the new text comes some turns of the event loop
    // later.
    EXPECT_TRUE(testsupport::waitUntil([&] { return version->versionShower()->text() == u"Version 2.3.4"; }));
    appVersionReader() = saved;
}

TEST(ShellRoutesTest, guardsAndNotFoundPages)
{
    ShellHarness h;
    h.go(QStringLiteral("/workorder"));
    EXPECT_EQ(h.router.location(), QStringLiteral("/account"));
    h.go(QStringLiteral("/somewhere/else"));
    auto* error = h.page<AppStartErrorPage>();
    ASSERT_TRUE(error);
    // The page for an unknown address shows that address and fills the window without a frame.
    EXPECT_EQ(error->valueText(), QStringLiteral("/somewhere/else"));
    EXPECT_EQ(h.view->shellFrame(), nullptr);
}

TEST(ShellRoutesTest, kitDialogsSwitchLanguageWhileOpen)
{
    ShellHarness h;
    h.go(QStringLiteral("/wy_home"));
    // Declared after the harness and so destroyed before it: the popup leaves its parent window in
    // time, and the window doesn't try to delete an object on the stack.
    PopupWrap popup(
        QStringLiteral("T"), new QLabel(), [] {}, 450, h.window.get());
    popup.show();
    EXPECT_EQ(popup.cancelButton()->text(), QStringLiteral("Cancel"));
    // No turn of the event loop follows, so the open popup has to change its texts within this
    // call.
    h.bloc.switchLanguage(Language::ru_RU);
    EXPECT_EQ(popup.cancelButton()->text(), QStringLiteral("Отмена"));
    EXPECT_EQ(popup.confirmButton()->text(), QStringLiteral("ОК"));
}
