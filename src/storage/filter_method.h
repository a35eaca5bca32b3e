#pragma once

// How the rows of a history query are reduced per time bucket: not at all, to
// the average, maximum or minimum of each bucket, or to the first or last record
// of each bucket. The order is the one the chart query offers them in.
enum class FilterMethod { none, average, max, min, first, last };
