/*
 * Keeps texts under string keys, either in an INI file through QSettings or in a map in memory. In
 * the file store a key is encoded on its way into QSettings and decoded again when the keys are
 * listed, so callers see their own spelling. File writes are synced at once, and the status after
 * the sync is what the caller gets back.
 */
#include "app/settings/preference_store.h"

#include "core/folders.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {

// QSettings treats "/" and "\" in keys as group separators; keep keys verbatim by
// percent-encoding those and "%" itself.
QString encodeKey(const QString& key)
{
    QString out;
    for (const QChar c : key) {
        // "a/b" is stored as "a%2fb". Encoding "%" as "%25" keeps the mapping reversible: a key
        // that already reads "a%2fb" becomes "a%252fb" and does not collide with "a/b".
        if (c == u'%' || c == u'/' || c == u'\\') {
            out += QStringLiteral("%%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        } else {
            out += c;
        }
    }
    return out;
}

QString decodeKey(const QString& key)
{
    QString out;
    for (qsizetype i = 0; i < key.size(); ++i) {
        // Two characters must follow the "%"; a shorter tail, or one that is not hexadecimal, is
        // copied as it stands.
        if (key.at(i) == u'%' && i + 2 < key.size()) {
            bool ok = false;
            const ushort code = key.mid(i + 1, 2).toUShort(&ok, 16);
            if (ok) {
                out += QChar(code);
                // Skips the two digits; the loop's own step then passes the "%".
                i += 2;
                continue;
            }
        }
        out += key.at(i);
    }
    return out;
}

} // namespace

FilePreferenceStore::FilePreferenceStore(const QString& filePath)
{
    QDir().mkpath(QFileInfo(filePath).absolutePath());
    m_settings = std::make_unique<QSettings>(filePath, QSettings::IniFormat);
}

// Defined here because the header only declares QSettings, and unique_ptr needs the complete type
// to delete it.
FilePreferenceStore::~FilePreferenceStore() = default;

QString FilePreferenceStore::filePath() const
{
    return m_settings->fileName();
}

std::optional<QString> FilePreferenceStore::getString(const QString& key) const
{
    const QVariant v = m_settings->value(encodeKey(key));
    // An invalid variant means that the key is absent, which callers can tell apart from a stored
    // empty text.
    if (!v.isValid()) {
        return std::nullopt;
    }
    return v.toString();
}

bool FilePreferenceStore::setString(const QString& key, const QString& value)
{
    m_settings->setValue(encodeKey(key), value);
    // setValue alone may leave the change in memory; the sync writes it out, so that the status
    // can tell of a failed write.
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}

bool FilePreferenceStore::remove(const QString& key)
{
    m_settings->remove(encodeKey(key));
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}

QStringList FilePreferenceStore::keys() const
{
    QStringList out;
    for (const QString& k : m_settings->allKeys()) {
        out.append(decodeKey(k));
    }
    return out;
}

QString FilePreferenceStore::defaultFilePath()
{
    return AppFolders::appSupportDir() + QStringLiteral("/preferences.ini");
}

std::optional<QString> MemoryPreferenceStore::getString(const QString& key) const
{
    const auto it = m_values.find(key);
    if (it == m_values.end()) {
        return std::nullopt;
    }
    return it->second;
}

bool MemoryPreferenceStore::setString(const QString& key, const QString& value)
{
    // Counted before the failure check, so refused calls to setString count too; remove does not
    // touch the counter.
    ++writeCount;
    if (failWrites) {
        return false;
    }
    m_values[key] = value;
    return true;
}

bool MemoryPreferenceStore::remove(const QString& key)
{
    if (failWrites) {
        return false;
    }
    m_values.erase(key);
    return true;
}

QStringList MemoryPreferenceStore::keys() const
{
    QStringList out;
    for (const auto& [k, v] : m_values) {
        out.append(k);
    }
    return out;
}
