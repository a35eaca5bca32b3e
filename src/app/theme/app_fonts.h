#pragma once

#include <QFont>
#include <QString>

// The font families shipped with the application, registered on first use.
class AppFonts {
public:
    // The family to set for a settings font name: the registered family of a shipped
    // font, the platform's default for "local", the name itself otherwise ("宋体").
    static QString familyFor(const QString& settingsName);
    // A font of the settings name at the given pixel size (size <= 0 keeps the default).
    static QFont font(const QString& settingsName, int pixelSize = 0);
};
