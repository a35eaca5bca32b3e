/*
 * Wraps a SQLite connection and its prepared statements in owning objects and turns failed result
 * codes into DatabaseError. The database object prepares a statement, which is then bound,
 * stepped, read column by column while a row is ready, and reset before new values are bound. A
 * statement keeps the connection's raw pointer for its error texts, so the connection has to stay
 * open while the statement is in use.
 */
#include "storage/sqlite_database.h"

#include <sqlite3.h>

#include <utility>

DatabaseError::DatabaseError(const std::string& message, int code)
    : std::runtime_error(message)
    , m_code(code)
{
}

SqliteStatement::SqliteStatement(sqlite3* db, const char* sql)
    : m_db(db)
{
    const int rc = sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr);
    if (rc != SQLITE_OK) {
        // Copied before finalising, since a later call on the connection can change the text. The
        // destructor does not run after a throwing constructor, so the statement is released here.
        const std::string message = sqlite3_errmsg(db);
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        throw DatabaseError(message, rc);
    }
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_stmt);
}

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : m_db(std::exchange(other.m_db, nullptr))
    , m_stmt(std::exchange(other.m_stmt, nullptr))
{
}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept
{
    if (this != &other) {
        sqlite3_finalize(m_stmt);
        m_db = std::exchange(other.m_db, nullptr);
        m_stmt = std::exchange(other.m_stmt, nullptr);
    }
    return *this;
}

void SqliteStatement::check(int rc, const char* what) const
{
    // The text is that of the connection's latest failure, so rc must come from the call just
    // made.
    if (rc != SQLITE_OK) {
        throw DatabaseError(std::string(what) + ": " + sqlite3_errmsg(m_db), rc);
    }
}

void SqliteStatement::bind(int index, std::int64_t value)
{
    check(sqlite3_bind_int64(m_stmt, index, value), "bind");
}

void SqliteStatement::bind(int index, double value)
{
    check(sqlite3_bind_double(m_stmt, index, value), "bind");
}

void SqliteStatement::bind(int index, const QString& text)
{
    // The UTF-8 bytes die with this call; bindText passes SQLITE_TRANSIENT, which makes SQLite
    // take its own copy.
    bindText(index, text.toUtf8());
}

void SqliteStatement::bindText(int index, const QByteArray& utf8)
{
    // constData() of an empty QByteArray is "", so the empty text is bound, not NULL.
    check(sqlite3_bind_text64(
              m_stmt, index, utf8.constData(), static_cast<sqlite3_uint64>(utf8.size()), SQLITE_TRANSIENT, SQLITE_UTF8),
        "bind");
}

void SqliteStatement::bindNull(int index)
{
    check(sqlite3_bind_null(m_stmt, index), "bind");
}

bool SqliteStatement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc == SQLITE_DONE) {
        return false;
    }
    // The extended code tells constraint failures apart.
    throw DatabaseError(sqlite3_errmsg(m_db), sqlite3_extended_errcode(m_db));
}

void SqliteStatement::run()
{
    while (step()) { }
}

void SqliteStatement::reset()
{
    // The result repeats the error of the last step, which step() has already thrown. Resetting
    // keeps the old values, so they are cleared apart; a parameter then left unbound is NULL.
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

int SqliteStatement::columnCount() const
{
    return sqlite3_column_count(m_stmt);
}

QString SqliteStatement::columnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(m_stmt, column));
}

bool SqliteStatement::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

bool SqliteStatement::isInteger(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_INTEGER;
}

bool SqliteStatement::isNumber(int column) const
{
    const int type = sqlite3_column_type(m_stmt, column);
    return type == SQLITE_INTEGER || type == SQLITE_FLOAT;
}

std::int64_t SqliteStatement::int64(int column) const
{
    // SQLite converts here: NULL reads as 0 and the text 12 as 12. Use optInt64 where these must
    // be told apart.
    return sqlite3_column_int64(m_stmt, column);
}

