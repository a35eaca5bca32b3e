/*
 * Turns raw device and connection state into what the indicators show: a signal level, or an icon
 * with colour and words. The functions keep no state and read the active language at each call, so
 * callers repeat the call after a language change. The tool tip and the dialog text share the same
 * phase and link labels, which keeps their wording alike.
 */
#include "app/device_page/home_indicators.h"

#include "app/l10n/app_l10n.h"
#include "kit/kit_colors.h"

#include <algorithm>

std::optional<int> signalLevelOf(const QString& signalQuality)
{
    bool ok = false;
    // Empty or non-numeric text fails here and yields no level, which differs from level 0.
    const qlonglong value = signalQuality.trimmed().toLongLong(&ok, 10);
    if (!ok) {
        return std::nullopt;
    }
    // Steps of 34: up to 33 gives 0, 34 to 67 gives 1, and 68 or more gives 2, so "75" is level 2.
    // Clamping before the cast keeps huge and negative numbers in range.
    return static_cast<int>(std::clamp<qlonglong>(value / 34, 0, 2));
}

ConnectionStatus ConnectionStatus::fromPhase(ConnectionPhase phase)
{
    const AppL10n& t = AppL10n::current();
    switch (phase) {
    case ConnectionPhase::connecting:
        return {HomeIcon::sync, kitColor(KitColor::indicatorBusy), t.connectionConnecting()};
    case ConnectionPhase::connected:
        return {HomeIcon::link, kitColor(KitColor::indicatorOk), t.connectionConnected()};
    case ConnectionPhase::disconnected:
        return {HomeIcon::linkOff, kitColor(KitColor::indicatorOff), t.connectionDisconnected()};
    // Leaves the switch for the return below, which also covers a value outside the enumerators.
    case ConnectionPhase::error:
        break;
    }
    return {HomeIcon::errorOutline, kitColor(KitColor::indicatorError), t.connectionError()};
}

QString linkLabel(LinkInUse link)
{
    const AppL10n& t = AppL10n::current();
    switch (link) {
    case LinkInUse::device:
        return t.linkLocalNetwork();
    case LinkInUse::platform:
        return t.linkCloudPlatform();
    case LinkInUse::disconnected:
        break;
    }
    return t.linkNotConnected();
}

QString connectionTooltip(ConnectionPhase phase, LinkInUse link)
{
    return ConnectionStatus::fromPhase(phase).label + QStringLiteral(" (") + linkLabel(link) + QStringLiteral(")");
}

QString connectionDialogText(ConnectionPhase phase, LinkInUse link)
{
    return AppL10n::current().connectionWithLink(ConnectionStatus::fromPhase(phase).label, linkLabel(link));
}

CloudIndicator cloudIndicator(LinkInUse link, const CloudFields& f)
{
    const AppL10n& t = AppL10n::current();
    // The link is checked before the fields, so values read earlier do not show while
    // disconnected.
    if (link == LinkInUse::disconnected) {
        return {HomeIcon::cloud, kitColor(KitColor::indicatorOff), t.cloudUnknown()};
    }
    if (link == LinkInUse::platform) {
        // A device reached through the platform has a working uplink.
        return {HomeIcon::cloudDone, kitColor(KitColor::indicatorOk), t.cloudConnected()};
    }
    // One reported uplink is enough for a status, and one working uplink for connected: cloud1
    // unset with cloud2 true shows connected, with cloud2 false disconnected.
    const bool hasStatus = f.cloud1.has_value() || f.cloud2.has_value();
    const bool connected = f.cloud1.value_or(false) || f.cloud2.value_or(false);
    CloudIndicator result;
    // Loading and failure show only while nothing is known, so a periodic refresh does not make a
    // known state flicker.
    if (f.loading && !hasStatus) {
        result = {HomeIcon::cloudSync, kitColor(KitColor::indicatorBusy), t.cloudLoading()};
    } else if (f.lastError && !hasStatus) {
        result = {HomeIcon::cloud, kitColor(KitColor::indicatorOff), t.cloudUnknownLoadFailed()};
    } else if (connected) {
        result = {HomeIcon::cloudDone, kitColor(KitColor::indicatorOk), t.cloudConnected()};
    } else {
        result = {HomeIcon::cloudOff, kitColor(KitColor::indicatorError), t.cloudDisconnected()};
    }
    // A failed refresh keeps the last known icon and only wraps its tool tip in the failure text.
    if (f.lastError && hasStatus) {
        result.tooltip = t.cloudRefreshFailed(result.tooltip);
    }
    return result;
}
