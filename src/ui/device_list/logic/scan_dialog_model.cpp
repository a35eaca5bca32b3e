/*
 * Keeps the scan dialog's flags apart from its widgets and decides what Confirm leads to: at least
 * one source is needed, and hotspots also need permission.
 */
#include "ui/device_list/logic/scan_dialog_model.h"

ScanDialogModel::ScanDialogModel(const ScanDialogRequest& request, bool signedIn, Deps deps)
    : localNetwork(request.localNetwork)
    , cloudPlatform(request.cloudPlatform)
    , wifiHotspot(request.wifiHotspot)
    , lastCheckbox(request.lastCheckboxValue)
    , m_showsCloudRow(signedIn)
    , m_deps(std::move(deps))
{
}

ScanDialogResult ScanDialogModel::result(bool confirmed) const
{
    // Filled by position: all fields are bool, so a swapped order would still compile.
    return ScanDialogResult {cloudPlatform, confirmed, lastCheckbox, localNetwork, wifiHotspot};
}

// Tries the silent check first and the notice only when that refuses. A missing handler or a throw
// counts as a refusal.
QCoro::Task<bool> ScanDialogModel::hotspotScanAllowed()
{
    bool allowed = false;
    try {
        if (m_deps.canScanWithoutAsking) {
            allowed = co_await m_deps.canScanWithoutAsking();
        }
    } catch (...) {
        allowed = false;
    }
    if (allowed) {
        co_return true;
    }
    try {
        if (m_deps.requestWithNotice) {
            allowed = co_await m_deps.requestWithNotice();
        }
    } catch (...) {
        allowed = false;
    }
    co_return allowed;
}

QCoro::Task<ScanDialogModel::ConfirmOutcome> ScanDialogModel::confirm()
{
    if (!localNetwork && !wifiHotspot && !cloudPlatform) {
        co_return ConfirmOutcome::noSourceSelected;
    }
    if (wifiHotspot) {
        m_confirming = true;
        const bool allowed = co_await hotspotScanAllowed();
        // Reached after a handler's throw too, since hotspotScanAllowed() catches it; otherwise
        // Confirm would stay blocked.
        m_confirming = false;
        if (!allowed) {
            co_return ConfirmOutcome::cannotScanHotspots;
        }
    }
    co_return ConfirmOutcome::close;
}
