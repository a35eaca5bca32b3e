/*
 * Writes the basic field types as log text, with an absent JSON value as "null" and a string list
 * as "[a, b]", the same shapes that the header's templates give.
 */
#include "platform/text_form.h"

#include "core/number_text.h"
#include "core/secret_mask.h"

#include <nlohmann/json.hpp>

namespace brenmor_client {

QString textForm(const QString& value)
{
    return value;
}

QString textForm(std::int64_t value)
{
    return QString::number(value);
}

QString textForm(int value)
{
    return QString::number(value);
}

QString textForm(double value)
{
    return formatNumber(value);
}

QString textForm(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Masking comes before dumping, so the text is built from the masked value alone.
QString textForm(const Json& value)
{
    return QString::fromStdString(dumpJson(maskSecrets(value)));
}

QString textForm(const OptionalJson& value)
{
    return value ? textForm(*value) : QStringLiteral("null");
}

QString textForm(const QStringList& value)
{
    return QLatin1Char('[') + value.join(QStringLiteral(", ")) + QLatin1Char(']');
}

} // namespace brenmor_client
