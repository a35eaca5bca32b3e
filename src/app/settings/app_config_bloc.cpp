/*
 * Holds the current settings and passes every change through publish(), which compares, stores and
 * signals. The switch methods reach it by switchTo(), which hands the settings to the writer
 * first; loaded settings and connectivity reports go to publish() directly and so are not written.
 * Listeners get the new and the previous state together.
 */
#include "app/settings/app_config_bloc.h"

#include "core/connectivity_watcher.h"

#include <QPointer>

namespace {
QPointer<AppConfigBloc> g_instance;
}

AppConfigBloc::AppConfigBloc(Writer writer, ConnectivityWatcher* watcher, QObject* parent)
    : QObject(parent)
    , m_writer(std::move(writer))
{
    setConnectivityWatcher(watcher);
}

AppConfigBloc::~AppConfigBloc() = default;

void AppConfigBloc::setConnectivityWatcher(ConnectivityWatcher* watcher)
{
    // Drops the former subscription first, so that a replaced watcher no longer reports; a null
    // watcher leaves no subscription.
    disconnect(m_connectivity);
    if (watcher) {
        m_connectivity
            = connect(watcher, &ConnectivityWatcher::connectivityChanged, this, &AppConfigBloc::onConnectivity);
    }
}

AppConfigBloc* AppConfigBloc::instance()
{
    return g_instance;
}

void AppConfigBloc::setInstance(AppConfigBloc* bloc)
{
    g_instance = bloc;
}

void AppConfigBloc::switchFontFamily(const QString& name)
{
    switchTo(m_state.copyWith({.fontFamily = name}));
}

void AppConfigBloc::switchLanguage(Language language)
{
    switchTo(m_state.copyWith({.language = language}));
}

void AppConfigBloc::switchThemeColor(ThemeColor color)
{
    switchTo(m_state.copyWith({.themeColor = color}));
}

void AppConfigBloc::changeThemeMode(AppThemeMode mode)
{
    switchTo(m_state.copyWith({.themeMode = mode}));
}

void AppConfigBloc::switchDebugMode(bool flag)
{
    switchTo(m_state.copyWith({.debugMode = flag}));
}

void AppConfigBloc::switchAdvancedMode(bool flag)
{
    switchTo(m_state.copyWith({.advancedMode = flag}));
}

void AppConfigBloc::replaceState(const AppConfig& config)
{
    publish(config);
}

void AppConfigBloc::close()
{
    disconnect(m_connectivity);
}

void AppConfigBloc::switchTo(const AppConfig& next)
{
    // The write is started and its result ignored; a failed write leaves the state in
    // force for this run and the previous text for the next start.
    if (m_writer) {
        (void)m_writer(next.toAppConfigPo());
    }
    publish(next);
}

void AppConfigBloc::publish(const AppConfig& next)
{
    if (next == m_state) {
        return;
    }
    // Copied before the overwrite because the signal carries both; m_state is set before the
    // signal, so a slot that reads state() sees the new value.
    const AppConfig previous = m_state;
    m_state = next;
    emit stateChanged(m_state, previous);
}

// An empty report is remembered, but netConnect keeps its value. After {wifi}, {} and {wifi}, the
// last report passes the repeat check, yet publish() finds nothing changed. Of several kinds the
// first counts.
void AppConfigBloc::onConnectivity(const QList<ConnectionKind>& kinds)
{
    if (m_lastConnectivity && *m_lastConnectivity == kinds) {
        return;
    }
    m_lastConnectivity = kinds;
    if (kinds.isEmpty()) {
        return;
    }
    publish(m_state.copyWith({.netConnect = kinds.first()}));
}
