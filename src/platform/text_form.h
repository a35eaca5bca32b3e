/*
 * Builds log text for records from overloads of textForm(), which TextForm::field() picks by the
 * field's type. Optionals and lists call textForm() again for their content, so an optional list
 * of records needs no code of its own.
 */
#pragma once

#include "core/json.h"
#include "core/optional_json.h"
#include "platform/enum_text.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace brenmor_client {

// Text forms of record fields for log lines: "Name{a: 1, b: null}". JSON values are
// written compactly with every secret value shown as "***".
QString textForm(const QString& value);
QString textForm(std::int64_t value);
QString textForm(int value);
QString textForm(double value);
QString textForm(bool value);
QString textForm(const Json& value);
QString textForm(const OptionalJson& value);
QString textForm(const QStringList& value);

template <PlatformEnum E> QString textForm(E value)
{
    return toShortString(value);
}

// The constraint limits this overload to types with a toString(), so it does not compete for the
// others.
template <typename T>
requires requires(const T& t)
{
    t.toString();
}
QString textForm(const T& value)
{
    return value.toString();
}

template <typename T> QString textForm(const std::optional<T>& value)
{
    return value ? textForm(*value) : QStringLiteral("null");
}

// The values 1 and 2 give "[1, 2]"; an empty vector gives "[]".
template <typename T> QString textForm(const std::vector<T>& values)
{
    QStringList parts;
    for (const T& v : values) {
        parts << textForm(v);
    }
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

class TextForm {
public:
    explicit TextForm(QString className)
        : m_text(std::move(className) + QLatin1Char('{'))
    {
    }

    template <typename T> TextForm& field(const char* name, const T& value)
    {
        if (!m_first) {
            m_text += QStringLiteral(", ");
        }
        m_first = false;
        m_text += QLatin1String(name) + QStringLiteral(": ") + textForm(value);
        return *this;
    }

    // The brace is added to a copy, so fields can still follow a call; without fields the result
    // is "Name{}".
    QString str() const { return m_text + QLatin1Char('}'); }

private:
    QString m_text;
    bool m_first = true;
};

} // namespace brenmor_client
