#pragma once

#include "core/app_language.h"

#include <QString>

#include <array>
#include <optional>

// The four interface languages, in stored order (the position is the stored index).
enum class Language { zh_CN = 0, zh_HK = 1, en_US = 2, ru_RU = 3 };

inline constexpr std::array<Language, 4> kAllLanguages {
    Language::zh_CN, Language::zh_HK, Language::en_US, Language::ru_RU};

// The member at a stored index, or nothing outside 0..3.
std::optional<Language> languageFromIndex(qint64 index);
int languageIndex(Language language);

// Language and country code of the member's locale ("zh"/"CN", "zh"/"HK", "en"/"US", "ru"/"RU").
QString languageCode(Language language);
QString languageCountry(Language language);
// "zh_CN", "zh_HK", "en_US", "ru_RU".
QString languageLocaleTag(Language language);
// The label, the same in every interface language: "简体中文", "繁體中文", "English", "Русский".
QString languageLabel(Language language);

// The core library's language of the same member.
AppLanguage toAppLanguage(Language language);

// The member for a system locale given by its language and country code (country may be
// empty): the first member of the same language, or at once the member whose language and
// country both match. Codes are compared in lower case in their canonical form. Nothing when
// no member speaks the language.
std::optional<Language> languageForLocale(const QString& languageCode, const QString& countryCode);
