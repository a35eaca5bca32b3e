#pragma once

#include "core/json.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <variant>

// One series of the data view: its colour, its key in the rows, its label and unit.
struct Field {
    QColor color;
    QString key;
    QString label;
    QString unit;

    bool operator==(const Field&) const = default;
};

// One value of a sample: an integer, a real, a text, or nothing.
class DataValue {
public:
    DataValue() = default;
    static DataValue integer(qint64 value) { return DataValue(Storage(value)); }
    static DataValue real(double value) { return DataValue(Storage(value)); }
    static DataValue text(const QString& value) { return DataValue(Storage(value)); }
    // A JSON number keeps its integer or real form; a string is its text; null is no
    // value; any other value is its compact JSON text.
    static DataValue fromJson(const Json& value);

    bool isMissing() const { return std::holds_alternative<std::monostate>(m_value); }
    bool isNumber() const { return std::holds_alternative<qint64>(m_value) || std::holds_alternative<double>(m_value); }
    // The number as a real; NaN when the value is not a number.
    double toReal() const;
    // The value as the table shows it: numbers unrounded in their shortest form (an
    // integral real keeps ".0"), texts as they are, nothing as empty text.
    QString toText() const;

    bool operator==(const DataValue&) const = default;

private:
    using Storage = std::variant<std::monostate, qint64, double, QString>;
    explicit DataValue(Storage value)
        : m_value(std::move(value))
    {
    }
    Storage m_value;
};

// Time-stamped samples, stored by column: one timestamp per row and, per key, one value
// per row (a key a row lacks holds no value there). Copies share their storage.
class DataRows {
public:
    DataRows() = default;
    // Rows made whole from their columns: one timestamp per row and, per key, one value
    // per row (a column of another length is cut or filled up with no values).
    DataRows(QList<qint64> timestamps, QHash<QString, QList<DataValue>> columns);

    int size() const { return static_cast<int>(m_timestamps.size()); }
    bool isEmpty() const { return m_timestamps.isEmpty(); }
    void reserve(int rows);

    // Appends a row at `timestampMs` (milliseconds since the epoch) with no values;
    // returns its index.
    int addRow(qint64 timestampMs);
    void setValue(int row, const QString& key, const DataValue& value);

    qint64 timestampMs(int row) const { return m_timestamps.at(row); }
    // The value of `row` under `key`; no value when the key is unknown.
    const DataValue& value(int row, const QString& key) const;
    // The column of `key` (as many values as rows), or null when no row has the key.
    const QList<DataValue>* column(const QString& key) const;
    QStringList keys() const { return m_columns.keys(); }

    bool operator==(const DataRows&) const = default;

private:
    QList<qint64> m_timestamps;
    QHash<QString, QList<DataValue>> m_columns;
};

// Everything the data view is drawn from. The chart state holder's adapter fills it
// from each state: the rows to show (in display order: newest first), whether they are
// live, the title beside the legend, the series in legend order and the action of the
// refresh icon (live data only).
struct DataViewInput {
    DataRows rows;
    bool isRealtime = true;
    QString title;
    QList<Field> series;
    std::function<void()> refreshAction;
};
