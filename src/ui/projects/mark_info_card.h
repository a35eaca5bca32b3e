#pragma once

#include "core/async/call_scope.h"
#include "ui/projects/logic/mark_info_card_controller.h"
#include "ui/projects/logic/plan_marks.h"
#include "ui/projects/projects_env.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>

class KitBottomSheet;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The card of a tapped mark, in a bottom sheet. A monitoring point's card shows its
// binding and latest values and offers "View Monitoring Data", "Edit" and "Delete"; a
// device's card shows its online state, type and run state and offers "View Monitoring
// Data" (the device page) and "Unbind". Its dialogs, toasts and pages go through the
// data tab, so they outlive the sheet.
class MarkInfoCard : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<QCoro::Task<>()> reload; // the tab's mark load
        std::function<void()> edit; // points only
    };

    MarkInfoCard(ProjectsEnvPtr env, brenmor_client::ProjectInfo project, PlanMark mark, QWidget* tab, Actions actions,
        QWidget* parent = nullptr);

    void setSheet(KitBottomSheet* sheet);

    // For tests and automation.
    QString titleText() const;
    // The shown info rows as "label: value".
    QStringList infoRows() const;
    // The value tiles as "key: value unit", or the note shown instead.
    QStringList valueTexts() const;
    bool loadingValues() const { return m_controller.loadingValues(); }
    QPushButton* viewButton() const { return m_view; }
    QPushButton* editButton() const { return m_edit; }
    QPushButton* deleteButton() const { return m_delete; }
    QPushButton* unbindButton() const { return m_unbind; }

    void viewData();
    void edit();
    void remove();

signals:
    void valuesLoaded();
    void actionFinished();

private:
    // A confirmed platform change of the card (delete, unbind), its toasts and the reload.
    struct Change {
        QString title;
        QString text;
        QString confirmText;
        bool danger = false;
        std::function<QCoro::Task<bool>()> call;
        QString succeeded;
        QString failed;
    };

    QCoro::Task<> runChange(Change change);
    QCoro::Task<> runDelete();
    QCoro::Task<> runUnbind();
    QCoro::Task<> runOpenDevice();
    void closeSheet();
    void renderValues();
    QWidget* infoRow(const QString& label, const QString& value);

    ProjectsEnvPtr m_env;
    brenmor_client::ProjectInfo m_project;
    PlanMark m_mark;
    QPointer<QWidget> m_tab;
    Actions m_actions;
    QPointer<KitBottomSheet> m_sheet;
    MarkInfoCardController m_controller;
    bool m_busy = false;
    QLabel* m_title;
    QVBoxLayout* m_rows;
    QWidget* m_valuesBox = nullptr;
    QPushButton* m_view = nullptr;
    QPushButton* m_edit = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_unbind = nullptr;
    QStringList m_rowTexts;
    CallScope m_calls;
};
