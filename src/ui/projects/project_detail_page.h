#pragma once

#include "core/async/call_scope.h"
#include "kit/kit_colors.h"
#include "ui/projects/floor_plan_view.h"
#include "ui/projects/logic/plan_marks.h"
#include "ui/projects/logic/project_detail_controller.h"
#include "ui/projects/projects_env.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <memory>

class KitAppBar;
class KitBadge;
class KitBottomSheet;
class KitCountChip;
class MarkInfoCard;
class QLabel;
class QPushButton;

// A card of the data tab that opens a page of the project: an icon tile (with a badge
// when the card has a count), a title over a subtitle, and a chevron.
class FeatureCard : public QWidget {
    Q_OBJECT
public:
    FeatureCard(const char* icon, KitColor tint, QWidget* parent = nullptr);

    void setTexts(const QString& title, const QString& subtitle);
    // No badge at 0 or less; "1" to "99", then "99+".
    void setCount(int count);
    QString badgeText() const;
    QString title() const;
    // At least 64 high, more when its texts need it (taller scripts).
    QSize minimumSizeHint() const override;

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_title;
    QLabel* m_subtitle;
    QWidget* m_tile;
    KitBadge* m_badge;
};

// The body of a project's page: the floor plan with its marks and the action bar (the
// two chips and "Add"), then the "Data", "Reports", "Alarms" and "Assets" cards, two per
// row. It loads its marks when made and whenever the page hands it another reload count
// or another project.
class DataTab : public QWidget {
    Q_OBJECT
public:
    explicit DataTab(ProjectsEnvPtr env, QWidget* parent = nullptr);
    ~DataTab() override;

    void setInputs(const brenmor_client::ProjectInfo& project, int alarmCount, int reloadCounter);

    // For tests and automation.
    const PlanMarkSet& markSet() const { return m_set; }
    FloorPlanView* planView() const { return m_plan; }
    KitCountChip* deviceChip() const { return m_deviceChip; }
    KitCountChip* pointChip() const { return m_pointChip; }
    QPushButton* addButton() const { return m_add; }
    FeatureCard* card(int index) const { return m_cards.at(index); }
    MarkInfoCard* openCard() const;

    QCoro::Task<> loadMarks();
    void openMark(int index);
    void showAddSheet();

signals:
    void marksLoaded();
    void markSaved(bool saved);

private:
    QCoro::Task<> saveMark(PlanMark mark);
    QCoro::Task<> runBind();
    QCoro::Task<> runAddPoint();
    QCoro::Task<> runEditPoint(brenmor_client::EntityId point);
    void startMarkLoad();
    void refreshChips();
    void openFeature(int index);

    ProjectsEnvPtr m_env;
    brenmor_client::ProjectInfo m_project;
    std::optional<int> m_reloadCounter;
    QString m_planUrl;
    std::optional<std::optional<brenmor_client::FloorPlan>> m_shownPlan; // set once a plan was shown
    DataTabController m_controller;
    PlanMarkSet& m_set; // the controller's
    FloorPlanView* m_plan;
    KitCountChip* m_deviceChip;
    KitCountChip* m_pointChip;
    QPushButton* m_add;
    QList<FeatureCard*> m_cards;
    QPointer<MarkInfoCard> m_openCard;
    CallScope m_calls;
};

// The page of one project: its name as title and the data tab. It reads the project
// again when it opens, then counts its active unacknowledged alarms for the "Alarms"
// card; every load attempt raises the reload count the data tab reloads its marks by.
class ProjectDetailPage : public QWidget {
    Q_OBJECT
public:
    ProjectDetailPage(ProjectsEnvPtr env, brenmor_client::ProjectInfo project, QWidget* parent = nullptr);
    ~ProjectDetailPage() override;

    const brenmor_client::ProjectInfo& project() const { return m_controller.project(); }
    int alarmCount() const { return m_controller.alarmCount(); }
    int reloadCounter() const { return m_controller.reloadCounter(); }
    DataTab* dataTab() const { return m_tab; }
    KitAppBar* appBar() const { return m_bar; }

signals:
    void alarmCountLoaded();

private:
    void pushInputs();

    ProjectsEnvPtr m_env;
    ProjectDetailController m_controller;
    KitAppBar* m_bar;
    DataTab* m_tab;
    CallScope m_calls;
};
