#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>

struct sqlite3;
struct sqlite3_stmt;

// A failed SQLite call: the statement's or the connection's error text, with the
// SQLite result code.
class DatabaseError : public std::runtime_error {
public:
    DatabaseError(const std::string& message, int code = 0);

    int code() const { return m_code; }
    // The primary result code (SQLITE_CONSTRAINT for every constraint failure).
    int primaryCode() const { return m_code & 0xff; }

private:
    int m_code;
};

// One prepared statement. Values only ever reach SQL through the bind functions.
// Not thread-safe: used on the database worker thread only.
class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, const char* sql);
    ~SqliteStatement();
    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement& operator=(SqliteStatement&& other) noexcept;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Parameters are numbered from 1.
    void bind(int index, std::int64_t value);
    void bind(int index, int value) { bind(index, static_cast<std::int64_t>(value)); }
    void bind(int index, double value);
    void bind(int index, bool value) { bind(index, static_cast<std::int64_t>(value ? 1 : 0)); }
    // Always a text: a null QString binds the empty text, never NULL.
    void bind(int index, const QString& text);
    // UTF-8 text.
    void bindText(int index, const QByteArray& utf8);
    void bind(int index, const char*) = delete; // would silently become a bool
    void bindNull(int index);
    template <typename T> void bind(int index, const std::optional<T>& value)
    {
        if (value) {
            bind(index, *value);
        } else {
            bindNull(index);
        }
    }

    // Steps once: true when a row is ready, false when the statement is done.
    bool step();
    // Steps to the end, ignoring any rows.
    void run();
    // Ready for another run with new values (bindings are cleared).
    void reset();

    int columnCount() const;
    QString columnName(int column) const;
    bool isNull(int column) const;
    bool isInteger(int column) const;
    bool isNumber(int column) const; // integer or real
    std::int64_t int64(int column) const;
    double real(int column) const;
    QString text(int column) const; // the empty text for NULL
    std::optional<QString> optText(int column) const;
    std::optional<std::int64_t> optInt64(int column) const; // none unless an integer
    QByteArray blob(int column) const;
    // NULL: an invalid QVariant; integer: qlonglong; real: double; text: QString;
    // blob: QByteArray.
    QVariant value(int column) const;
    // The current row by column name.
    QVariantMap rowMap() const;

    sqlite3_stmt* handle() const { return m_stmt; }

private:
    void check(int rc, const char* what) const;

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
};

// One open SQLite connection. Not thread-safe: it is made, used and closed on the
// database worker thread only.
class SqliteDatabase {
public:
    enum class Access { readWriteCreate, readOnly };

    // Opens the file, creating it when missing (read-only: an existing file only, for
    // reading). Throws DatabaseError.
    explicit SqliteDatabase(const QString& path, Access access = Access::readWriteCreate);
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    const QString& path() const { return m_path; }
    sqlite3* handle() const { return m_db; }

    // Runs SQL text that carries no values (schema statements, pragmas,
    // transaction control).
    void exec(const char* sql);
    SqliteStatement prepare(const char* sql);

    std::int64_t changes() const;
    std::int64_t lastInsertRowId() const;

    int userVersion();
    void setUserVersion(int version);

    // Runs `work` inside a transaction: committed when it returns, rolled back when
    // it throws (the exception goes on).
    template <typename F> auto transaction(F&& work, const char* begin = "BEGIN")
    {
        exec(begin);
        try {
            if constexpr (std::is_void_v<decltype(work())>) {
                work();
                exec("COMMIT");
            } else {
                auto result = work();
                exec("COMMIT");
                return result;
            }
        } catch (...) {
            rollbackQuietly();
            throw;
        }
    }

private:
    void rollbackQuietly() noexcept;

    QString m_path;
    sqlite3* m_db = nullptr;
};
