#pragma once

#include "core/json.h"

#include <QCoroTask>
#include <QString>

#include <cstdint>
#include <vector>

namespace brenmor_client {

class NopService;

// One message of the user's inbox. Read leniently: texts (null gives ""), a time as
// milliseconds since the epoch (a number, numeric text or ISO 8601 text; otherwise 0),
// a flag (false when absent).
struct UmsInboxItem {
    QString inboxId; // "inboxId", else "id"
    QString title;
    QString content;
    QString level;
    std::int64_t createdAt = 0; // "createdAt", else "createdTime"
    bool readFlag = false;

    bool operator==(const UmsInboxItem&) const = default;
    static UmsInboxItem fromJson(const Json& map);
};

struct UmsInboxPage {
    std::vector<UmsInboxItem> items; // items without an inbox id are dropped
    bool hasMore = false;

    bool operator==(const UmsInboxPage&) const = default;
    // A value that is not a map reads as an empty page.
    static UmsInboxPage fromJson(const Json& value);
};

// The signed-in user's message inbox ("QorUmsInbox"). Fails with the errors of
// NopService::call; loosely typed replies never fail a read.
class UmsMessageService {
public:
    static constexpr int kPageSize = 10;

    explicit UmsMessageService(NopService& nop)
        : m_nop(nop)
    {
    }

    QCoro::Task<UmsInboxPage> getMyInbox(int offset, bool unreadOnly);
    // "unreadCount" of the reply; 0 when absent or unreadable.
    QCoro::Task<std::int64_t> getUnreadCount();
    // The reply read as a flag; false when it reads as none.
    QCoro::Task<bool> markRead(QString inboxId);
    // The reply read as an integer; 0 when it reads as none.
    QCoro::Task<std::int64_t> markAllRead();

private:
    NopService& m_nop;
};

} // namespace brenmor_client
