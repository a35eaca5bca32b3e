#pragma once

#include "core/async/call_scope.h"
#include "ui/projects/logic/fusion_pages_controller.h"
#include "ui/projects/logic/fusion_rules.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class KitButton;
class PageRegistry;
class KitSwitch;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class WyDeviceBloc;

namespace brenmor_client {
class TbClientService;
}
namespace projects {
class SelectorRow;
}

// What the fusion pages need around them: the platform login, the open device (its
// local id, its attribute holder for the name, and its saved platform id and name), and
// the page stack with the frame (app bar and back arrow) a pushed page is shown in.
struct FusionLinks {
    using SavedDevice = FusionSavedDevice;
    QPointer<brenmor_client::TbClientService> platform;
    QString deviceId;
    QPointer<WyDeviceBloc> attributes;
    std::function<QCoro::Task<SavedDevice>(QString deviceId)> readSavedDevice;
    std::function<void(QWidget*)> push;
    std::function<void()> pop;
    std::function<QWidget*(std::function<QString()> title, QWidget* body)> frame;
};

// The pairings in which the open device takes part, by its role, with a search, and the
// calibrate, edit, delete and add actions.
class FusionManagePage : public QWidget {
    Q_OBJECT
public:
    explicit FusionManagePage(FusionLinks links, QWidget* parent = nullptr);

    QCoro::Task<> load();
    QCoro::Task<> calibrate(FusionItem item);
    QCoro::Task<> remove(FusionItem item);
    QCoro::Task<> edit(std::optional<FusionData> data);

    void setRole(fusion::Role role);
    std::vector<FusionItem> shown() const;
    const std::vector<FusionItem>& items() const { return m_controller.items(); }

private:
    void rebuild();
    QWidget* card(const FusionItem& item);
    QString ownName() const;

    FusionLinks m_links;
    QLineEdit* m_search;
    KitButton* m_add;
    QLabel* m_device;
    KitButton* m_asMaster;
    KitButton* m_asSlave;
    QVBoxLayout* m_cards;
    FusionManageController m_controller;
    fusion::Role m_role = fusion::Role::master;
    CallScope m_calls;
};

// Adds a pairing (no initial data) or edits one; calls `onSaved` and closes after a
// successful save.
class FusionSavePage : public QWidget {
    Q_OBJECT
public:
    FusionSavePage(
        FusionLinks links, std::optional<FusionData> initial, std::function<void()> onSaved, QWidget* parent = nullptr);

    QString title() const;
    bool editMode() const { return m_controller.editMode(); }

    QCoro::Task<> loadDevices();
    QCoro::Task<> loadTargets(bool preservePairs);
    void chooseDevice(bool master, const QString& id);
    void chooseTarget(bool master, const QString& key);
    void addPendingPair();
    void removePair(int position);
    std::optional<FusionData> validateForm();
    QCoro::Task<> save();

    QLineEdit* distanceField() const { return m_distance; }
    QLineEdit* heightField() const { return m_height; }
    QLineEdit* windowField() const { return m_window; }
    QLineEdit* angleField(int position) const;
    const std::vector<FusionPair>& pairs() const { return m_pairs; }
    const std::optional<QString>& masterId() const { return m_controller.masterId(); }
    const std::optional<QString>& slaveId() const { return m_controller.slaveId(); }
    const std::vector<FusionDeviceOption>& deviceOptions() const { return m_controller.deviceOptions(); }

private:
    void rebuild();
    void pickDevice(bool master);
    void pickTarget(bool master);
    QString deviceName(const QString& id) const;
    QWidget* pairCard(int position);
    void syncAngles();

    FusionLinks m_links;
    std::optional<FusionData> m_initial;
    std::function<void()> m_onSaved;
    QLineEdit* m_distance;
    QLineEdit* m_height;
    QLineEdit* m_window;
    projects::SelectorRow* m_master;
    projects::SelectorRow* m_slave;
    QLabel* m_locked;
    QVBoxLayout* m_targets;
    KitButton* m_save;
    FusionSaveController m_controller;
    std::vector<FusionPair> m_pairs;
    std::optional<QString> m_pendingMaster;
    std::optional<QString> m_pendingSlave;
    QMap<QString, QString> m_angles; // the rotation fields' texts by pair key
    QList<QPointer<QLineEdit>> m_angleFields;
    CallScope m_calls;
};

// Registers the device page's "fusionManage" sub-page.
void registerFusionViews(PageRegistry& pages);
