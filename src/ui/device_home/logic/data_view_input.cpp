/*
 * Stores samples as one timestamp list and one value column per key, and converts single values
 * from JSON and to chart numbers or table text. Each column is kept as long as the timestamp list:
 * the constructor resizes, addRow appends a blank to each column, and setValue creates a new
 * column at full length. Readers rely on this to index a column by row.
 */
#include "ui/device_home/logic/data_view_input.h"

#include "core/number_text.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

DataValue DataValue::fromJson(const Json& value)
{
    if (value.is_number_integer()) {
        // Unsigned numbers also count as integers here. One above INT64_MAX doesn't fit qint64, so
        // 9223372036854775808 becomes a real, at the cost of exact low digits.
        if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
            return real(static_cast<double>(value.get<std::uint64_t>()));
        }
        return integer(value.get<std::int64_t>());
    }
    if (value.is_number_float()) {
        return real(value.get<double>());
    }
    if (value.is_string()) {
        return text(QString::fromStdString(value.get<std::string>()));
    }
    if (value.is_null()) {
        return {};
    }
    // Booleans, arrays and objects end here: true becomes "true". Strings are handled earlier
    // because dump would put quotes around them.
    return text(QString::fromStdString(value.dump()));
}

double DataValue::toReal() const
{
    if (const auto* i = std::get_if<qint64>(&m_value)) {
        return static_cast<double>(*i);
    }
    if (const auto* d = std::get_if<double>(&m_value)) {
        return *d;
    }
    // NaN lets the chart code drop texts and missing values with the same isfinite test that drops
    // bad reals.
    return std::numeric_limits<double>::quiet_NaN();
}

QString DataValue::toText() const
{
    if (const auto* i = std::get_if<qint64>(&m_value)) {
        return formatNumber(static_cast<std::int64_t>(*i));
    }
    if (const auto* d = std::get_if<double>(&m_value)) {
        return formatNumber(*d);
    }
    if (const auto* s = std::get_if<QString>(&m_value)) {
        return *s;
    }
    return {};
}

DataRows::DataRows(QList<qint64> timestamps, QHash<QString, QList<DataValue>> columns)
    : m_timestamps(std::move(timestamps))
    , m_columns(std::move(columns))
{
    for (auto& column : m_columns) {
        if (column.size() != m_timestamps.size()) {
            column.resize(m_timestamps.size());
        }
    }
}

void DataRows::reserve(int rows)
{
    m_timestamps.reserve(rows);
    for (auto& column : m_columns) {
        column.reserve(rows);
    }
}

int DataRows::addRow(qint64 timestampMs)
{
    m_timestamps.append(timestampMs);
    for (auto& column : m_columns) {
        column.append(DataValue());
    }
    return size() - 1;
}

// The row must already exist, so call addRow first and pass the index it returns.
void DataRows::setValue(int row, const QString& key, const DataValue& value)
{
    Q_ASSERT(row >= 0 && row < size());
    auto it = m_columns.find(key);
    if (it == m_columns.end()) {
        QList<DataValue> column;
        // Taking over the timestamps' capacity lets a column created after reserve also grow
        // without reallocating.
        column.reserve(m_timestamps.capacity());
        // Earlier rows get no value: a key first set in row 3 leaves rows 0 to 2 missing.
        column.resize(size());
        it = m_columns.insert(key, std::move(column));
    }
    (*it)[row] = value;
}

const DataValue& DataRows::value(int row, const QString& key) const
{
    // A static blank gives the returned reference something lasting to refer to when the key is
    // unknown.
    static const DataValue none;
    const auto it = m_columns.constFind(key);
    return it == m_columns.cend() ? none : it->at(row);
}

// The pointer leads into this object's own storage, so don't keep it across a change to the rows.
const QList<DataValue>* DataRows::column(const QString& key) const
{
    const auto it = m_columns.constFind(key);
    return it == m_columns.cend() ? nullptr : &*it;
}
