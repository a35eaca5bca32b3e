/*
 * Copies a history row into a map keyed by field name, with `ts` as a qlonglong whatever
 * std::int64_t is.
 */
#include "storage/displacement_row.h"

QVariantMap DisplacementRow::toMap() const
{
    return QVariantMap {
        {QStringLiteral("targetId"), targetId},
        {QStringLiteral("ts"), QVariant::fromValue<qlonglong>(ts)},
        {QStringLiteral("sigmaX"), sigmaX},
        {QStringLiteral("sigmaY"), sigmaY},
        {QStringLiteral("x"), x},
        {QStringLiteral("y"), y},
        {QStringLiteral("r"), r},
    };
}
