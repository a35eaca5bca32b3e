#pragma once

#include "core/number_text.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>

// Text forms of record fields for log lines: texts as they are, flags as
// "true"/"false", numbers in the client's one number form (a real keeps ".0"),
// nothing as "null", lists as "[a, b]", records and enumerations through their
// own toString().

inline QString textOf(const QString& value)
{
    return value;
}
inline QString textOf(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}
inline QString textOf(std::int64_t value)
{
    return formatNumber(value);
}
inline QString textOf(int value)
{
    return formatNumber(value);
}
inline QString textOf(double value)
{
    return formatNumber(value);
}

template <typename T>
requires requires(const T& t)
{
    t.toString();
}
QString textOf(const T& value)
{
    return value.toString();
}

template <typename E>
requires std::is_enum_v<E> QString textOf(E value)
{
    return toString(value);
}

template <typename T> QString textOf(const std::shared_ptr<const T>& value)
{
    return value ? textOf(*value) : QStringLiteral("null");
}

template <typename T> QString textOf(const std::optional<T>& value)
{
    return value ? textOf(*value) : QStringLiteral("null");
}

template <typename T> QString textOf(const QList<T>& values)
{
    QStringList parts;
    parts.reserve(values.size());
    for (const T& v : values) {
        parts << textOf(v);
    }
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// Builds "Name(field: value, field: value)".
class RecordText {
public:
    explicit RecordText(const char* typeName)
        : m_text(QString::fromLatin1(typeName) + QLatin1Char('('))
    {
    }

    template <typename T> RecordText& add(const char* name, const T& value) { return addText(name, textOf(value)); }

    RecordText& addText(const char* name, const QString& text)
    {
        if (m_count++ > 0) {
            m_text += QStringLiteral(", ");
        }
        m_text += QString::fromLatin1(name) + QStringLiteral(": ") + text;
        return *this;
    }

    QString str() const { return m_text + QLatin1Char(')'); }

private:
    QString m_text;
    int m_count = 0;
};
