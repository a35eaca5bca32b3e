#pragma once

#include "core/async/call_scope.h"
#include "platform/user.h"
#include "platform/workorder.h"
#include "ui/workorders/logic/workorder_detail_controller.h"
#include "ui/workorders/logic/workorder_rules.h"
#include "ui/workorders/workorder_env.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

class QGridLayout;
class QLabel;
class QProgressBar;
class QToolButton;
class QVBoxLayout;
class KitButton;

// The header's field grid: groups of label-value fields flowing in three columns from
// 760 pixels, two from 440, else one, and fewer when the groups' fields would not fit
// side by side; 16 apart side by side, 10 between rows.
class WorkorderFieldGrid : public QWidget {
    Q_OBJECT
public:
    explicit WorkorderFieldGrid(QWidget* parent = nullptr);

    static int columnsFor(int width);
    void setGroups(std::vector<QWidget*> groups);
    int columns() const { return m_columns; }
    // The width the groups need in `columns` columns.
    int minimumWidthFor(int columns) const;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    QGridLayout* m_grid;
    std::vector<QWidget*> m_groups;
    int m_columns = 0;
};

// One work order in full: the header card (title, "Edit", the field grid with the
// status drop-down, the description, the reference sections), the events card and, for
// users with the act right, the actions card. What the user may do is worked out from
// the signed-in user and the shown detail at every change.
class WorkorderDetailPage : public QWidget {
    Q_OBJECT
public:
    WorkorderDetailPage(WorkorderEnvPtr env, brenmor_client::Workorder workorder, QWidget* parent = nullptr);
    ~WorkorderDetailPage() override;

    // For tests and automation.
    const brenmor_client::WorkorderView& detail() const { return m_controller.detail(); }
    const std::optional<brenmor_client::User>& currentUser() const { return m_controller.currentUser(); }
    WorkorderRights rights() const { return m_controller.rights(); }
    bool loading() const { return m_controller.loading(); }
    bool statusChanging() const { return m_controller.statusChanging(); }
    bool userLoaded() const { return m_controller.userLoaded(); }
    KitButton* editButton() const { return m_edit; }
    // The drop-down (hidden when the status shows as plain text).
    QToolButton* statusDropdown() const { return m_statusDropdown; }
    bool showsStatusDropdown() const;
    // The drop-down's options in order, and which of them may be chosen.
    QStringList statusOptionCodes() const;
    bool statusOptionEnabled(const QString& code) const;
    // "label: value" of each field in the grid, in order.
    QStringList fieldTexts() const;
    QString descriptionText() const;
    WorkorderFieldGrid* fieldGrid() const { return m_grid; }

    // Loads the detail again; completes when done; never throws.
    QCoro::Task<> load();
    // Picks a status in the drop-down: asks for confirmation, then changes it.
    void chooseStatus(const QString& code);
    // "Edit": the editor with the shown values; reloads when it saved.
    void openEditor();
    // One platform step: "successful" and a reload, or "failed"; true on success.
    QCoro::Task<bool> runAction(std::function<QCoro::Task<>()> step);

signals:
    void loaded();

private:
    QCoro::Task<bool> confirmStatus(QString from, QString to);
    QCoro::Task<> runOpenEditor();
    WorkorderSaveDraft editDraft() const;
    void makeSections();
    void render();
    void renderStatusMenu();

    WorkorderEnvPtr m_env;
    WorkorderDetailController m_controller;

    QProgressBar* m_progress;
    QLabel* m_title;
    KitButton* m_edit;
    WorkorderFieldGrid* m_grid;
    QToolButton* m_statusDropdown;
    QLabel* m_statusText;
    QLabel* m_descriptionHeading;
    QLabel* m_description;
    QVBoxLayout* m_header;
    QVBoxLayout* m_column;
    WorkorderDetailSections m_sections;
    CallScope m_calls;
};
