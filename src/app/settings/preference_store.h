#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>

class QSettings;

// The persistent key-value preference store: texts under keys ("app-config", "tos",
// "pp", "device_discovery.*"). Writes report whether they were stored.
class PreferenceStore {
public:
    virtual ~PreferenceStore() = default;

    virtual std::optional<QString> getString(const QString& key) const = 0;
    virtual bool setString(const QString& key, const QString& value) = 0;
    virtual bool remove(const QString& key) = 0;
    virtual QStringList keys() const = 0;
};

// The product's store: an INI file of its own (keys are kept verbatim, "/" included).
class FilePreferenceStore : public PreferenceStore {
public:
    explicit FilePreferenceStore(const QString& filePath);
    ~FilePreferenceStore() override;

    QString filePath() const;

    std::optional<QString> getString(const QString& key) const override;
    bool setString(const QString& key, const QString& value) override;
    bool remove(const QString& key) override;
    QStringList keys() const override;

    // <application support>/preferences.ini
    static QString defaultFilePath();

private:
    std::unique_ptr<QSettings> m_settings;
};

// A store in memory, for tests and tools. `failWrites` makes every write report failure.
class MemoryPreferenceStore : public PreferenceStore {
public:
    std::optional<QString> getString(const QString& key) const override;
    bool setString(const QString& key, const QString& value) override;
    bool remove(const QString& key) override;
    QStringList keys() const override;

    bool failWrites = false;
    int writeCount = 0;

private:
    std::map<QString, QString> m_values;
};
