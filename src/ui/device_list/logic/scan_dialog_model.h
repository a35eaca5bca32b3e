#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>

// What the scan dialog is opened with: the cloud-platform flag, the label and value of
// its last check box, and the local-network and Wi-Fi hotspot flags.
struct ScanDialogRequest {
    bool cloudPlatform = false;
    QString lastCheckboxLabel;
    bool lastCheckboxValue = false;
    bool localNetwork = true;
    bool wifiHotspot = false;
};

// How the scan dialog closed, with its flags as they stood then (on Cancel too).
struct ScanDialogResult {
    bool cloudPlatform = false;
    bool confirmed = false;
    bool lastCheckbox = false;
    bool localNetwork = false;
    bool wifiHotspot = false;

    bool operator==(const ScanDialogResult&) const = default;
};

// The scan dialog's values and its Confirm rule. The hotspot flag has no row and passes
// through; the cloud row shows only while signed in.
class ScanDialogModel {
public:
    enum class ConfirmOutcome {
        close, // close with true
        noSourceSelected, // "Please select at least one scanning method"; stay
        cannotScanHotspots, // "Cannot scan nearby hotspots"; stay
    };

    struct Deps {
        // Whether a hotspot scan may start without asking for permissions; a throw is a
        // refusal.
        std::function<QCoro::Task<bool>()> canScanWithoutAsking;
        // The permission notice that asks for them; true when allowed.
        std::function<QCoro::Task<bool>()> requestWithNotice;
    };

    ScanDialogModel(const ScanDialogRequest& request, bool signedIn, Deps deps);

    bool showsCloudRow() const { return m_showsCloudRow; }

    bool localNetwork = true;
    bool cloudPlatform = false;
    bool wifiHotspot = false;
    bool lastCheckbox = false;

    // Confirm pressed: the outcome once the checks are done. The dialog ignores further
    // presses while isConfirming(). Callers keep the model alive until it finished.
    QCoro::Task<ConfirmOutcome> confirm();
    bool isConfirming() const { return m_confirming; }

    ScanDialogResult result(bool confirmed) const;

private:
    QCoro::Task<bool> hotspotScanAllowed();

    bool m_showsCloudRow;
    Deps m_deps;
    bool m_confirming = false;
};
