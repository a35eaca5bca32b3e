/*
 * Runs the update check. checkOncePerProcess() starts checkForUpdate(), which awaits the program's
 * version, then fetchVersionInfos(), and hands the windows entry to showDialog when offersUpdate()
 * agrees. fetchVersionInfos() reports failure by throwing; checkForUpdate() catches it, logs it
 * and answers false. The shared manager sits in g_instance, which initInstance() fills once and
 * freeInstance() empties.
 */
#include "app/update/update_manager.h"

#include "core/log.h"
#include "core/outside_addresses.h"
#include "core/reply_guard.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QWidget>

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <utility>

namespace {

UpdateManager* g_instance = nullptr;

} // namespace

UpdateManager::UpdateManager(Deps deps, QObject* parent)
    : QObject(parent)
    , m_deps(std::move(deps))
{
    // A missing host or version source gets its default here, so both can be called later without
    // a test; showDialog stays optional.
    if (!m_deps.updateHost) {
        m_deps.updateHost = [] { return OutsideAddresses::current().updateHost; };
    }
    if (!m_deps.version) {
        m_deps.version = appVersionReader();
    }
}

void UpdateManager::initInstance(Deps deps)
{
    if (!g_instance) {
        g_instance = new UpdateManager(std::move(deps));
    }
}

void UpdateManager::freeInstance()
{
    // The pointer is cleared before the delete runs, so nothing reaches a half-destroyed manager
    // through it.
    delete std::exchange(g_instance, nullptr);
}

UpdateManager& UpdateManager::instance()
{
    if (!g_instance) {
        initInstance(Deps {});
    }
    return *g_instance;
}

QCoro::Task<VersionInfos> UpdateManager::fetchVersionInfos()
{
    QString host = m_deps.updateHost();
    // A host that ends in "//" still joins to "/version.json" with a single slash.
    while (host.endsWith(u'/')) {
        host.chop(1);
    }
    const QUrl url(host + QStringLiteral("/version.json"));
    // An empty host leaves a URL without a scheme, so it is refused here too, before any request.
    if (!url.isValid() || url.scheme().toLower() != u"https") {
        throw std::runtime_error("the update host must be an https address: " + host.toStdString());
    }
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setSslConfiguration(m_deps.ssl ? *m_deps.ssl : QSslConfiguration::defaultConfiguration());
    // Redirects are followed, but not from https down to http, so the check above also holds for
    // the final address.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = manager.get(request);
    ReplyGuard guard(reply,
        ReplyLimits {inputlimits::kUpdateInfoBytes, std::chrono::milliseconds(m_deps.settings.requestTimeoutMs),
            QStringLiteral("the update host")});
    co_await reply;
    reply->deleteLater();
    const ReplyOutcome outcome = guard.outcome();
    if (!outcome.complete()) {
        throw std::runtime_error(outcome.text.toStdString());
    }
    if (reply->error() != QNetworkReply::NoError) {
        throw std::runtime_error(reply->errorString().toStdString());
    }
    const int status = *outcome.status;
    if (status < 200 || status >= 300) {
        throw std::runtime_error("HTTP status " + std::to_string(status));
    }
    co_return VersionInfos::fromJson(parseJson(guard.takeBody()));
}

QCoro::Task<bool> UpdateManager::checkForUpdate(QPointer<QWidget> context)
{
    try {
        const AppVersionInfo version = co_await m_deps.version();
        bool ok = false;
        const qint64 build = version.buildNumber.trimmed().toLongLong(&ok);
        if (!ok) {
            throw std::runtime_error("the build number is not an integer: " + version.buildNumber.toStdString());
        }
        const VersionInfos infos = co_await fetchVersionInfos();
        // The page may have closed during the two waits; the QPointer then reads null.
        if (!context) {
            co_return false;
        }
        if (!offersUpdate(build, infos)) {
            co_return false;
        }
        if (m_deps.showDialog) {
            m_deps.showDialog(context, *infos.windows);
        }
        co_return true;
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("检查更新失败: ") + QString::fromUtf8(e.what()));
    }
    co_return false;
}

void UpdateManager::checkOncePerProcess(QWidget* context)
{
    if (m_checked) {
        return;
    }
    // Set before the check starts, so a failed check is not repeated and a call during its waits
    // returns at once.
    m_checked = true;
    checkForUpdate(context);
}
