#pragma once

#include "app/pages/page_context.h"
#include "ui/device_list/device_item.h"
#include "ui/device_list/logic/device_card_model.h"
#include "ui/device_list/logic/device_list_model.h"

#include <QWidget>

#include <functional>
#include <memory>

class DeviceGrid;
class DeviceItem;
class KitAppBar;
class KitButton;
class PreferenceStore;
class QLabel;
class QLineEdit;
class QNetworkAccessManager;
class QProgressBar;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class TweenWifiIcon;
class WifiScanner;

// What the device list page is built with (productDeviceListDeps() in the application):
// the page context (the login state; full pages over the list, the add form, and their
// closing with back), and the list's own discovery, choices, probes and device steps.
struct DeviceListPageDeps {
    PageContextPtr context;
    DeviceListDiscoveryFactory makeDiscovery;
    PreferenceStore* preferences = nullptr;
    // The Wi-Fi scanner, made when the scan dialog first needs it.
    std::function<std::shared_ptr<WifiScanner>()> wifiScanner;
    // The probes' HTTP client (made by the page when none is given) and timing.
    std::shared_ptr<QNetworkAccessManager> probeNetwork;
    ReachabilityProbe::Timing probeTiming;
    PlatformActiveCheck checkActive;
    std::function<void(const std::optional<QString>&)> setPlatformEntityId;
    std::function<QCoro::Task<>(DiscoveredDevice)> openDevicePage;
    std::function<QCoro::Task<>(std::optional<QString> entityUuid, QString name)> renameOnDevice;
    // The update check of the process, started after the page's first frame.
    std::function<void(QWidget* page)> startUpdateCheck;
};

// The device home ("/wy_home"): the saved and found devices as a grid of cards, with
// search, scanning with a choice of sources, adding by hand, and the actions on each
// device.
class DeviceDiscoveryPage : public QWidget {
    Q_OBJECT
public:
    explicit DeviceDiscoveryPage(DeviceListPageDeps deps, QWidget* parent = nullptr);
    ~DeviceDiscoveryPage() override;

    DeviceListModel* model() const { return m_model; }
    DeviceGrid* grid() const { return m_grid; }

    // Parts the tests reach.
    KitAppBar* appBar() const { return m_bar; }
    QToolButton* searchButton() const { return m_searchAction; }
    QToolButton* scanButton() const { return m_scanAction; }
    QToolButton* addButton() const { return m_addAction; }
    QToolButton* floatingAddButton() const { return m_fab; }
    QLineEdit* searchField() const { return m_searchField; }
    QToolButton* clearSearchButton() const { return m_clearSearch; }
    bool showsSearchBar() const;
    bool showsNoMatch() const;
    bool showsPlaceholder() const;
    bool placeholderButtonsShown() const;
    bool gridIgnoresInput() const;
    QString placeholderTitle() const;
    QString placeholderText() const;
    QString headerText() const;
    bool headerShowsScanning() const;
    bool showsProgress() const;
    KitButton* placeholderScanButton() const { return m_emptyScan; }
    KitButton* placeholderAddButton() const { return m_emptyAdd; }

    // Opens the add form / the rename dialog (the card's edit button).
    void openAddForm();
    void editDevice(const DiscoveredDevice& device);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void render();
    void restyle();
    DeviceItem* makeCard(const DiscoveredDevice& device, QWidget* parent);
    DeviceItem::Handlers cardHandlers();
    std::shared_ptr<WifiScanner> scanner();
    bool signedIn() const;
    void placeFloatingButton();

    DeviceListPageDeps m_deps;
    DeviceListModel* m_model = nullptr;
    std::shared_ptr<WifiScanner> m_scanner;
    bool m_updateCheckStarted = false;

    QStackedWidget* m_bars;
    KitAppBar* m_bar;
    QToolButton* m_searchAction;
    QToolButton* m_scanAction;
    TweenWifiIcon* m_scanTween;
    QToolButton* m_addAction;
    QWidget* m_searchBar;
    QToolButton* m_searchBack;
    QLineEdit* m_searchField;
    QToolButton* m_clearSearch;

    QWidget* m_body;
    QWidget* m_noMatch;
    QLabel* m_noMatchIcon;
    QLabel* m_noMatchText;
    QWidget* m_placeholder;
    QLabel* m_placeholderIcon;
    QLabel* m_placeholderTitle;
    QLabel* m_placeholderText;
    QWidget* m_placeholderButtons;
    KitButton* m_emptyScan;
    KitButton* m_emptyAdd;
    QScrollArea* m_scroll;
    QProgressBar* m_progress;
    QLabel* m_header;
    QLabel* m_headerScanning;
    DeviceGrid* m_grid;
    QToolButton* m_fab;
};
