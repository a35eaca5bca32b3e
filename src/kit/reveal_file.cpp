/*
 * Shows a file in the system's file manager, by one route per platform. Windows and macOS start a
 * detached process and return whatever comes of it. Linux asks over D-Bus and, when the message
 * cannot be sent, falls through to opening the containing folder, as other platforms do.
 */
#include "kit/reveal_file.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QUrl>

#if defined(Q_OS_LINUX)
#include <QDBusConnection>
#include <QDBusMessage>
#endif

void revealInFileManager(const QString& path)
{
    const QFileInfo info(path);
#if defined(Q_OS_WIN)
    QProcess::startDetached(QStringLiteral("explorer.exe"),
        {QStringLiteral("/select,") + QDir::toNativeSeparators(info.absoluteFilePath())});
    return;
#elif defined(Q_OS_MACOS)
    QProcess::startDetached(QStringLiteral("open"), {QStringLiteral("-R"), info.absoluteFilePath()});
    return;
#elif defined(Q_OS_LINUX)
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"), QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("ShowItems"));
    call << QStringList {QUrl::fromLocalFile(info.absoluteFilePath()).toString()} << QString();
    QDBusConnection bus = QDBusConnection::sessionBus();
    // send() does not wait for a reply: true means that the message was queued, not that a window
    // opened.
    if (bus.isConnected() && bus.send(call)) {
        return;
    }
#endif
    QDesktopServices::openUrl(QUrl::fromLocalFile(info.absolutePath()));
}
