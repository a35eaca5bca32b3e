#pragma once

#include "app/settings/app_config.h"

#include <QLocale>

#include <functional>
#include <memory>

class PreferenceStore;

// The settings' access to the preference store: the JSON text under "app-config".
class AppConfigCao {
public:
    static constexpr const char* kKey = "app-config";

    // `systemLocale` gives the operating system's preferred locale (QLocale::system()
    // unless a test passes its own).
    explicit AppConfigCao(PreferenceStore& store, std::function<QLocale()> systemLocale = {});

    // The stored settings. With nothing stored, the language comes from the system
    // locale (not stored). Throws JsonReadError for text that is not a JSON object or
    // holds a value of the wrong type.
    AppConfigPo read() const;
    // Stores the settings as compact JSON text; the store's success flag.
    bool write(const AppConfigPo& po);

    // The settings as when nothing is stored (the language from the system locale), for
    // stored settings that cannot be read.
    AppConfigPo readDefaults() const;

    // The text read() decodes: the stored one, or the derived {"languageIndex":i}, or
    // nothing when neither applies.
    std::optional<QString> storedOrDerivedText() const;

private:
    PreferenceStore& m_store;
    std::function<QLocale()> m_systemLocale;
};

// The one preference store of the application and the settings' access over it.
class SpStorage {
public:
    using Opener = std::function<std::unique_ptr<PreferenceStore>()>;

    // The store in the file of the application's preferences.
    // The composition root creates the one instance (initInstance) before anything uses
    // it and frees it (freeInstance) at exit, in reverse order of creation; a program
    // without that root (a test, a tool) gets one on first use that lives as long as
    // the process.
    static void initInstance();
    static void freeInstance();
    static SpStorage& instance();

    explicit SpStorage(Opener opener, std::function<QLocale()> systemLocale = {});
    ~SpStorage();

    // Opens the store once; later calls do nothing. Throws what the opener throws.
    void initSp();
    bool isOpen() const { return m_store != nullptr; }

    // Both require initSp() first (a programming error otherwise: std::logic_error).
    PreferenceStore& store() const;
    AppConfigCao& appConfigCao() const;

private:
    Opener m_opener;
    std::function<QLocale()> m_systemLocale;
    std::unique_ptr<PreferenceStore> m_store;
    std::unique_ptr<AppConfigCao> m_cao;
};
