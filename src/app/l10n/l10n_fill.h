#pragma once

#include <QString>

#include <initializer_list>
#include <utility>

// Puts values into a catalogue text: every "{name}" whose name is listed is replaced by
// its value, in one pass, so a value that itself holds "{...}" stays as it is. Other
// braces are kept.
QString fillL10nTemplate(const QString& text, std::initializer_list<std::pair<QString, QString>> values);
