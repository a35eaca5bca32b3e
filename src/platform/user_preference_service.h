#pragma once

#include "core/json.h"

#include <QCoroTask>
#include <QString>

namespace brenmor_client {

class NopService;

// Per-user preferences on the platform ("QorUserPreference").
class UserPreferenceService {
public:
    explicit UserPreferenceService(NopService& nop)
        : m_nop(nop)
    {
    }

    // A JSON object from preference key to value; an empty object when the reply is not one.
    QCoro::Task<Json> getMyPreferences();
    QCoro::Task<> putMyPreference(QString key, Json value);
    // True for a true flag or the texts "true" and "1" (any case, trimmed); false
    // otherwise, also for null.
    QCoro::Task<bool> deleteMyPreference(QString key);

private:
    NopService& m_nop;
};

} // namespace brenmor_client
