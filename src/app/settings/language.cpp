/*
 * Turns a stored number or a system locale into one of the four interface languages, and gives the
 * codes, label and core library value that belong to a language. Stored numbers come in through
 * languageFromIndex and go out through languageIndex. languageForLocale brings the caller's codes
 * to a canonical form and compares them with the results of languageCode and languageCountry, so a
 * change to those two also changes which locales match.
 */
#include "app/settings/language.h"

#include <QLocale>

std::optional<Language> languageFromIndex(qint64 index)
{
    // Tested on the signed value before the cast below, because a negative index would become a
    // huge std::size_t.
    if (index < 0 || index >= static_cast<qint64>(kAllLanguages.size())) {
        return std::nullopt;
    }
    return kAllLanguages[static_cast<std::size_t>(index)];
}

int languageIndex(Language language)
{
    return static_cast<int>(language);
}

QString languageCode(Language language)
{
    // ru_RU leaves the switch for the final return, which also gives a value outside the enum a
    // result. Without a default label a compiler can still warn about a new member that has no
    // case.
    switch (language) {
    case Language::zh_CN:
    case Language::zh_HK:
        return QStringLiteral("zh");
    case Language::en_US:
        return QStringLiteral("en");
    case Language::ru_RU:
        break;
    }
    return QStringLiteral("ru");
}

QString languageCountry(Language language)
{
    switch (language) {
    case Language::zh_CN:
        return QStringLiteral("CN");
    case Language::zh_HK:
        return QStringLiteral("HK");
    case Language::en_US:
        return QStringLiteral("US");
    case Language::ru_RU:
        break;
    }
    return QStringLiteral("RU");
}

QString languageLocaleTag(Language language)
{
    return languageCode(language) + u'_' + languageCountry(language);
}

QString languageLabel(Language language)
{
    switch (language) {
    case Language::zh_CN:
        return QStringLiteral("简体中文");
    case Language::zh_HK:
        return QStringLiteral("繁體中文");
    case Language::en_US:
        return QStringLiteral("English");
    case Language::ru_RU:
        break;
    }
    return QStringLiteral("Русский");
}

AppLanguage toAppLanguage(Language language)
{
    switch (language) {
    case Language::zh_CN:
        return AppLanguage::zhCN;
    case Language::zh_HK:
        return AppLanguage::zhHK;
    case Language::en_US:
        return AppLanguage::en;
    case Language::ru_RU:
        break;
    }
    return AppLanguage::ru;
}

namespace {

// Canonical lower-case codes: QLocale replaces deprecated subtags ("iw" -> "he",
// "BU" -> "MM") when it reads a tag.
QString canonicalLanguage(const QString& code)
{
    const QString trimmed = code.trimmed();
    if (trimmed.isEmpty()) {
        return {};
    }
    const QLocale::Language language = QLocale::codeToLanguage(trimmed);
    // A code that Qt does not know has no canonical form, so it is compared as given, in lower
    // case.
    if (language == QLocale::AnyLanguage || language == QLocale::C) {
        return trimmed.toLower();
    }
    return QLocale::languageToCode(language).toLower();
}

QString canonicalCountry(const QString& code)
{
    const QString trimmed = code.trimmed();
    if (trimmed.isEmpty()) {
        return {};
    }
    const QLocale::Territory territory = QLocale::codeToTerritory(trimmed);
    if (territory == QLocale::AnyTerritory) {
        return trimmed.toLower();
    }
    return QLocale::territoryToCode(territory).toLower();
}

} // namespace

std::optional<Language> languageForLocale(const QString& code, const QString& country)
{
    const QString lang = canonicalLanguage(code);
    const QString ctry = canonicalCountry(country);
    std::optional<Language> candidate;
    for (Language member : kAllLanguages) {
        if (languageCode(member).toLower() != lang) {
            continue;
        }
        // The first member of the language is kept as the fallback, so the order of kAllLanguages
        // matters: "zh" with "TW" gives zh_CN, while "zh" with "HK" goes on to the exact match
        // zh_HK.
        if (!candidate) {
            candidate = member;
        }
        if (!ctry.isEmpty() && languageCountry(member).toLower() == ctry) {
            return member;
        }
    }
    return candidate;
}
