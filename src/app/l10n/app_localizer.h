#pragma once

#include "app/settings/language.h"

#include <QObject>

#include <functional>
#include <stdexcept>

class AppL10n;
struct KitTexts;

// The active interface language. Setting another language makes AppL10n::current()
// answer in it, hands the kit its texts in it, and tells every open view to take its
// texts again, without a restart.
class AppLocalizer : public QObject {
    Q_OBJECT
public:
    static AppLocalizer& instance();

    Language language() const { return m_language; }
    void setLanguage(Language language);

    // Runs `apply` now and after every language change while `owner` lives. Views put
    // every setText of a user text in such a function.
    static void bind(QObject* owner, const std::function<void()>& apply);

signals:
    void languageChanged(Language language);

private:
    AppLocalizer();
    Language m_language = Language::zh_CN;
};

// The kit's texts in the catalogue's language.
KitTexts kitTextsFor(const AppL10n& l10n);

class UnsupportedLocaleError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// The catalogue for a locale: Chinese with country HK gives the Hong Kong catalogue;
// otherwise the language alone decides ("en", "ru", "zh"). Any other language throws
// UnsupportedLocaleError naming the locale.
const AppL10n& lookupAppL10n(const QString& languageCode, const QString& countryCode = {});
