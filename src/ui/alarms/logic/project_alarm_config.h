#pragma once

#include "app/threshold/threshold_setting_controller.h"
#include "platform/project_info.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class AppL10n;

namespace brenmor_client {
class ThingsboardClient;
}

// A project's alarm configuration: the thresholds of every enabled metric and the
// external alarm contacts, edited locally and written together in one attribute
// request. Contacts start as copies of the project record's and are replaced by a
// successful read; a failed read keeps them.
//
// The coroutines take the model by shared pointer so that a page closed meanwhile does
// not free it under them.
class ProjectAlarmConfig {
public:
    ProjectAlarmConfig(brenmor_client::ThingsboardClient& client, const brenmor_client::ProjectInfo& project,
        std::vector<ThresholdMetric> metrics);

    struct Loaded {
        bool thresholdsFailed = false;
        bool contactsFailed = false;
    };
    // Reads the thresholds (none without metrics) and the contacts together.
    static QCoro::Task<Loaded> load(std::shared_ptr<ProjectAlarmConfig> config);

    struct Saved {
        enum class Outcome { busy, invalid, noChanges, saved, refused, failed };
        Outcome outcome = Outcome::busy;
        QString message; // the check's message (invalid) or the error text (failed)
    };
    // Validates, then writes the changed thresholds and, when the contacts changed, the
    // whole contact list, in one request.
    static QCoro::Task<Saved> save(std::shared_ptr<ProjectAlarmConfig> config, const AppL10n* l10n);

    ThresholdSettingController& thresholds() { return *m_thresholds; }
    const std::vector<brenmor_client::AlarmContact>& contacts() const { return m_contacts; }
    bool loading() const { return m_loading; }
    bool saving() const { return m_saving; }

    // Local edits, written by save(). A new contact goes first; an edit replaces the
    // first contact with the same trimmed, non-empty id, else the one at `index`; a
    // delete removes the one at `index` and every contact with its non-empty trimmed id.
    void addContact(brenmor_client::AlarmContact contact);
    bool editContact(int index, brenmor_client::AlarmContact edited);
    bool removeContact(int index);
    bool contactsChanged() const;

    // The JSON of the save forms (the snapshot compared by contactsChanged()).
    static Json contactsSnapshot(const std::vector<brenmor_client::AlarmContact>& contacts);

private:
    static QCoro::Task<bool> loadThresholds(std::shared_ptr<ProjectAlarmConfig> config);
    static QCoro::Task<bool> loadContacts(std::shared_ptr<ProjectAlarmConfig> config);

    brenmor_client::ThingsboardClient& m_client;
    brenmor_client::AssetId m_projectId;
    std::vector<ThresholdMetric> m_metrics;
    std::unique_ptr<ThresholdSettingController> m_thresholds;
    std::vector<brenmor_client::AlarmContact> m_contacts;
    std::string m_snapshot; // the snapshot written out
    bool m_loading = false;
    bool m_saving = false;
};
