/*
 * Turns the strings of a TXT record into device fields in two steps: they are joined into one
 * text, then split again into keys and values. A line break inside a string therefore starts a new
 * entry.
 */
#include "discovery/device_txt.h"

QString txtRecordText(const QList<QByteArray>& strings)
{
    QStringList lines;
    lines.reserve(strings.size());
    for (const QByteArray& s : strings) {
        lines.append(QString::fromUtf8(s));
    }
    return lines.join(QLatin1Char('\n'));
}

QMap<QString, QString> parseTxtLines(const QString& text)
{
    QMap<QString, QString> values;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& rawLine : lines) {
        const QString line = rawLine.trimmed();
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0) {
            values.insert(line, QString());
        } else {
            values.insert(line.left(eq), line.mid(eq + 1));
        }
    }
    return values;
}

DeviceTxt readDeviceTxt(const QString& text)
{
    const QMap<QString, QString> values = parseTxtLines(text);
    DeviceTxt txt;
    txt.deviceId = values.value(QStringLiteral("deviceId"));
    // Looked up rather than read with a default, to tell "deviceModel=", an empty model, from a
    // missing key, no model.
    const auto model = values.constFind(QStringLiteral("deviceModel"));
    if (model != values.constEnd()) {
        txt.model = *model;
    }
    txt.name = values.value(QStringLiteral("deviceName"));
    if (txt.name.isEmpty()) {
        txt.name = txt.deviceId;
    }
    txt.path = values.value(QStringLiteral("path"));
    return txt;
}
