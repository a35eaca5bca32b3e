#pragma once

#include <array>

class SqliteDatabase;
class SqliteStatement;

// Aggregates of five columns at once for the bucketed history queries:
// bucket_avg(a, b, c, d, e), bucket_max(...) and bucket_min(...). One call per row
// instead of five keeps a bucket as cheap to reduce as a plain scan of its rows.
// NULL inputs are skipped, as SQL avg, max and min skip them; each result is a
// blob of five doubles, NaN where a column had no value.
void registerBucketAggregates(SqliteDatabase& db);

// The five values of such a blob column; all NaN for anything else.
std::array<double, 5> bucketAggregateValues(const SqliteStatement& st, int column);
