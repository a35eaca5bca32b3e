#pragma once

// Local wall-clock time of record time stamps, with the offset from UTC in force
// at that instant (the system's time zone).

#include <cstddef>
#include <cstdint>

namespace hub {

struct LocalTime {
    std::int64_t localMs = 0; // milliseconds since the epoch shifted by the offset
    int offsetSeconds = 0;
};

class LocalTimeConverter {
public:
    LocalTime convert(std::int64_t utcMs);

    // "2024-03-01 08:00:00.000+08:00"; `out` holds at least kTextCapacity chars.
    static constexpr std::size_t kTextCapacity = 40;
    std::size_t format(std::int64_t utcMs, char* out);

    // Excel's serial date-time (days since 1899-12-30) of the local time.
    static double excelSerial(std::int64_t localMs);
    // "+08:00"; `out` holds at least 8 chars.
    static std::size_t formatOffset(int offsetSeconds, char* out);

private:
    // The offset is looked up once per quarter hour of UTC time: time zones change
    // their offset only at whole quarter hours.
    std::int64_t m_bucket = INT64_MIN;
    int m_offset = 0;
};

} // namespace hub
