#pragma once

#include "app/settings/language.h"

#include <QFont>
#include <QString>
#include <QStringList>

// The font families shipped with the application, registered on first use.
class AppFonts {
public:
    // The family to set for a settings font name: the registered family of a shipped
    // font, the platform's default for "local", the name itself otherwise ("宋体").
    static QString familyFor(const QString& settingsName);
    // A font of the settings name at the given pixel size (size <= 0 keeps the default).
    static QFont font(const QString& settingsName, int pixelSize = 0);

    // The family the interface is set in for a settings font name and an interface
    // language: the font's own family, unless it lacks the alphabet of the language
    // (the shipped fonts have no Cyrillic): then the platform's font, which has both
    // that alphabet and Latin, so that one text is not set in two families. Chinese
    // characters always come from the system's fonts; Latin text beside them keeps the
    // chosen family.
    static QString uiFamilyFor(const QString& settingsName, Language language);
    static QFont uiFont(const QString& settingsName, Language language, int pixelSize = 0);
};
