#pragma once

#include "platform/entity_id.h"
#include "platform/project_info.h"

#include <QCoroTask>

#include <memory>
#include <vector>

namespace brenmor_client {
class ThingsboardClient;
}

// The alarm contacts of one project as the contact page holds them. Every change writes
// the whole list ("externalAlarmContacts") and starts from the last list the platform
// confirmed. Nothing is written until a read has succeeded (a list built on a failed
// read would wipe the stored contacts), and one change runs at a time: a change asked
// for while another is writing is ignored.
//
// The coroutines take the book by shared pointer so that a page closed meanwhile does
// not free it under them.
class AlarmContactBook {
public:
    AlarmContactBook(brenmor_client::ThingsboardClient& client, brenmor_client::AssetId projectId);

    enum class Change { saved, refused, ignored };

    // Reads the list; false on a failed read (the list then stays as it was).
    static QCoro::Task<bool> load(std::shared_ptr<AlarmContactBook> book);
    // The contact gets a new short id and goes first.
    static QCoro::Task<Change> add(std::shared_ptr<AlarmContactBook> book, brenmor_client::AlarmContact contact);
    // Replaces the first contact with the edited one's id (both present), else the one at
    // `index`.
    static QCoro::Task<Change> edit(
        std::shared_ptr<AlarmContactBook> book, int index, brenmor_client::AlarmContact edited);
    static QCoro::Task<Change> remove(std::shared_ptr<AlarmContactBook> book, int index);

    const std::vector<brenmor_client::AlarmContact>& contacts() const { return m_contacts; }
    bool loaded() const { return m_loaded; }
    bool busy() const { return m_busy; }
    // Changes are taken: a read succeeded and no write is running.
    bool canChange() const { return m_loaded && !m_busy; }

private:
    static QCoro::Task<Change> write(
        std::shared_ptr<AlarmContactBook> book, std::vector<brenmor_client::AlarmContact> next);

    brenmor_client::ThingsboardClient& m_client;
    brenmor_client::AssetId m_projectId;
    std::vector<brenmor_client::AlarmContact> m_contacts;
    bool m_loaded = false;
    bool m_busy = false;
};
