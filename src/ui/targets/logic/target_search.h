#pragma once

#include "model/target.h"

#include <QList>
#include <QString>

// The targets the picker lists for a search text: those whose name followed directly
// by their id contains the text, ignoring case, in the given order; all for an empty text.
QList<Target> searchTargets(const QList<Target>& targets, const QString& text);

// The id "Confirm" passes back: the last tapped one, else the given one, else "".
QString pickedTargetId(const std::optional<QString>& tapped, const std::optional<QString>& given);
