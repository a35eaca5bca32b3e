/*
 * Assembles the settings the application starts with from the store, or from the defaults when
 * reading fails, and overlays the current kind of connection. The store is opened first because
 * the settings are read from it.
 */
#include "app/startup/start_repository.h"

#include "app/login/login_state.h"
#include "app/settings/app_config_cao.h"
#include "app/startup/console.h"
#include "core/async/detached.h"
#include "core/connectivity_watcher.h"
#include "core/error_text.h"
#include "core/log.h"

QCoro::Task<AppConfig> QuenloStartRepo::initApp()
{
    m_deps.storage->initSp();
    initDb();

    if (m_deps.login) {
        // A failed login restore is only printed: it neither delays nor fails the start.
        runDetached(m_deps.login->initialize(), [](std::exception_ptr error) {
            printToConsole(QStringLiteral("TbClientService 初始化失败: ") + exceptionText(error));
        });
    }

    AppConfigCao& cao = m_deps.storage->appConfigCao();
    AppConfig config;
    try {
        config = AppConfig::fromPo(cao.read());
    } catch (const std::exception& e) {
        // Unreadable stored settings would fail every start: the defaults take over
        // until the next change stores settings again.
        errorLog(QStringLiteral("读取应用设置失败，已使用默认设置: ") + QString::fromUtf8(e.what()));
        config = AppConfig::fromPo(cao.readDefaults());
    }

    QList<ConnectionKind> kinds;
    if (m_deps.connectivity) {
        kinds = co_await m_deps.connectivity->checkConnectivity();
    }
    // Without a watcher, or when it reports nothing, the connection kind from the settings stays.
    // Of several kinds, the first one counts.
    if (!kinds.isEmpty()) {
        config = config.copyWith({.netConnect = kinds.first()});
    }
    co_return config;
}

void QuenloStartRepo::initDb()
{
    m_deps.storage->initSp();
}
