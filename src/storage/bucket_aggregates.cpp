#include "storage/bucket_aggregates.h"

#include "storage/sqlite_database.h"

#include <sqlite3.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr int kColumns = 5;

enum class Reduction { average, maximum, minimum };

struct Accumulator {
    double values[kColumns];
    sqlite3_int64 counts[kColumns];
};

template <Reduction reduction>
void step(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    auto* acc = static_cast<Accumulator*>(sqlite3_aggregate_context(context, sizeof(Accumulator)));
    if (!acc || argc != kColumns) {
        return;
    }
    for (int i = 0; i < kColumns; ++i) {
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) {
            continue;
        }
        const double v = sqlite3_value_double(argv[i]);
        if constexpr (reduction == Reduction::average) {
            acc->values[i] += v;
        } else if (acc->counts[i] == 0) {
            acc->values[i] = v;
        } else if constexpr (reduction == Reduction::maximum) {
            if (v > acc->values[i]) {
                acc->values[i] = v;
            }
        } else {
            if (v < acc->values[i]) {
                acc->values[i] = v;
            }
        }
        ++acc->counts[i];
    }
}

template <Reduction reduction>
void finish(sqlite3_context* context)
{
    // The context is zero-filled on first use; no rows leaves it unallocated.
    auto* acc = static_cast<Accumulator*>(sqlite3_aggregate_context(context, 0));
    double out[kColumns];
    for (int i = 0; i < kColumns; ++i) {
        if (!acc || acc->counts[i] == 0) {
            out[i] = std::numeric_limits<double>::quiet_NaN();
        } else if constexpr (reduction == Reduction::average) {
            out[i] = acc->values[i] / static_cast<double>(acc->counts[i]);
        } else {
            out[i] = acc->values[i];
        }
    }
    sqlite3_result_blob(context, out, sizeof out, SQLITE_TRANSIENT);
}

template <Reduction reduction>
void define(SqliteDatabase& db, const char* name)
{
    // Direct use only: the functions never run from a schema object of the file.
    const int rc = sqlite3_create_function_v2(db.handle(), name, kColumns,
                                              SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY, nullptr, nullptr,
                                              step<reduction>, finish<reduction>, nullptr);
    if (rc != SQLITE_OK) {
        throw DatabaseError(std::string("Cannot define ") + name + ": " + sqlite3_errmsg(db.handle()), rc);
    }
}

} // namespace

void registerBucketAggregates(SqliteDatabase& db)
{
    define<Reduction::average>(db, "bucket_avg");
    define<Reduction::maximum>(db, "bucket_max");
    define<Reduction::minimum>(db, "bucket_min");
}

std::array<double, 5> bucketAggregateValues(const SqliteStatement& st, int column)
{
    std::array<double, 5> values;
    values.fill(std::numeric_limits<double>::quiet_NaN());
    const void* data = sqlite3_column_blob(st.handle(), column);
    if (data && sqlite3_column_bytes(st.handle(), column) == static_cast<int>(sizeof(double) * kColumns)) {
        std::memcpy(values.data(), data, sizeof(double) * kColumns);
    }
    return values;
}
