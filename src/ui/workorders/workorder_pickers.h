#pragma once

#include "core/async/call_scope.h"
#include "ui/workorders/logic/workorder_labels.h"

#include <QCoroTask>
#include <QIcon>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QStackedWidget;
class QTimer;

namespace brenmor_client {
class ThingsboardClient;
}

// The shared pieces of the work-order screens: entity icons, the card frame, the type
// cell and its sheet, the entity-type sheet and the reference selector sheet.

// The icon of an entity type: USER person, PROJECT folder, POINT location, DEVICE
// device, ALARM alarm, any other a link; drawn in `color`.
QIcon workorderEntityIcon(const QString& entityType, const QColor& color, int size = 20);

// The frame of work-order cards and sections: white fill, a thin border in the kit's
// third grey, corner radius 8. Applied to `box` through its object name.
void applyWorkorderCardDecoration(QWidget* box);

// A form row for the work-order type: the caption "Type" (76 wide) and the label of the
// current type. A tap opens a sheet titled "Type" with the four types; a type other
// than the current one goes to `changed` (the cell then shows it).
class WorkorderTypeCell : public QWidget {
    Q_OBJECT
public:
    WorkorderTypeCell(QString type, std::function<void(QString)> changed, QWidget* parent = nullptr);

    QString type() const { return m_type; }
    void setType(const QString& type);
    // Opens the sheet (what a tap does).
    void openSheet();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showLabel();

    QString m_type;
    std::function<void(QString)> m_changed;
    QLabel* m_value = nullptr;
};

// "Select Entity Type": PROJECT, POINT, ALARM, DEVICE (users are not offered). The code
// chosen, or none when the sheet was closed otherwise or `anchor` went away.
QCoro::Task<std::optional<QString>> chooseWorkorderEntityType(QWidget* anchor);

// Where the reference sheet's candidates come from (tests pass their own); the default
// is loadWorkorderRefCandidates.
using WorkorderRefLoader = std::function<QCoro::Task<std::vector<WorkorderRefSelection>>(
    QString entityType, std::optional<QString> projectId, QString search, QStringList excludedIds)>;
WorkorderRefLoader workorderRefLoaderFor(brenmor_client::ThingsboardClient& client);

// The content of the reference selector sheet: a search box ("Search title,
// description, or ID"), a spinner while loading, "No options" or the candidates. It
// loads once shown, and 320 ms after the last change of the search; a result that a
// newer load overtook is dropped; a failed load keeps the old candidates and shows
// "Failed to load options". Tapping a candidate emits `chosen`.
class WorkorderRefSelectorSheet : public QWidget {
    Q_OBJECT
public:
    WorkorderRefSelectorSheet(WorkorderRefLoader loader, QString entityType, std::optional<QString> projectId,
        QStringList excludedIds, QWidget* parent = nullptr);
    ~WorkorderRefSelectorSheet() override;

    // For tests and automation.
    bool loading() const { return m_loading; }
    const std::vector<WorkorderRefSelection>& candidates() const { return m_candidates; }
    QLineEdit* searchBox() const { return m_search; }
    bool showsNoOptions() const;
    void choose(int row);
    // Starts a load now (what the timer and the first show do).
    void load();

signals:
    void chosen(const WorkorderRefSelection& selection);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<> runLoad();
    void showCandidates();

    WorkorderRefLoader m_loader;
    QString m_entityType;
    std::optional<QString> m_projectId;
    QStringList m_excluded;
    bool m_loading = true;
    bool m_started = false;
    int m_generation = 0;
    std::vector<WorkorderRefSelection> m_candidates;
    QLineEdit* m_search = nullptr;
    QTimer* m_debounce = nullptr;
    QStackedWidget* m_stack = nullptr;
    QListWidget* m_list = nullptr;
    CallScope m_calls;
};

// Shows the reference selector for `entityType` in a sheet titled by the type's label
// (75 % of the window's height) and gives the selection, or none when the sheet was
// closed otherwise or `anchor` went away.
QCoro::Task<std::optional<WorkorderRefSelection>> selectWorkorderRef(QWidget* anchor, WorkorderRefLoader loader,
    QString entityType, std::optional<QString> projectId, QStringList excludedIds);
