/*
 * Keeps the active interface language and carries a change to the message catalogue, Qt's
 * translator, the kit and finally the bound views. The signal comes last, so a bound function
 * already reads the new catalogue. The free functions fill the kit's texts from a catalogue and
 * choose a catalogue for a locale.
 */
#include "app/l10n/app_localizer.h"

#include "app/l10n/app_l10n.h"
#include "core/log.h"
#include "kit/kit_resources.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QWidget>

AppLocalizer::AppLocalizer()
{
    AppL10n::setCurrent(m_language);
    // The provider looks up the current catalogue each time it is called, so it is installed once
    // and needs no replacement when the language changes.
    KitResources::instance().setTextProvider([] { return kitTextsFor(AppL10n::current()); });
    loadQtTranslations();
}

namespace {

// The name of Qt's translation file for a language ("qtbase_zh_TW" for Hong Kong: Qt
// ships traditional Chinese under Taiwan's code).
QString qtTranslationName(Language language)
{
    switch (language) {
    case Language::zh_CN:
        return QStringLiteral("qtbase_zh_CN");
    case Language::zh_HK:
        return QStringLiteral("qtbase_zh_TW");
    case Language::ru_RU:
        return QStringLiteral("qtbase_ru");
    case Language::en_US:
        break;
    }
    return QStringLiteral("qtbase_en");
}

} // namespace

void AppLocalizer::loadQtTranslations()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        return;
    }
    // The one translator is reused. It is taken out before loading, so after a failed load none is
    // installed, instead of one for the previous language.
    if (m_qtTranslator) {
        QCoreApplication::removeTranslator(m_qtTranslator);
    } else {
        m_qtTranslator = new QTranslator(this);
    }
    const QString name = qtTranslationName(m_language);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!m_qtTranslator->load(name, folder)) {
        // Qt's dialogs then speak English; everything of our own is unaffected.
        debugLog(QStringLiteral("Qt's translations not found: ") + name + QStringLiteral(" in ") + folder);
        return;
    }
    QCoreApplication::installTranslator(m_qtTranslator);
}

AppLocalizer& AppLocalizer::instance()
{
    // Created on first use and deliberately not deleted, so no destructor runs during static
    // destruction, when the application object may already be gone.
    static AppLocalizer* localizer = new AppLocalizer();
    return *localizer;
}

void AppLocalizer::setLanguage(Language language)
{
    if (language == m_language) {
        return;
    }
    // Set first because loadQtTranslations() reads this member; the catalogue must also change
    // before the kit and the views are told to read their texts again.
    m_language = language;
    AppL10n::setCurrent(language);
    loadQtTranslations();
    KitResources::instance().notifyTextsChanged();
    emit languageChanged(language);
}

void AppLocalizer::bind(QObject* owner, const std::function<void()>& apply)
{
    apply();
    // `owner` is the context object, so Qt drops the connection when it is destroyed. Binding the
    // same owner twice keeps both functions active.
    connect(&instance(), &AppLocalizer::languageChanged, owner, [apply](Language) { apply(); });
}

void followProductName(QWidget* window)
{
    AppLocalizer::bind(window, [window] {
        const QString name = AppL10n::current().appName();
        QGuiApplication::setApplicationDisplayName(name);
        window->setWindowTitle(name);
    });
}

KitTexts kitTextsFor(const AppL10n& t)
{
    KitTexts k;
    k.cancel = t.cancel();
    k.confirm = t.confirm();
    k.successful = t.successful();
    k.failed = t.failed();
    k.loading = t.loading();
    k.pullToRefresh = t.pullToRefresh();
    k.releaseToRefresh = t.releaseToRefresh();
    k.refreshing = t.refreshing();
    k.refreshComplete = t.refreshComplete();
    k.year = t.unitYear();
    k.month = t.unitMonth();
    k.day = t.unitDay();
    k.week = t.unitWeek();
    k.hour = t.unitHour();
    k.minute = t.unitMinute();
    k.second = t.unitSecond();
    k.yearSuffix = t.calendarYearSuffix();
    k.switchOn = t.switchOn();
    k.switchOff = t.switchOff();
    // Index 0 is Sunday. QDate::dayOfWeek() counts Monday as 1 and Sunday as 7, so its value
    // modulo 7 gives the index here.
    k.weekdays = {
        t.weekdaySun(), t.weekdayMon(), t.weekdayTue(), t.weekdayWed(), t.weekdayThu(), t.weekdayFri(), t.weekdaySat()};
    k.months = {t.monthJan(), t.monthFeb(), t.monthMar(), t.monthApr(), t.monthMay(), t.monthJun(), t.monthJul(),
        t.monthAug(), t.monthSep(), t.monthOct(), t.monthNov(), t.monthDec()};
    return k;
}

const AppL10n& lookupAppL10n(const QString& languageCode, const QString& countryCode)
{
    const QString lang = languageCode.trimmed().toLower();
    const QString country = countryCode.trimmed().toUpper();
    // Must precede the plain "zh" test, which would also accept Hong Kong. " ZH " with "hk"
    // arrives here as zh and HK; "zh" with "TW" falls through to zh_CN.
    if (lang == u"zh" && country == u"HK") {
        return AppL10n::of(Language::zh_HK);
    }
    if (lang == u"en") {
        return AppL10n::of(Language::en_US);
    }
    if (lang == u"ru") {
        return AppL10n::of(Language::ru_RU);
    }
    if (lang == u"zh") {
        return AppL10n::of(Language::zh_CN);
    }
    throw UnsupportedLocaleError("AppL10n.delegate failed to load unsupported locale \"" + languageCode.toStdString()
        + (countryCode.isEmpty() ? std::string() : "_" + countryCode.toStdString()) + "\"");
}
