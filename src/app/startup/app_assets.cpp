/*
 * Reads bundled UTF-8 text from the Qt resources under :/assets/ and computes text digests, so a
 * stored digest can be compared with a document's current wording.
 */
#include "app/startup/app_assets.h"

#include <QCryptographicHash>
#include <QFile>

QString readAssetText(const QString& relativePath)
{
    QFile file(QStringLiteral(":/assets/") + relativePath);
    if (!file.open(QIODevice::ReadOnly)) {
        throw AssetError("Unable to load asset: assets/" + relativePath.toStdString());
    }
    return QString::fromUtf8(file.readAll());
}

QString sha256Hex(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}
