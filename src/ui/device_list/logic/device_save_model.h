#pragma once

#include "ui/device_list/logic/device_save_item.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// The manual add form without its widgets: three texts, the identifier rule, and the
// save flow. The save handler stores the device; the form reports success only once
// it completed, and a failed save shows its error and keeps the form open.
class DeviceSaveModel : public QObject {
    Q_OBJECT
public:
    struct Deps {
        std::function<QCoro::Task<>(DeviceSaveItem)> onSave;
        std::function<void(const QString&)> showSuccess; // "successful", 3 s
        std::function<void(const QString&)> showError;
        std::function<void()> close;
    };

    explicit DeviceSaveModel(Deps deps, QObject* parent = nullptr);

    const QString& identifier() const { return m_identifier; }
    const QString& name() const { return m_name; }
    const QString& ip() const { return m_ip; }
    void setIdentifier(const QString& text);
    void setName(const QString& text);
    void setIp(const QString& text);

    // "Add" is enabled while the identifier (untrimmed) is not empty and no save runs.
    bool canSave() const;
    bool saving() const { return m_saving; }
    // The identifier field's error, shown once it was edited or a save was tried.
    std::optional<QString> identifierError() const;
    // What is wrong with an identifier, in the active language: blank, too long, or
    // holding a character that a folder name cannot ("/", "\", ":", control characters,
    // or being "." or ".."). None for a good one.
    static std::optional<QString> identifierErrorOf(const QString& identifier);

    // The item the texts make, or none when the identifier is blank.
    static std::optional<DeviceSaveItem> itemOf(const QString& identifier, const QString& name, const QString& ip);

    QCoro::Task<> save();

signals:
    void changed();

private:
    Deps m_deps;
    QString m_identifier;
    QString m_name;
    QString m_ip;
    bool m_identifierTouched = false;
    bool m_validated = false;
    bool m_saving = false;
};
