#pragma once

#include "core/async/call_scope.h"
#include "ui/projects/logic/asset_device_list.h"
#include "ui/projects/logic/asset_manage_controller.h"
#include "ui/projects/logic/asset_point_list.h"
#include "ui/projects/projects_env.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class AppL10n;
class KitPagedList;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

// The list part both tabs share: cards in a pull-to-refresh list, a centred grey line
// when nothing is shown and "-- No more --" after the cards. A tab loads when it is
// made, when it is given a different reload counter, on a pull and after its own
// changes; a changed keyword only filters. The newest started load wins.
class AssetListTab : public QWidget {
    Q_OBJECT
public:
    AssetListTab(ProjectsEnvPtr env, brenmor_client::ProjectInfo project, QWidget* parent = nullptr);

    void setKeyword(const QString& keyword);
    void setReloadCounter(int counter);
    void reload();

    bool loading() const { return !m_listController || m_listController->loading(); }
    // The grey line shown instead of cards (empty while cards are shown).
    QString message() const;
    // The titles of the cards shown, in order.
    QStringList shownTitles() const;
    // The cards shown, in order.
    QList<QWidget*> shownCards() const;

signals:
    void loadFinished();

protected:
    virtual QCoro::Task<> load() = 0;
    // Adds the cards of the items that match the keyword; gives their number.
    virtual int buildCards(QVBoxLayout* column) = 0;
    virtual QString emptyText(bool searching) const = 0;
    void showItems();
    // Follows the tab's controller: a started load shows the wait (while nothing is
    // shown), a failed one is toasted with `failedText`, an ended one is shown.
    void bindController(AssetListController& controller, QString (AppL10n::*failedText)() const);
    // Ends a load: shows the items and ends a pull.
    void finishLoad();

    ProjectsEnvPtr m_env;
    brenmor_client::ProjectInfo m_project;
    QString m_keyword;
    QWidget* m_cards; // the column of cards
    // The tab's calls: they end with it.
    CallScope m_calls;

private:
    AssetListController* m_listController = nullptr;
    KitPagedList* m_list;
    QLabel* m_message;
    QLabel* m_end;
    int m_reloadCounter = 0;
};

// The devices bound to the project: open, edit, start a work order, unbind.
class DeviceManageTab : public AssetListTab {
    Q_OBJECT
public:
    DeviceManageTab(ProjectsEnvPtr env, brenmor_client::ProjectInfo project, QWidget* parent = nullptr);

    const std::vector<AssetDeviceItem>& items() const { return m_controller.items(); }
    void openDevice(const AssetDeviceItem& item);
    void unbind(const AssetDeviceItem& item);
    void edit(const AssetDeviceItem& item);
    void createWorkorder(const AssetDeviceItem& item);

protected:
    QCoro::Task<> load() override;
    int buildCards(QVBoxLayout* column) override;
    QString emptyText(bool searching) const override;

private:
    QCoro::Task<> runOpen(AssetDeviceItem item);
    QCoro::Task<> runUnbind(AssetDeviceItem item);
    QCoro::Task<> runEdit(AssetDeviceItem item);
    QWidget* makeCard(const AssetDeviceItem& item);

    AssetDeviceListController m_controller;
};

// The project's monitoring points: edit, start a work order, delete.
class PointManageTab : public AssetListTab {
    Q_OBJECT
public:
    PointManageTab(ProjectsEnvPtr env, brenmor_client::ProjectInfo project, QWidget* parent = nullptr);

    const std::vector<AssetPointItem>& items() const { return m_controller.items(); }
    void edit(const AssetPointItem& item);
    void remove(const AssetPointItem& item);
    void createWorkorder(const AssetPointItem& item);

protected:
    QCoro::Task<> load() override;
    int buildCards(QVBoxLayout* column) override;
    QString emptyText(bool searching) const override;

private:
    QCoro::Task<> runEdit(AssetPointItem item);
    QCoro::Task<> runRemove(AssetPointItem item);
    QWidget* makeCard(const AssetPointItem& item);

    AssetPointListController m_controller;
};

// A project's asset management: the tabs of its devices and its monitoring points under
// one search, and the button that binds a device or adds a point.
class AssetManagePage : public QWidget {
    Q_OBJECT
public:
    enum class Tab { device, monitoringPoint };

    AssetManagePage(ProjectsEnvPtr env, brenmor_client::ProjectInfo project, QWidget* parent = nullptr);

    Tab currentTab() const { return m_tab; }
    void setCurrentTab(Tab tab);
    QLineEdit* searchField() const { return m_search; }
    QPushButton* createButton() const { return m_create; }
    DeviceManageTab* deviceTab() const { return m_devices; }
    PointManageTab* pointTab() const { return m_points; }

    // "Bound Device" or "Add Monitoring Point", by the current tab.
    void create();

private:
    QCoro::Task<> runCreate(Tab tab);
    void updateTexts();

    ProjectsEnvPtr m_env;
    brenmor_client::ProjectInfo m_project;
    Tab m_tab = Tab::device;
    int m_deviceReload = 0;
    int m_pointReload = 0;
    QPushButton* m_deviceSwitch;
    QPushButton* m_pointSwitch;
    QPushButton* m_create;
    QLineEdit* m_search;
    QStackedWidget* m_stack;
    DeviceManageTab* m_devices;
    PointManageTab* m_points;
    CallScope m_calls;
};
