#include "app/l10n/app_localizer.h"

#include "app/l10n/app_l10n.h"
#include "kit/kit_resources.h"

AppLocalizer::AppLocalizer()
{
    AppL10n::setCurrent(m_language);
    KitResources::instance().setTextProvider([] { return kitTextsFor(AppL10n::current()); });
}

AppLocalizer& AppLocalizer::instance()
{
    static AppLocalizer* localizer = new AppLocalizer();
    return *localizer;
}

void AppLocalizer::setLanguage(Language language)
{
    if (language == m_language) {
        return;
    }
    m_language = language;
    AppL10n::setCurrent(language);
    KitResources::instance().notifyTextsChanged();
    emit languageChanged(language);
}

void AppLocalizer::bind(QObject* owner, const std::function<void()>& apply)
{
    apply();
    connect(&instance(), &AppLocalizer::languageChanged, owner, [apply](Language) { apply(); });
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
