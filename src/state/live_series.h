#pragma once

#include "model/json_value.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

// One live value as the device sent it: an integer or a real kept as a plain number,
// nothing (null or absent), or any other JSON value (text, flag, object), kept as is.
class LiveValue {
public:
    enum class Kind : std::uint8_t { none, integer, real, other };

    LiveValue() = default;
    static LiveValue integer(std::int64_t value);
    static LiveValue real(double value);
    // A JSON number keeps its integer or real form (an unsigned integer beyond the
    // signed range is kept as JSON); null is nothing.
    static LiveValue fromJson(const Json& value);

    Kind kind() const { return m_kind; }
    bool isNull() const { return m_kind == Kind::none; }
    std::int64_t integerValue() const { return m_number.integer; }
    double realValue() const { return m_number.real; }
    // The value as JSON (null for nothing).
    Json json() const;

    bool operator==(const LiveValue& other) const;

private:
    friend class LiveSeries;
    union Number {
        std::int64_t integer;
        double real;
    };

    Kind m_kind = Kind::none;
    Number m_number {0};
    std::optional<JsonValue> m_other; // Kind::other only
};

// One live displacement point: its time and the two values as they came.
struct LivePoint {
    std::int64_t timestamp = 0; // ms since the epoch
    LiveValue sigmaX {};
    LiveValue sigmaY {};

    bool operator==(const LivePoint&) const = default;
};

// The newest points of one target's live displacement, oldest first, in a ring of a
// fixed capacity: a new point takes the place of the oldest once the ring is full, so
// that appending never moves or copies the points already held. Numbers are kept
// plain; only values that are not numbers are kept as JSON, beside the ring.
class LiveSeries {
public:
    explicit LiveSeries(int capacity);

    int size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    int capacity() const { return m_capacity; }

    // The point at `index`, 0 being the oldest.
    std::int64_t timestamp(int index) const { return m_timestamps[slot(index)]; }
    LiveValue sigmaX(int index) const { return valueAt(m_x, index); }
    LiveValue sigmaY(int index) const { return valueAt(m_y, index); }
    LivePoint point(int index) const { return {timestamp(index), sigmaX(index), sigmaY(index)}; }

    void append(std::int64_t timestamp, const Json& sigmaX, const Json& sigmaY);
    void clear();

private:
    struct Column {
        std::vector<LiveValue::Kind> kinds;
        std::vector<LiveValue::Number> numbers;
        std::unique_ptr<std::vector<JsonValue>> others; // made at the first value of Kind::other
    };

    std::size_t slot(int index) const
    {
        const int at = m_first + index;
        return static_cast<std::size_t>(at >= m_capacity ? at - m_capacity : at);
    }
    LiveValue valueAt(const Column& column, int index) const;
    static void store(Column& column, std::size_t slot, const Json& value);

    int m_capacity;
    int m_first = 0; // slot of the oldest point
    int m_size = 0;
    std::vector<std::int64_t> m_timestamps;
    Column m_x;
    Column m_y;
};

// The live displacement series of every target, by target id.
class LiveDisplacement {
public:
    explicit LiveDisplacement(int capacityPerTarget);

    bool isEmpty() const { return m_series.empty(); }
    std::size_t targetCount() const { return m_series.size(); }
    QStringList targets() const; // in id order
    // The series of a target; null when the target has no points.
    const LiveSeries* series(const QString& targetId) const;

    // The series of a target, made empty when the target has none.
    LiveSeries& seriesFor(const QString& targetId);
    void clear() { m_series.clear(); }

private:
    int m_capacity;
    std::map<QString, LiveSeries> m_series;
};
