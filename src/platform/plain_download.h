#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

class QNetworkAccessManager;

namespace brenmor_client {

struct DownloadLimits {
    qint64 maxBytes = 200LL * 1024 * 1024;
    // The download fails when no byte arrives for this long (there is no total limit).
    std::chrono::milliseconds stallTimeout {30000};
    QStringList allowedSchemes {QStringLiteral("http"), QStringLiteral("https")};
    // Told the bytes received so far and the announced total (-1 when unknown).
    std::function<void(qint64 received, qint64 total)> onProgress;
};

// A GET of an outside address with a plain client: no base address, no platform
// credentials or cookies, the body as raw bytes. Only addresses of the allowed schemes
// are fetched; redirects are followed only when they do not lower security. A body
// (declared or received) beyond maxBytes, a stall and any status outside 200 to 299 fail
// the download with ThingsboardError. Error texts never quote the address (it may carry
// a signature).
QCoro::Task<QByteArray> downloadWithLimits(QNetworkAccessManager* network, QString url, DownloadLimits limits);

} // namespace brenmor_client
