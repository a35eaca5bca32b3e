#pragma once

#include "platform/entity_id.h"
#include "platform/entity_query.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// The alarm center's list apart from its widgets: the status and severity filters, the
// applied search text, the pages of twenty loaded by key and the request generation
// that drops an answer of a request cancelled meanwhile (a filter change, a search, a
// reload), even when that request was already on the wire.
class AlarmCenterModel {
public:
    explicit AlarmCenterModel(brenmor_client::AssetId projectId);

    // One page load: its answer counts only while `generation` is current.
    struct Request {
        std::uint64_t generation = 0;
        int key = 0;
        brenmor_client::AlarmDataQuery query;
    };

    // What the list shows in place of cards, and below them.
    enum class ListState { firstLoading, firstFailed, empty, items };
    enum class Footer { none, loadingMore, moreFailed, end };

    const std::optional<brenmor_client::AlarmStatus>& statusFilter() const { return m_status; }
    const std::optional<brenmor_client::AlarmSeverity>& severityFilter() const { return m_severity; }
    const QString& appliedSearch() const { return m_search; }
    const std::vector<brenmor_client::AlarmData>& alarms() const { return m_alarms; }
    bool hasNext() const { return m_hasNext; }
    bool loading() const { return m_loading; }
    const std::optional<QString>& error() const { return m_error; }
    std::uint64_t generation() const { return m_generation; }
    ListState listState() const;
    Footer footer() const;

    // Cancels what is running and loads again from page 0.
    Request refresh();
    // The next page, when one is due (nothing loading and more on the platform). After a
    // failed page this asks for the same page again.
    std::optional<Request> next();
    // A reply still on its way is dropped (the page closed).
    void cancel();

    // A drop-down choice (the value as the drop-down reports it: "" for all, else the
    // member's name); a reload when it changed the filter.
    std::optional<Request> selectStatus(const QString& value);
    std::optional<Request> selectSeverity(const QString& value);
    // The debounced search text; a reload when its trimmed form differs from the applied one.
    std::optional<Request> applySearch(const QString& text);

    // False when the request is stale (its answer is dropped).
    bool applyPage(const Request& request, std::vector<brenmor_client::AlarmData> alarms, bool hasNext);
    bool failPage(const Request& request, const QString& error);

private:
    Request request(int key) const;

    brenmor_client::AssetId m_projectId;
    std::optional<brenmor_client::AlarmStatus> m_status = brenmor_client::AlarmStatus::ACTIVE_UNACK;
    std::optional<brenmor_client::AlarmSeverity> m_severity;
    QString m_search;
    std::vector<brenmor_client::AlarmData> m_alarms;
    int m_lastKey = -1;
    bool m_hasNext = true;
    bool m_loading = false;
    std::optional<QString> m_error;
    std::uint64_t m_generation = 0;
};
