/*
 * Filters the picker's targets by lower-casing both sides, and settles which id it returns.
 */
#include "ui/targets/logic/target_search.h"

QList<Target> searchTargets(const QList<Target>& targets, const QString& text)
{
    const QString needle = text.toLower();
    QList<Target> shown;
    for (const Target& target : targets) {
        if (needle.isEmpty() || (target.name + target.targetId).toLower().contains(needle))
            shown.append(target);
    }
    return shown;
}

// Presence decides, not content: a tapped id that is empty still wins over the given one.
QString pickedTargetId(const std::optional<QString>& tapped, const std::optional<QString>& given)
{
    if (tapped)
        return *tapped;
    return given.value_or(QString());
}
