#pragma once

#include <QString>

// Settings of the update check and the installer download.
struct UpdateSettings {
    // The publisher that an installer's code signature must name.
    QString publisher = QStringLiteral("Tarvelin Vision Technology Co., Ltd.");
    // Installers larger than this are refused.
    qint64 maxInstallerBytes = 1024LL * 1024 * 1024;
    // A download that receives nothing for this long fails.
    int stallTimeoutMs = 30000;
    // The version file request's time-out.
    int requestTimeoutMs = 30000;
};
