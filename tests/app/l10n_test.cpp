/*
 * Checks the app's texts in its four languages and how open widgets follow a language switch. The
 * AppL10nTest cases read the text tables by index, by member and by name, with their placeholders
 * and the Hong Kong fallback to simplified Chinese. The AppLocalizerTest cases work on one shared
 * localizer, so each sets the language itself before checking and leaves its last one in force
 * afterwards. Bound callbacks, the kit's texts, Qt's own dialogs and the window title all have to
 * follow setLanguage.
 */
#include "app/l10n/app_l10n.h"
#include "app/l10n/app_localizer.h"
#include "app/l10n/l10n_fill.h"
#include "kit/kit_resources.h"

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QSet>

namespace {

// Characters that simplified Chinese writes differently from traditional Chinese; a
// Hong Kong text that holds one was not converted.
const QString kSimplifiedOnly
    = QStringLiteral("设备这为时间们请选择删败击网络统号码户务协议隐权开关载点确认输显图标报门问题无错误语简检历记录数"
                     "据项页级连线应启动态颜颊"
                     "浅龙钟书长发现鲜红绿蓝黄东风云电话邮费专业亚桥铁坝筑类头测监计区广证达试调径执缩节传层实际");

// What `name` holds is up to the test: a label's text in one, the window title in another.
struct LanguageCase {
    Language language;
    const char* name;
};

} // namespace

TEST(AppL10nTest, everyEntryHasFourTextsWithTheSamePlaceholders)
{
    // Group 1 is the name between the braces. It has to begin with a letter or an underscore, so
    // {0} or a lone brace is not taken for a placeholder.
    const QRegularExpression placeholder(QStringLiteral("\\{([A-Za-z_][A-Za-z0-9_]*)\\}"));
    for (int i = 0; i < AppL10n::kEntryCount; ++i) {
        const QString name = AppL10n::entryNames().at(i);
        const QStringList params = AppL10n::parameterNames(i);
        // Compared as sets, so a language may put its placeholders in another order or repeat one,
        // but a missing or misspelt name fails.
        const QSet<QString> wanted(params.begin(), params.end());
        for (Language language : kAllLanguages) {
            const AppL10n& l10n = AppL10n::of(language);
            const QString text = l10n.rawText(i);
            // A text may be exactly one blank, but not empty and not a longer run of blanks.
            EXPECT_FALSE(text.trimmed().isEmpty() && text != u" ") << name.toStdString();
            QSet<QString> found;
            for (const auto& m : placeholder.globalMatch(text)) {
                found.insert(m.captured(1));
            }
            EXPECT_EQ(found, wanted) << name.toStdString() << " in " << l10n.localeName().toStdString();
            // English and Hong Kong entries may do without a text of their own; simplified Chinese
            // and Russian may not.
            if (language != Language::en_US && language != Language::zh_HK) {
                EXPECT_TRUE(l10n.hasOwnText(i)) << name.toStdString();
            }
        }
    }
}

TEST(AppL10nTest, hongKongTextsAreTraditionalAndFallBackToSimplified)
{
    const AppL10n& hk = AppL10n::of(Language::zh_HK);
    const AppL10n& zh = AppL10n::of(Language::zh_CN);
    int ownTexts = 0;
    for (int i = 0; i < AppL10n::kEntryCount; ++i) {
        const QString name = AppL10n::entryNames().at(i);
        if (!hk.hasOwnText(i)) {
            EXPECT_EQ(hk.rawText(i), zh.rawText(i)) << name.toStdString();
        } else {
            ++ownTexts;
        }
        // Fallback or not, no Hong Kong text may use a simplified-only character.
        for (const QChar c : hk.rawText(i)) {
            EXPECT_FALSE(kSimplifiedOnly.contains(c))
                << name.toStdString() << ": '" << QString(c).toStdString() << "' in " << hk.rawText(i).toStdString();
        }
    }
    // Guards against a table that is mostly fallback, which could otherwise pass the loop as long
    // as its texts held none of the listed characters.
    EXPECT_GT(ownTexts, AppL10n::kEntryCount / 2);
    EXPECT_EQ(hk.darkMode(), QStringLiteral("深色模式"));
    // 深色模式 is written alike in both scripts, so the entry has no Hong Kong text, and the value
    // checked above comes from the simplified one.
    EXPECT_FALSE(hk.hasOwnText(static_cast<int>(AppL10n::entryNames().indexOf(QStringLiteral("darkMode")))));
}

