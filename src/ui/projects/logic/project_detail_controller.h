#pragma once

#include "app/async/async_action.h"
#include "platform/monitoring_point.h"
#include "platform/project_info.h"
#include "ui/projects/logic/plan_marks.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace brenmor_client {
class TbClientService;
}

// The data tab's flows without widgets: the marks of the floor plan (one load at a time)
// and storing a dragged mark's place, and reading a point before its editor opens. It
// holds the mark set the plan draws. Flows run in the call scope current when they start
// (the tab's); once the controller is gone a flow touches nothing of it.
class DataTabController : public QObject {
    Q_OBJECT
public:
    DataTabController(brenmor_client::TbClientService& login, int markLoadLimit, QObject* parent = nullptr);
    ~DataTabController() override;

    PlanMarkSet& markSet() { return m_set; }
    const PlanMarkSet& markSet() const { return m_set; }

    // Reads the project's marks unless a read runs; a failure is logged, said
    // (markLoadFailed()) and leaves no marks.
    QCoro::Task<> loadMarks(brenmor_client::AssetId project);
    // Stores the mark's place; false when the platform refused it.
    QCoro::Task<bool> saveMark(PlanMark mark);
    // The point as stored; none when it cannot be read.
    QCoro::Task<std::optional<brenmor_client::MonitoringPoint>> loadPoint(brenmor_client::EntityId point);

signals:
    void markLoadFailed();
    // A mark load ended (also after a failure).
    void marksLoaded();

private:
    brenmor_client::TbClientService& m_login;
    PlanMarkSet m_set;
    std::shared_ptr<MarkLoader> m_loader;
    AsyncAction m_marks;
    AsyncAction m_save;
    AsyncAction m_point;
};

// A project's page flows without widgets: reading the project again, then counting its
// active unacknowledged alarms. Every read of the project, whether it succeeded or not,
// raises the reload count the data tab reloads its marks by.
class ProjectDetailController : public QObject {
    Q_OBJECT
public:
    ProjectDetailController(
        brenmor_client::TbClientService* login, brenmor_client::ProjectInfo project, QObject* parent = nullptr);

    const brenmor_client::ProjectInfo& project() const { return m_project; }
    int alarmCount() const { return m_alarmCount; }
    int reloadCounter() const { return m_reloadCounter; }

    // Reads the project, then starts the alarm count.
    QCoro::Task<> loadProject();
    QCoro::Task<> loadAlarmCount();

signals:
    // The project, its alarm count or the reload count changed.
    void changed();
    void projectLoadFailed();
    void alarmCountFailed();
    // An alarm count ended (also after a failure).
    void alarmCountLoaded();

private:
    brenmor_client::TbClientService* m_login;
    brenmor_client::ProjectInfo m_project;
    int m_alarmCount = 0;
    int m_reloadCounter = 0;
    AsyncAction m_load;
    AsyncAction m_alarms;
};