double SqliteStatement::real(int column) const
{
    return sqlite3_column_double(m_stmt, column);
}

QString SqliteStatement::text(int column) const
{
    // The text is fetched first because it may convert the value; the byte count then is that of
    // the UTF-8 form.
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    const int size = sqlite3_column_bytes(m_stmt, column);
    return data ? QString::fromUtf8(data, size) : QString();
}

std::optional<QString> SqliteStatement::optText(int column) const
{
    if (isNull(column)) {
        return std::nullopt;
    }
    return text(column);
}

std::optional<std::int64_t> SqliteStatement::optInt64(int column) const
{
    if (!isInteger(column)) {
        return std::nullopt;
    }
    return int64(column);
}

QByteArray SqliteStatement::blob(int column) const
{
    const void* data = sqlite3_column_blob(m_stmt, column);
    const int size = sqlite3_column_bytes(m_stmt, column);
    // SQLite gives a null pointer for an empty blob as well as for NULL, so both come back empty.
    return data ? QByteArray(static_cast<const char*>(data), size) : QByteArray();
}

QVariant SqliteStatement::value(int column) const
{
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant::fromValue<qlonglong>(int64(column));
    case SQLITE_FLOAT:
        return QVariant(real(column));
    case SQLITE_TEXT:
        return QVariant(text(column));
    case SQLITE_BLOB:
        return QVariant(blob(column));
    default:
        return QVariant();
    }
}

QVariantMap SqliteStatement::rowMap() const
{
    QVariantMap row;
    const int count = columnCount();
    for (int i = 0; i < count; ++i) {
        row.insert(columnName(i), value(i));
    }
    return row;
}

SqliteDatabase::SqliteDatabase(const QString& path, Access access)
    : m_path(path)
{
    const QByteArray file = path.toUtf8();
    const int flags = access == Access::readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    const int rc = sqlite3_open_v2(file.constData(), &m_db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open mostly still yields a handle, which holds the error text and has to be
        // closed; it is null when SQLite had no memory for it.
        const std::string message = m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc);
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw DatabaseError("Cannot open " + file.toStdString() + ": " + message, rc);
    }
    // Codes then carry detail: a unique violation is 2067, whose low byte, 2067 - 8 * 256 = 19, is
    // SQLITE_CONSTRAINT as primaryCode() returns it.
    sqlite3_extended_result_codes(m_db, 1);
}

SqliteDatabase::~SqliteDatabase()
{
    // Statements are finalised by their owners first; _v2 defers the close if one
    // is still alive rather than failing.
    sqlite3_close_v2(m_db);
}

void SqliteDatabase::exec(const char* sql)
{
    char* error = nullptr;
    // Runs the statements of the text in turn and stops at the first failure; earlier ones keep
    // their effect unless a transaction is open.
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        const std::string message = error ? error : sqlite3_errmsg(m_db);
        sqlite3_free(error);
        throw DatabaseError(message, rc);
    }
}

SqliteStatement SqliteDatabase::prepare(const char* sql)
{
    return SqliteStatement(m_db, sql);
}

std::int64_t SqliteDatabase::changes() const
{
    return sqlite3_changes64(m_db);
}

std::int64_t SqliteDatabase::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

int SqliteDatabase::userVersion()
{
    SqliteStatement st = prepare("PRAGMA user_version");
    return st.step() ? static_cast<int>(st.int64(0)) : 0;
}

void SqliteDatabase::setUserVersion(int version)
{
    // A pragma takes no parameters; the version is a number of the program's own.
    const std::string sql = "PRAGMA user_version = " + std::to_string(version);
    exec(sql.c_str());
}

void SqliteDatabase::rollbackQuietly() noexcept
{
    // SQLite ends the transaction itself after some errors, such as a full disk, and a ROLLBACK
    // would then fail. Its result is ignored so that the first exception goes on.
    if (!sqlite3_get_autocommit(m_db)) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
}
