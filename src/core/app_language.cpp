/*
 * Maps a locale or language tag to an AppLanguage and back to the stored tag, with English as the
 * fallback in both directions.
 */
#include "core/app_language.h"

AppLanguage appLanguageFromTag(const QString& tag)
{
    // Evens out case and separators first, so "zh-Hant-TW" is compared as "zh_hant_tw".
    const QString t = tag.trimmed().toLower().replace(QLatin1Char('-'), QLatin1Char('_'));
    if (t.startsWith(QLatin1String("ru"))) {
        return AppLanguage::ru;
    }
    // The underscore keeps out longer codes that merely begin with "zh".
    if (t == QLatin1String("zh") || t.startsWith(QLatin1String("zh_"))) {
        if (t.contains(QLatin1String("hk")) || t.contains(QLatin1String("hant")) || t.contains(QLatin1String("tw"))
            || t.contains(QLatin1String("mo"))) {
            return AppLanguage::zhHK;
        }
        return AppLanguage::zhCN;
    }
    return AppLanguage::en;
}

QString appLanguageTag(AppLanguage language)
{
    switch (language) {
    case AppLanguage::zhCN:
        return QStringLiteral("zh_CN");
    case AppLanguage::zhHK:
        return QStringLiteral("zh_HK");
    case AppLanguage::ru:
        return QStringLiteral("ru");
    case AppLanguage::en:
        break;
    }
    return QStringLiteral("en");
}
