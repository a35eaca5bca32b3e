#include "storage/bucket_aggregates.h"

#include "storage/sqlite_database.h"

#include <sqlite3.h>

#include <cstring>
#include <map>

namespace {

constexpr int kValues = 5;

struct Bucket {
    double values[kValues];
    std::int64_t count;
};

class BucketSeries {
public:
    BucketSeries(BucketReduction reduction, std::int64_t groupTime, std::int64_t maxBuckets)
        : m_reduction(reduction)
        , m_groupTime(groupTime)
        , m_maxBuckets(maxBuckets)
    {
    }

    void add(std::int64_t ts, sqlite3_value** values)
    {
        // Rows mostly come in time order: stay in the current bucket without a
        // division or a look-up while they fall into it.
        if (!m_current || ts < m_currentStart || ts - m_currentStart >= m_groupTime) {
            m_current = bucketOf(ts - ts % m_groupTime);
            if (!m_current) {
                return;
            }
        }
        Bucket& b = *m_current;
        if (m_reduction == BucketReduction::average) {
            // Buckets start at zero.
            for (int i = 0; i < kValues; ++i) {
                b.values[i] += sqlite3_value_double(values[i]);
            }
        } else if (b.count == 0) {
            for (int i = 0; i < kValues; ++i) {
                b.values[i] = sqlite3_value_double(values[i]);
            }
        } else {
            const bool maximum = m_reduction == BucketReduction::maximum;
            for (int i = 0; i < kValues; ++i) {
                const double v = sqlite3_value_double(values[i]);
                if (maximum ? v > b.values[i] : v < b.values[i]) {
                    b.values[i] = v;
                }
            }
        }
        ++b.count;
    }

    QByteArray result() const
    {
        QByteArray out;
        out.reserve(static_cast<qsizetype>(m_buckets.size() * (sizeof(std::int64_t) + sizeof(double) * kValues)));
        for (auto it = m_buckets.rbegin(); it != m_buckets.rend(); ++it) {
            double values[kValues];
            for (int i = 0; i < kValues; ++i) {
                values[i] = m_reduction == BucketReduction::average
                    ? it->second.values[i] / static_cast<double>(it->second.count)
                    : it->second.values[i];
            }
            out.append(reinterpret_cast<const char*>(&it->first), sizeof(std::int64_t));
            out.append(reinterpret_cast<const char*>(values), sizeof values);
        }
        return out;
    }

private:
    // The bucket of that start, made when it is among the newest `maxBuckets`; a
    // bucket older than all of a full set can never be among them and is skipped,
    // and a new one pushes out the oldest (which then can never come back).
    Bucket* bucketOf(std::int64_t start)
    {
        auto it = m_buckets.find(start);
        if (it == m_buckets.end()) {
            if (static_cast<std::int64_t>(m_buckets.size()) >= m_maxBuckets) {
                if (m_buckets.empty() || start < m_buckets.begin()->first) {
                    return nullptr;
                }
                m_buckets.erase(m_buckets.begin());
            }
            it = m_buckets.emplace(start, Bucket {}).first;
        }
        m_currentStart = start;
        return &it->second;
    }

    BucketReduction m_reduction;
    std::int64_t m_groupTime;
    std::int64_t m_maxBuckets;
    std::map<std::int64_t, Bucket> m_buckets;
    Bucket* m_current = nullptr;
    std::int64_t m_currentStart = 0;
};

// The aggregate context holds a pointer to the series, made on the first row.
void step(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    auto** slot = static_cast<BucketSeries**>(sqlite3_aggregate_context(context, sizeof(BucketSeries*)));
    if (!slot || argc != 3 + 1 + kValues) {
        return;
    }
    if (!*slot) {
        const auto reduction = sqlite3_value_int(argv[0]);
        const std::int64_t groupTime = sqlite3_value_int64(argv[1]);
        const std::int64_t maxBuckets = sqlite3_value_int64(argv[2]);
        if (reduction < 0 || reduction > 2 || groupTime <= 0) {
            sqlite3_result_error(context, "bucket_stats: bad reduction or group time", -1);
            return;
        }
        *slot = new BucketSeries(static_cast<BucketReduction>(reduction), groupTime, maxBuckets);
    }
    if (sqlite3_value_type(argv[3]) != SQLITE_INTEGER) {
        return;
    }
    const std::int64_t ts = sqlite3_value_int64(argv[3]);
    if (ts >= 0) {
        (*slot)->add(ts, argv + 4);
    }
}

// Also called when a statement is reset or finalised part-way, so the series is
// always freed.
void finish(sqlite3_context* context)
{
    auto** slot = static_cast<BucketSeries**>(sqlite3_aggregate_context(context, 0));
    if (!slot || !*slot) {
        sqlite3_result_zeroblob(context, 0);
        return;
    }
    const QByteArray blob = (*slot)->result();
    delete *slot;
    *slot = nullptr;
    sqlite3_result_blob64(context, blob.constData(), static_cast<sqlite3_uint64>(blob.size()), SQLITE_TRANSIENT);
}

} // namespace

void registerBucketAggregates(SqliteDatabase& db)
{
    // Direct use only: never run from a schema object of the file.
    const int rc = sqlite3_create_function_v2(db.handle(), "bucket_stats", 3 + 1 + kValues,
        SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY, nullptr, nullptr, step, finish, nullptr);
    if (rc != SQLITE_OK) {
        throw DatabaseError(std::string("Cannot define bucket_stats: ") + sqlite3_errmsg(db.handle()), rc);
    }
}

std::vector<BucketStats> bucketStatsRows(const QByteArray& blob)
{
    constexpr std::size_t kRecord = sizeof(std::int64_t) + sizeof(double) * kValues;
    std::vector<BucketStats> rows(static_cast<std::size_t>(blob.size()) / kRecord);
    const char* p = blob.constData();
    for (BucketStats& row : rows) {
        std::memcpy(&row.start, p, sizeof(std::int64_t));
        std::memcpy(row.values.data(), p + sizeof(std::int64_t), sizeof(double) * kValues);
        p += kRecord;
    }
    return rows;
}
