#pragma once

#include <QString>

// The four languages of the client's texts. Any language that is not one of the
// first three counts as English.
enum class AppLanguage { zhCN, zhHK, ru, en };

// From a locale or language tag: "zh_CN"/"zh-Hans"/"zh" -> zhCN,
// "zh_HK"/"zh-Hant"/"zh_TW" -> zhHK, "ru..." -> ru, anything else -> en.
AppLanguage appLanguageFromTag(const QString& tag);

// The tag the client stores for a language: "zh_CN", "zh_HK", "ru", "en".
QString appLanguageTag(AppLanguage language);

// Picks one of four texts by language.
inline const QString& pickByLanguage(
    AppLanguage language, const QString& zhCN, const QString& zhHK, const QString& ru, const QString& en)
{
    switch (language) {
    case AppLanguage::zhCN:
        return zhCN;
    case AppLanguage::zhHK:
        return zhHK;
    case AppLanguage::ru:
        return ru;
    case AppLanguage::en:
        break;
    }
    return en;
}
