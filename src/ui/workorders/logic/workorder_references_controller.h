#pragma once

#include "app/async/async_action.h"
#include "platform/workorder.h"
#include "ui/workorders/logic/workorder_detail_rules.h"
#include "ui/workorders/logic/workorder_labels.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class AppL10n;

namespace brenmor_client {
class ThingsboardClient;
struct ProjectInfo;
} // namespace brenmor_client

// What the reference flows ask of the page: its sheets, confirmations and the pages a
// reference opens.
struct WorkorderReferencesAsk {
    // The entity type of a new relation ("PROJECT", "POINT", "ALARM", "DEVICE"); none
    // when cancelled.
    std::function<QCoro::Task<std::optional<QString>>()> entityType;
    // One entity of a type (within a project for points and alarms), leaving out the
    // excluded ids; none when cancelled.
    std::function<QCoro::Task<std::optional<WorkorderRefSelection>>(
        QString entityType, std::optional<QString> projectId, QStringList excludedIds)>
        ref;
    // Whether the user confirms adding `selection` in the role ("ASSIGNEE",
    // "COLLABORATOR", "RELATED"), and removing a reference.
    std::function<QCoro::Task<bool>(WorkorderRefSelection selection, QString role)> confirmAdd;
    std::function<QCoro::Task<bool>()> confirmRemove;

    // The pages a reference opens (an empty entry opens nothing).
    std::function<void(const brenmor_client::ProjectInfo& project)> openProject;
    std::function<void(const brenmor_client::ProjectInfo& project, QStringList pointIds)> openPoint;
    // A platform device: its local row saved first, then its page opened.
    std::function<QCoro::Task<>(QString deviceId, QString entityId, QString name)> saveDevice;
    std::function<void(const WorkorderDeviceTarget& device)> openDevice;
};

// The reference sections' flows without widgets: the shown titles of a detail's related
// entities, adding a reference (through the selector sheets and a confirmation), removing
// one, and opening one (a project, a point in its project, a device, an alarm's card).
// A flow runs in the call scope current when it starts (the page's); once the controller
// is gone a flow touches nothing of it.
class WorkorderReferencesController : public QObject {
    Q_OBJECT
public:
    WorkorderReferencesController(
        brenmor_client::ThingsboardClient* client, WorkorderReferencesAsk ask, QObject* parent = nullptr);

    // A newly loaded detail: the titles of its related entities are fetched again (the
    // answer of an older detail is dropped); the same detail again changes nothing. Call
    // it in the page's call scope. An open alarm card stays open while its alarm is still
    // related.
    void setDetail(brenmor_client::WorkorderView detail);
    const brenmor_client::WorkorderView& detail() const { return m_detail; }
    const WorkorderDisplayMap& displays() const { return m_displays; }
    bool displaysLoaded() const { return m_displaysLoaded; }
    std::optional<QString> expandedAlarmId() const { return m_expandedAlarmId; }

    // Words the alarms' lines (their severity) again in the current language.
    void relabelAlarms(const AppL10n& l10n);

    // The user's actions.
    QCoro::Task<> addRef(QString entityType, QStringList excluded, QString role);
    QCoro::Task<> addRelation();
    QCoro::Task<> removeRef(brenmor_client::WorkorderEntityRef ref);
    QCoro::Task<> openRef(brenmor_client::WorkorderEntityRef ref);

signals:
    // The detail or the open alarm card changed: the page shows them again.
    void changed();
    // The related titles of the current detail have arrived (changed() came first).
    void displaysChanged();
    // An add or remove ended: the page says so and, when it went, reloads.
    void refActionDone(bool ok);
    // Opening a reference failed with this text, or named a device nobody knows.
    void openFailed(const QString& text);
    void unknownDevice();

private:
    QCoro::Task<> loadDisplays(int generation, brenmor_client::WorkorderView detail);
    QCoro::Task<> addProjectScoped(QString entityType);
    QCoro::Task<> runRefAction(brenmor_client::WorkorderRefActionRequest request);
    QCoro::Task<> openPlatformRef(QString type, QString id);

    brenmor_client::ThingsboardClient* m_client;
    WorkorderReferencesAsk m_ask;
    brenmor_client::WorkorderView m_detail;
    WorkorderDisplayMap m_displays;
    bool m_displaysLoaded = false;
    int m_generation = 0;
    std::optional<QString> m_expandedAlarmId;
    AsyncAction m_refAction;
    AsyncAction m_open;
};
