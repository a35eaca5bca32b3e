/*
 * Keeps live measurement values compactly, in one ring of points per target. A JSON value is
 * sorted into a kind and a plain number by LiveValue, then LiveSeries spreads it over parallel
 * arrays that share one slot index, and valueAt puts it together again on reading. Arrays for
 * values that are not numbers exist only once such a value has come. LiveDisplacement makes a
 * series when its target is first asked for through seriesFor.
 */
#include "state/live_series.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>

LiveValue LiveValue::integer(std::int64_t value)
{
    LiveValue v;
    v.m_kind = Kind::integer;
    v.m_number.integer = value;
    return v;
}

LiveValue LiveValue::real(double value)
{
    LiveValue v;
    v.m_kind = Kind::real;
    v.m_number.real = value;
    return v;
}

LiveValue LiveValue::fromJson(const Json& value)
{
    // An unsigned number above INT64_MAX, such as 9223372036854775808, would turn negative as a
    // signed integer, so it falls through to Kind::other and keeps its value.
    if (value.is_number_integer()
        && !(value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))) {
        return integer(value.get<std::int64_t>());
    }
    if (value.is_number_float()) {
        return real(value.get<double>());
    }
    if (value.is_null()) {
        return {};
    }
    LiveValue v;
    v.m_kind = Kind::other;
    v.m_other = JsonValue(value);
    return v;
}

Json LiveValue::json() const
{
    switch (m_kind) {
    case Kind::integer:
        return Json(m_number.integer);
    case Kind::real:
        return Json(m_number.real);
    case Kind::other:
        return m_other->json();
    case Kind::none:
        break;
    }
    return Json();
}

bool LiveValue::operator==(const LiveValue& other) const
{
    // Kinds are compared first, because only the union member that belongs to the kind may be
    // read. So the integer 1 and the real 1.0 are unequal.
    if (m_kind != other.m_kind) {
        return false;
    }
    switch (m_kind) {
    case Kind::integer:
        return m_number.integer == other.m_number.integer;
    case Kind::real:
        return m_number.real == other.m_number.real;
    case Kind::other:
        return *m_other == *other.m_other;
    case Kind::none:
        break;
    }
    return true;
}

LiveSeries::LiveSeries(int capacity)
    : m_capacity(std::max(capacity, 1))
{
}

LiveValue LiveSeries::valueAt(const Column& column, int index) const
{
    const std::size_t at = slot(index);
    LiveValue v;
    v.m_kind = column.kinds[at];
    v.m_number = column.numbers[at];
    // A slot has this kind only after store has made `others`, so the pointer is set here.
    if (v.m_kind == LiveValue::Kind::other) {
        v.m_other = (*column.others)[at];
    }
    return v;
}

void LiveSeries::store(Column& column, std::size_t slot, const Json& value)
{
    const LiveValue v = LiveValue::fromJson(value);
    if (column.kinds[slot] == LiveValue::Kind::other) {
        (*column.others)[slot] = JsonValue(); // let go of the value it replaces
    }
    column.kinds[slot] = v.m_kind;
    column.numbers[slot] = v.m_number;
    if (v.m_kind == LiveValue::Kind::other) {
        if (!column.others) {
            // Sized like the other arrays, so that the same slot index is valid in it at once.
            column.others = std::make_unique<std::vector<JsonValue>>(column.kinds.size());
        }
        (*column.others)[slot] = *v.m_other;
    }
}

void LiveSeries::append(std::int64_t timestamp, const Json& sigmaX, const Json& sigmaY)
{
    std::size_t at = 0;
    if (m_size < m_capacity) {
        // The ring grows up to its capacity, then stays.
        at = static_cast<std::size_t>(m_size);
        if (m_timestamps.size() <= at) {
            // Doubles from 64 up to the capacity: for 3000 that is 64, 128, 256, 512, 1024, 2048,
            // 3000. m_first is still 0 while the ring fills, so m_size is the next free slot.
            const std::size_t grown = std::min<std::size_t>(
                std::max<std::size_t>(64, m_timestamps.size() * 2), static_cast<std::size_t>(m_capacity));
            m_timestamps.resize(grown);
            for (Column* column : {&m_x, &m_y}) {
                column->kinds.resize(grown, LiveValue::Kind::none);
                column->numbers.resize(grown);
                if (column->others) {
                    column->others->resize(grown);
                }
            }
        }
        ++m_size;
    } else {
        // The oldest point's slot is written over and the next one becomes the oldest. With
        // capacity 3 and m_first 2, slot 2 is written and m_first wraps to 0.
        at = static_cast<std::size_t>(m_first);
        m_first = m_first + 1 == m_capacity ? 0 : m_first + 1;
    }
    m_timestamps[at] = timestamp;
    store(m_x, at, sigmaX);
    store(m_y, at, sigmaY);
}

void LiveSeries::clear()
{
    // Position, size and arrays are reset together, since append relies on m_first being 0 and on
    // arrays of equal length while it fills the ring.
    m_first = 0;
    m_size = 0;
    m_timestamps = {};
    m_x = {};
    m_y = {};
}

LiveDisplacement::LiveDisplacement(int capacityPerTarget)
    : m_capacity(capacityPerTarget)
{
}

QStringList LiveDisplacement::targets() const
{
    QStringList ids;
    ids.reserve(static_cast<qsizetype>(m_series.size()));
    for (const auto& [id, series] : m_series) {
        ids.append(id);
    }
    return ids;
}

const LiveSeries* LiveDisplacement::series(const QString& targetId) const
{
    auto it = m_series.find(targetId);
    return it == m_series.end() ? nullptr : &it->second;
}

LiveSeries& LiveDisplacement::seriesFor(const QString& targetId)
{
    // Builds a series only when the id is missing. References to map entries stay valid when other
    // targets are added, until the entry itself is removed.
    return m_series.try_emplace(targetId, m_capacity).first->second;
}