TEST(AppL10nTest, valuesGoWhereEachLanguagePutsThem)
{
    EXPECT_EQ(AppL10n::of(Language::zh_CN).foundDevices(3), QStringLiteral("发现 3 个设备"));
    EXPECT_EQ(AppL10n::of(Language::zh_HK).foundDevices(3), QStringLiteral("發現 3 個設備"));
    // Russian puts the number at the end, after a colon; the other three put it before the noun.
    EXPECT_EQ(AppL10n::of(Language::ru_RU).foundDevices(3), QStringLiteral("Найдено устройств: 3"));
    EXPECT_EQ(AppL10n::of(Language::en_US).foundDevices(3), QStringLiteral("Found 3 devices"));
    // A value that looks like a placeholder is not filled again.
    EXPECT_EQ(
        AppL10n::of(Language::en_US).updateFailed(QStringLiteral("{error}")), QStringLiteral("Update failed: {error}"));
    // Filled in a single pass: {a} becomes {b}, which is not looked at again, while the template's
    // own {b} becomes x. {c} has no value and the last brace is never closed, so both stay as they
    // are.
    EXPECT_EQ(fillL10nTemplate(QStringLiteral("{a}{b} {c} {"),
                  {{QStringLiteral("a"), QStringLiteral("{b}")}, {QStringLiteral("b"), QStringLiteral("x")}}),
        QStringLiteral("{b}x {c} {"));
}

TEST(AppL10nTest, entriesSharingAnEnglishTextStaySeparate)
{
    const AppL10n& en = AppL10n::of(Language::en_US);
    // One word in English, but two different ones in the other languages: merging entries by their
    // English text would lose a translation.
    EXPECT_EQ(en.points(), en.pointP());
    for (Language language : {Language::zh_CN, Language::zh_HK, Language::ru_RU}) {
        EXPECT_NE(AppL10n::of(language).points(), AppL10n::of(language).pointP());
        EXPECT_NE(AppL10n::of(language).paths(), AppL10n::of(language).path());
    }
}

TEST(AppL10nTest, batchDialogMembersAreFoundByName)
{
    // These names are looked up at run time, so a renamed entry would show up here and not when
    // compiling.
    const struct {
        const char* name;
        const char* zh;
        const char* ru;
        const char* en;
    } cases[] = {
        {"cancel", "取消", "Отмена", "Cancel"},
        {"test", "调试", "Отладка", "Test"},
        {"uninitialized", "未初始化", "Не инициализировано", "Not inited"},
        {"allChecked", "全选", "Выбрать все", "All"},
        {"selectCruiseTarget", "选择巡航路径、巡航点和需要调试的标靶",
            "Выберите маршрут обхода, точку обхода и мишени для отладки", "Select Target"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AppL10n::of(Language::zh_CN).byName(QString::fromUtf8(c.name)), QString::fromUtf8(c.zh));
        EXPECT_EQ(AppL10n::of(Language::ru_RU).byName(QString::fromUtf8(c.name)), QString::fromUtf8(c.ru));
        EXPECT_EQ(AppL10n::of(Language::en_US).byName(QString::fromUtf8(c.name)), QString::fromUtf8(c.en));
    }
    // An unknown name gives no result instead of throwing; so does an entry that needs a value,
    // since a lookup by name passes none.
    EXPECT_FALSE(AppL10n::of(Language::en_US).byName(u"noSuchEntry"));
    EXPECT_FALSE(AppL10n::of(Language::en_US).byName(u"foundDevices")); // has a value
}

TEST(AppL10nTest, lookupFollowsLanguageThenHongKong)
{
    EXPECT_EQ(lookupAppL10n(QStringLiteral("zh"), QStringLiteral("CN")).localeName(), QStringLiteral("zh"));
    EXPECT_EQ(lookupAppL10n(QStringLiteral("zh"), QStringLiteral("HK")).localeName(), QStringLiteral("zh_HK"));
    // The region matters only for HK; another Chinese region gets the simplified texts. A language
    // without texts of its own throws, as the last line shows.
    EXPECT_EQ(lookupAppL10n(QStringLiteral("zh"), QStringLiteral("TW")).localeName(), QStringLiteral("zh"));
    EXPECT_EQ(lookupAppL10n(QStringLiteral("en"), QStringLiteral("US")).localeName(), QStringLiteral("en"));
    EXPECT_EQ(lookupAppL10n(QStringLiteral("ru")).localeName(), QStringLiteral("ru"));
    EXPECT_THROW(lookupAppL10n(QStringLiteral("de"), QStringLiteral("DE")), UnsupportedLocaleError);
}

