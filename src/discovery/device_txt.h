#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// What a device advertises in the TXT record of its "_wydevice._tcp" service.
struct DeviceTxt {
    QString deviceId; // empty when absent
    std::optional<QString> model; // "deviceModel"; none when absent
    QString name; // "deviceName", else the device id
    QString path; // only logged

    bool operator==(const DeviceTxt&) const = default;
};

// The TXT strings as one text, one string per line (UTF-8).
QString txtRecordText(const QList<QByteArray>& strings);

// Splits the text into lines at each line break; each line is trimmed and split
// at the first "=" (further "=" stay in the value; a line without "=" is a key with
// an empty value). A later line with the same key replaces an earlier one.
QMap<QString, QString> parseTxtLines(const QString& text);

// The device's keys from the TXT text.
DeviceTxt readDeviceTxt(const QString& text);
