#pragma once

#include "core/json.h"
#include "core/optional_json.h"

#include <QString>

#include <cstdint>

namespace platformsim {

// The simulated platform's data, as the platform's own JSON records. A fixture seeds
// it (see fixtures/demo.json for the form):
//
//   {"tenantId": uuid,
//    "users": [user records, as "/api/auth/user" gives them, with "id" and "scope"],
//    "assets": [...], "devices": [...], "relations": [...], "alarms": [...],
//    "otaPackages": [...],
//    "attributes": [{"entityType", "entityId", "scope", "values": {key: value}}],
//    "timeseries": [{"entityType", "entityId", "values": {key: [{"ts", "value"}]}}],
//    "nop": {operation-call data, see nop()},
//    "sso": {"authUrl", "clientId"},
//    "images": {key: {"width", "height"}},
//    "generatedAlarms": [{"originator": id object, "count", "status", "severity",
//                         "type", "startTs"}]}
//
// A further fixture can be merged over a loaded one (merge()): its records are appended,
// its attributes set over those present.
class SimStore {
public:
    SimStore();
    SimStore(const SimStore&);
    SimStore& operator=(const SimStore&);
    ~SimStore();

    void load(const Json& fixture);
    // Appends the fixture's records and sets its attributes, time series and images over
    // what is there; "generatedAlarms" adds `count` alarms one minute apart per entry.
    void merge(const Json& fixture);
    void clear();

    QString tenantId() const;

    // Records are arrays of objects; ids are {"id", "entityType"} objects.
    Json& users();
    Json& assets();
    Json& devices();
    Json& relations();
    Json& alarms();
    Json& otaPackages();
    // {"TYPE:uuid": {"SERVER_SCOPE": {key: {"value": v, "lastUpdateTs": ms}}}}
    Json& attributes();
    // {"TYPE:uuid": {key: [{"ts", "value"}] newest first}}
    Json& timeseries();
    // The data behind the operation calls: {"departments": [...], "ownerOrgs":
    // {"TYPE:uuid": department}, "workorders": [work-order views], "deptUsers": [...],
    // "inbox": [...], "preferences": {key: value}, "files": {id: {"fileName",
    // "contentBase64"}}, "passwords": {email: password}}.
    Json& nop();
    // The sign-on settings {"authUrl", "clientId"}.
    Json& sso();
    // The seeded floor-plan pictures by public key: {"width", "height"}; the platform
    // draws them when first asked for.
    Json& images();

    // The record of that entity type and UUID, or nullptr.
    Json* findEntity(const QString& entityType, const QString& id);
    Json* findUser(const QString& userIdOrEmail);
    // As findUser; the empty text names the first user.
    Json* findUserOrFirst(const QString& userIdOrEmail);

    void setAttribute(const QString& entityType, const QString& id, const QString& scope, const std::string& key,
        const Json& value, std::int64_t ts);
    void addTimeseries(
        const QString& entityType, const QString& id, const std::string& key, const Json& value, std::int64_t ts);

    static QString entityKey(const QString& entityType, const QString& id);
    static QString newUuid();

private:
    void generateAlarms(const Json& spec);

    OptionalJson m_data;
};

} // namespace platformsim
