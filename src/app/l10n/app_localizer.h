#pragma once

#include "app/settings/language.h"

#include <QObject>
#include <QTranslator>

#include <functional>
#include <stdexcept>

class AppL10n;
class QWidget;
struct KitTexts;

// The active interface language. Setting another language makes AppL10n::current()
// answer in it, hands the kit its texts in it, loads Qt's own translations for it (the
// texts of Qt's dialogs: file dialogs, message boxes), and tells every open view to take
// its texts again, without a restart.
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
    void loadQtTranslations();

    Language m_language = Language::zh_CN;
    QTranslator* m_qtTranslator = nullptr;
};

// Keeps the title of `window` and the application's display name (which the system
// shows with the window) at the product name in the active language.
void followProductName(QWidget* window);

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