TEST(AppLocalizerTest, switchRetranslatesBoundViewsAndKitTexts)
{
    AppLocalizer& localizer = AppLocalizer::instance();
    localizer.setLanguage(Language::en_US);
    QLabel label;
    // bind() runs the callback at once, so the label has its text before any switch; followTexts()
    // below does the same for the kit's texts.
    AppLocalizer::bind(&label, [&label] { label.setText(AppL10n::current().settings()); });
    QString kitCancel;
    KitResources::followTexts(&label, [&kitCancel] { kitCancel = KitResources::texts().cancel; });
    EXPECT_EQ(label.text(), QStringLiteral("Settings"));
    EXPECT_EQ(kitCancel, QStringLiteral("Cancel"));

    const LanguageCase cases[] = {{Language::ru_RU, "Настройки"}, {Language::zh_HK, "設定"}, {Language::zh_CN, "设置"}};
    for (const auto& c : cases) {
        localizer.setLanguage(c.language);
        EXPECT_EQ(label.text(), QString::fromUtf8(c.name));
    }
    // The loop has ended in simplified Chinese, so Russian is set again before the kit's texts are
    // checked.
    localizer.setLanguage(Language::ru_RU);
    EXPECT_EQ(kitCancel, QStringLiteral("Отмена"));
    EXPECT_EQ(KitResources::texts().confirm, QStringLiteral("ОК"));
    // The list of months counts from 0, so 0 is January and 11 December.
    EXPECT_EQ(KitResources::texts().months[0], QStringLiteral("Январь"));
    localizer.setLanguage(Language::zh_CN);
    EXPECT_EQ(KitResources::texts().months[11], QStringLiteral("12 月"));
}

// Qt's own dialogs speak the chosen language, also when it changes while one is open.
TEST(AppLocalizerTest, QtsOwnTextsFollowTheLanguage)
{
    AppLocalizer& localizer = AppLocalizer::instance();
    localizer.setLanguage(Language::en_US);
    QFileDialog dialog;
    // A native dialog has no Qt child widgets, so the label looked for next would not be found in
    // it.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The object name belongs to the inside of Qt's dialog and not to its documented interface,
    // hence the check for null before it is used.
    auto* lookIn = dialog.findChild<QLabel*>(QStringLiteral("lookInLabel"));
    ASSERT_NE(lookIn, nullptr);
    const struct {
        Language language;
        const char* lookIn;
        const char* open;
    } cases[] = {
        {Language::zh_CN, "查找范围：", "打开(&O)"},
        {Language::zh_HK, "尋找於：", "開啟(&O)"},
        {Language::ru_RU, "Перейти к:", "&Открыть"},
        {Language::en_US, "Look in:", "&Open"},
    };
    for (const auto& c : cases) {
        localizer.setLanguage(c.language);
        EXPECT_EQ(QCoreApplication::translate("QFileDialog", "&Open"), QString::fromUtf8(c.open));
        // translate() gives the new text at once, but the open dialog changes its labels only on a
        // LanguageChange event. No event loop runs here, so the posted ones are delivered by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
        EXPECT_EQ(lookIn->text(), QString::fromUtf8(c.lookIn)) << "the open dialog follows";
    }
    EXPECT_EQ(languageLabel(Language::zh_HK), QStringLiteral("繁體中文")) << "in its own characters";
}

TEST(AppLocalizerTest, theWindowIsTitledInTheChosenLanguage)
{
    AppLocalizer& localizer = AppLocalizer::instance();
    // Never shown: the title is a property that can be read without it.
    QWidget window;
    followProductName(&window);
    const LanguageCase cases[] = {{Language::en_US, "Lumetra"}, {Language::ru_RU, "Люметра"},
        {Language::zh_HK, "盧梅塔"}, {Language::zh_CN, "卢梅塔"}};
    for (const auto& c : cases) {
        localizer.setLanguage(c.language);
        EXPECT_EQ(window.windowTitle(), QString::fromUtf8(c.name));
        // The display name belongs to the whole application and not to this window, so it keeps
        // the last language's name after the test.
        EXPECT_EQ(QGuiApplication::applicationDisplayName(), QString::fromUtf8(c.name));
    }
}
