#pragma once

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
