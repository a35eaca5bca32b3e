#pragma once

#include <QByteArray>

#include <array>
#include <cstdint>
#include <vector>

class SqliteDatabase;

// The SQL aggregate behind the reduced history queries:
//
//   bucket_stats(reduction, group_time, max_buckets, ts, a, b, c, d, e)
//
// reduces the rows it is given to one row per time bucket (ts - ts % group_time,
// for ts >= 0) with the average (reduction 0), maximum (1) or minimum (2) of each of
// the five values, and keeps only the `max_buckets` newest buckets. One call per
// row, whatever order the rows come in, without the sort that GROUP BY would need:
// reducing a bucket costs about as much as scanning its rows. Rows whose ts is not
// an integer are left out. The values come from NOT NULL columns; a NULL would
// count as 0.
//
// Its result is a blob that bucketStatsRows reads: the buckets newest first.
void registerBucketAggregates(SqliteDatabase& db);

struct BucketStats {
    std::int64_t start = 0;
    std::array<double, 5> values {};
};

enum class BucketReduction { average = 0, maximum = 1, minimum = 2 };

std::vector<BucketStats> bucketStatsRows(const QByteArray& blob);
