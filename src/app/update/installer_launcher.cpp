/*
 * Passes an installer through three gates in turn: the file exists, the verifier accepts it for
 * the publisher, and the starter returns a process id. A failure at one gate is logged and ends
 * the attempt with false.
 */
#include "app/update/installer_launcher.h"

#include "core/log.h"

#include <QFileInfo>
#include <QProcess>

bool UnavailableSignatureVerifier::verify(const QString& path, const QString&)
{
    debugLog(QStringLiteral("无法校验安装程序签名，不启动: ") + path);
    return false;
}

std::optional<qint64> SystemProcessStarter::startDetached(const QString& path)
{
    qint64 pid = 0;
    if (!QProcess::startDetached(path, {}, QString(), &pid)) {
        return std::nullopt;
    }
    return pid;
}

bool startInstaller(const QString& path, const QString& publisher, SignatureVerifier& verifier, ProcessStarter& starter)
{
    if (!QFileInfo::exists(path)) {
        debugLog(QStringLiteral("文件不存在: ") + path);
        return false;
    }
    if (!verifier.verify(path, publisher)) {
        debugLog(QStringLiteral("安装程序签名校验失败: ") + path);
        return false;
    }
    // A starter that throws is treated like one that returns no id; an exception from the verifier
    // is outside this block and reaches the caller.
    try {
        const std::optional<qint64> pid = starter.startDetached(path);
        if (!pid) {
            debugLog(QStringLiteral("启动exe文件失败: ") + path);
            return false;
        }
        debugLog(QStringLiteral("启动exe文件成功，PID: ") + QString::number(*pid));
        return true;
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("启动exe文件失败: ") + QString::fromUtf8(e.what()));
        return false;
    }
}
