#pragma once

#include "storage/filter_method.h"
#include "storage/sqlite_database.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <vector>

// The lower time bounds with which a newest-first history query is tried, so that
// it reads only the newest part of a long window: the bound below which `limit`
// buckets of `groupTime` cannot reach, then bounds 8, 64, ... times as far back,
// and finally `start` itself. Each bound but `start` is a bucket start (a multiple
// of `groupTime`), so the buckets at or above it are whole. The caller takes the
// first try that returns `limit` rows (the rows of the whole window would then be
// the same) or the last one.
//
// Only one bound, `start`, when the window holds times before 0 (buckets around 0
// are not aligned), or when `groupTime` or `limit` is not positive.
std::vector<std::int64_t> historyLowerBounds(
    std::int64_t start, std::int64_t end, std::int64_t groupTime, std::int64_t limit);

// One history query of a device's store: the window [start, end], how rows are
// reduced per bucket of `groupTime`, and at most `limit` rows (never negative).
struct HistoryQuery {
    QString deviceId;
    std::int64_t start = 0;
    std::int64_t end = 0;
    FilterMethod method = FilterMethod::none;
    std::int64_t groupTime = 0;
    std::int64_t limit = 0;
};

// The SQL text of a history query for each way of reducing its rows.
struct HistorySql {
    const char* plain; // also for a method outside the list
    const char* average;
    const char* max;
    const char* min;
    const char* first;
    const char* last;

    const char* of(FilterMethod method) const;
};

// Runs a prepared newest-first query with each bound of historyLowerBounds(q.start,
// q.end, groupTime, q.limit) in turn, and stops at the first try that gives q.limit
// rows. Before each try `rows` is cleared and the statement reset; read(lower) binds
// the statement and appends what it reads to `rows`.
template <typename Row, typename Read>
void readNewestFirst(SqliteStatement& st, const HistoryQuery& q, std::int64_t groupTime, QList<Row>& rows, Read read)
{
    for (const std::int64_t lower : historyLowerBounds(q.start, q.end, groupTime, q.limit)) {
        rows.clear();
        st.reset();
        read(lower);
        if (rows.size() >= q.limit) {
            break;
        }
    }
}
