/*
 * Works out how far back a bucketed query should read, as lower time bounds from the newest window
 * to the whole range, and picks the SQL text for a filter method.
 */
#include "storage/history_window.h"

#include <limits>

std::vector<std::int64_t> historyLowerBounds(
    std::int64_t start, std::int64_t end, std::int64_t groupTime, std::int64_t limit)
{
    std::vector<std::int64_t> bounds;
    if (start >= 0 && end > start && groupTime > 0 && limit > 0) {
        const std::int64_t top = end - end % groupTime; // start of the newest bucket
        std::int64_t buckets = limit;
        while (top > start) {
            // lower = top - (buckets - 1) * groupTime must stay above start:
            // (buckets - 1) * groupTime < top - start, without overflow.
            if (buckets - 1 > (top - start - 1) / groupTime) {
                break;
            }
            // Bounds fall on bucket starts, so the oldest bucket read is whole. Start 0, end 1000,
            // group time 10 and limit 5 give 960, then 610 for 40 buckets, then 0.
            bounds.push_back(top - (buckets - 1) * groupTime);
            if (buckets > std::numeric_limits<std::int64_t>::max() / 8) {
                break;
            }
            buckets *= 8;
        }
    }
    // The full range closes the list, and is its sole entry when the arguments rule out windows.
    bounds.push_back(start);
    return bounds;
}

const char* HistorySql::of(FilterMethod method) const
{
    switch (method) {
    case FilterMethod::average:
        return average;
    case FilterMethod::max:
        return max;
    case FilterMethod::min:
        return min;
    case FilterMethod::first:
        return first;
    case FilterMethod::last:
        return last;
    case FilterMethod::none:
    default:
        return plain;
    }
}
