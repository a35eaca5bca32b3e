/*
 * Filters the push connection's state changes down to the few worth a banner, and maps sub-page
 * keys to pages. Each new state passes through onState, which compares it with the state kept from
 * the previous call and lets bannerOf choose text, theme and duration. The caller supplies the
 * time, so no clock is read here.
 */
#include "ui/device_home/logic/device_page_rules.h"

#include "app/l10n/app_l10n.h"

ConnectionAnnouncer::ConnectionAnnouncer(
    qint64 openedAtMs, WebSocketState current, std::chrono::milliseconds quietPeriod)
    : m_openedAtMs(openedAtMs)
    , m_previous(std::move(current))
    , m_quiet(quietPeriod)
{
}

std::optional<ConnectionBanner> ConnectionAnnouncer::onState(const WebSocketState& state, qint64 nowMs)
{
    const bool changed = state.phase != m_previous.phase || state.error != m_previous.error;
    // Stored before the early return: a connection made in the quiet period is not announced later
    // when the same state is reported again.
    m_previous = state;
    // The bound itself is still quiet: opened at 1000 with a period of 500, a change at 1500 is
    // silent and one at 1501 is announced.
    if (!changed || nowMs <= m_openedAtMs + m_quiet.count()) {
        return std::nullopt;
    }
    return bannerOf(state.phase);
}

std::optional<ConnectionBanner> ConnectionAnnouncer::bannerOf(WebSocketPhase phase)
{
    using namespace std::chrono_literals;
    const AppL10n& l10n = AppL10n::current();
    switch (phase) {
    case WebSocketPhase::connected:
        return ConnectionBanner {l10n.bannerWebSocketConnected(), ConnectionBanner::Theme::success, 1200ms};
    case WebSocketPhase::error:
        return ConnectionBanner {l10n.bannerWebSocketError(), ConnectionBanner::Theme::error, 3000ms};
    case WebSocketPhase::disconnected:
        return ConnectionBanner {l10n.bannerWebSocketDisconnected(), ConnectionBanner::Theme::warning, 1200ms};
    case WebSocketPhase::connecting:
        break;
    }
    return std::nullopt;
}

DeviceSubPage subPageForKey(const QString& key)
{
    if (key == QLatin1String("targetManage")) {
        return DeviceSubPage::targetManage;
    }
    if (key == QLatin1String("fusionManage")) {
        return DeviceSubPage::fusionManage;
    }
    if (key == QLatin1String("otaUpdate")) {
        return DeviceSubPage::otaUpdate;
    }
    if (key == QLatin1String("viewImage")) {
        return DeviceSubPage::viewImage;
    }
    return DeviceSubPage::empty;
}
