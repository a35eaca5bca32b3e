#pragma once

#include "app/pages/page_context.h"
#include "core/async/call_scope.h"
#include "platform/project_info.h"
#include "platform/sys_dict_option.h"
#include "ui/alarms/logic/project_alarm_config.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class KitButton;
class QLabel;
class QStackedWidget;
class QVBoxLayout;
class ThresholdSetting;

// The metrics whose thresholds a project's alarm configuration edits: the enabled
// options of "monitoring-metric", by trimmed code (empty and repeated codes skipped),
// the code also being the label.
std::vector<ThresholdMetric> projectAlarmMetrics(const brenmor_client::SysDictionaries& dictionaries);

// A project's alarm configuration: the thresholds of every enabled metric and the
// external alarm contacts, both written by one "Save". Contact edits stay local until
// then. `close` is called after a successful save.
class ProjectAlarmConfigPage : public QWidget {
    Q_OBJECT

public:
    ProjectAlarmConfigPage(brenmor_client::ThingsboardClient& client, brenmor_client::ProjectInfo project,
        std::vector<ThresholdMetric> metrics, std::function<void()> close, QWidget* parent = nullptr);

    // For tests and automation.
    bool loading() const { return m_config->loading() || m_loading; }
    bool saving() const { return m_config->saving(); }
    ProjectAlarmConfig& config() { return *m_config; }
    ThresholdSetting* thresholdTable() const { return m_table; }
    KitButton* saveButton() const { return m_save; }
    QString thresholdError() const;
    QString contactsError() const;
    // The first lines of the listed contacts, in order.
    QStringList contactLines() const;

    void addContact();
    void editContact(int index);
    void deleteContact(int index);
    QCoro::Task<> save();

private:
    QCoro::Task<> load();
    void showLoaded();
    void rebuildContacts();
    void updateSaveButton();

    std::shared_ptr<ProjectAlarmConfig> m_config;
    brenmor_client::ProjectInfo m_project;
    std::vector<ThresholdMetric> m_metrics;
    std::function<void()> m_close;
    bool m_loading = true;
    QStackedWidget* m_stack = nullptr;
    ThresholdSetting* m_table = nullptr;
    QLabel* m_thresholdError = nullptr;
    QLabel* m_contactsError = nullptr;
    QVBoxLayout* m_contactRows = nullptr;
    std::vector<QWidget*> m_contactWidgets;
    KitButton* m_save = nullptr;
    CallScope m_calls;
};

// The page over the context's platform client and its login's dictionaries; it closes
// with the context's back.
QWidget* makeProjectAlarmConfigPage(const PageContextPtr& context, const brenmor_client::ProjectInfo& project);
