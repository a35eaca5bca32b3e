/*
 * Reads and writes the settings as JSON text in the preference store, and owns that store for the
 * application. SpStorage opens the store in initSp() and builds an AppConfigCao over it; before
 * that call, store() and appConfigCao() throw. Reading takes the stored text, else a text derived
 * from the system locale, else "{}", and passes it through the same parser.
 */
#include "app/settings/app_config_cao.h"

#include "app/settings/preference_store.h"

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <utility>

AppConfigCao::AppConfigCao(PreferenceStore& store, std::function<QLocale()> systemLocale)
    : m_store(store)
    , m_systemLocale(systemLocale ? std::move(systemLocale) : [] { return QLocale::system(); })
{
}

namespace {

std::optional<QString> derivedText(const QLocale& locale)
{
    // QLocale names a country even when the system gave none; the member it picks is the
    // same as for the language alone.
    const QStringList parts = locale.name().split(u'_');
    // A name such as "zh_CN" gives "zh" and "CN"; a name without "_" gives an empty country.
    const QString language = parts.value(0);
    const QString country = parts.size() > 1 ? parts.last() : QString();
    if (const auto member = languageForLocale(language, country)) {
        // Holds this one key only, so AppConfigPo::fromPo() fills in the defaults for the others.
        return QStringLiteral("{\"languageIndex\":%1}").arg(languageIndex(*member));
    }
    return std::nullopt;
}

} // namespace

AppConfigPo AppConfigCao::readDefaults() const
{
    return AppConfigPo::fromPo(parseJson(derivedText(m_systemLocale()).value_or(QStringLiteral("{}"))));
}

std::optional<QString> AppConfigCao::storedOrDerivedText() const
{
    if (auto stored = m_store.getString(QString::fromLatin1(kKey))) {
        return stored;
    }
    return derivedText(m_systemLocale());
}

AppConfigPo AppConfigCao::read() const
{
    const QString text = storedOrDerivedText().value_or(QStringLiteral("{}"));
    return AppConfigPo::fromPo(parseJson(text));
}

bool AppConfigCao::write(const AppConfigPo& po)
{
    return m_store.setString(QString::fromLatin1(kKey), QString::fromUtf8(po.toJsonText()));
}

namespace {

SpStorage* g_sharedStorage = nullptr;

} // namespace

void SpStorage::initInstance()
{
    if (!g_sharedStorage) {
        g_sharedStorage = new SpStorage(
            [] { return std::make_unique<FilePreferenceStore>(FilePreferenceStore::defaultFilePath()); });
    }
}

void SpStorage::freeInstance()
{
    // The pointer is already null when the delete runs, so a second call deletes nothing; a later
    // instance() creates a new storage whose store is not open yet.
    delete std::exchange(g_sharedStorage, nullptr);
}

SpStorage& SpStorage::instance()
{
    initInstance();
    return *g_sharedStorage;
}

SpStorage::SpStorage(Opener opener, std::function<QLocale()> systemLocale)
    : m_opener(std::move(opener))
    , m_systemLocale(std::move(systemLocale))
{
}

// Defined here, where PreferenceStore is a complete type, as unique_ptr needs to delete it.
SpStorage::~SpStorage() = default;

void SpStorage::initSp()
{
    if (m_store) {
        return;
    }
    // Kept local until checked: after a failed opening m_store is still null, so initSp() can be
    // called again.
    auto store = m_opener();
    if (!store) {
        throw std::runtime_error("the preference store could not be opened");
    }
    m_store = std::move(store);
    // Refers to *m_store; m_cao is declared after it and so is destroyed first.
    m_cao = std::make_unique<AppConfigCao>(*m_store, m_systemLocale);
}

PreferenceStore& SpStorage::store() const
{
    if (!m_store) {
        throw std::logic_error("SpStorage.initSp() has not run");
    }
    return *m_store;
}

AppConfigCao& SpStorage::appConfigCao() const
{
    if (!m_cao) {
        throw std::logic_error("SpStorage.initSp() has not run");
    }
    return *m_cao;
}
