#pragma once

// The database pool, statement parameters and returned rows.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "common/result.h"
#include "common/time_point.h"

namespace wexo {

// One statement parameter with its PostgreSQL type; a null keeps its type.
class Param {
  public:
    enum class Type { Text, Int4, Bool, TextArray, Jsonb, Timestamptz };

    static Param text(std::string value);
    static Param text(const char* value) { return text(std::string(value)); }
    static Param int4(std::int32_t value);
    static Param boolean(bool value);
    static Param text_array(const std::vector<std::string>& value);
    static Param jsonb(const Json& value);
    static Param timestamptz(Timestamp value);
    static Param null(Type type);

    // The typed null when the optional is empty.
    static Param text(const std::optional<std::string>& value);
    static Param int4(std::optional<std::int32_t> value);
    static Param boolean(std::optional<bool> value);
    static Param text_array(const std::optional<std::vector<std::string>>& value);
    static Param jsonb(const std::optional<Json>& value);
    static Param timestamptz(std::optional<Timestamp> value);

    Type type() const { return type_; }
    // The value in PostgreSQL's text input form, or none for a null.
    const std::optional<std::string>& wire_text() const { return wire_text_; }
    // Why the value cannot be sent (a NUL character in a text, invalid UTF-8 in JSON); a
    // statement with such a parameter fails with this text before it reaches the server.
    const std::optional<std::string>& error() const { return error_; }

  private:
    Param(Type type, std::optional<std::string> wire_text,
          std::optional<std::string> error = std::nullopt)
        : type_(type), wire_text_(std::move(wire_text)), error_(std::move(error)) {}

    Type type_;
    std::optional<std::string> wire_text_;
    std::optional<std::string> error_;
};

// One result row, read by column name. Each getter fails with a text naming the column when
// the column is missing, of another type, or NULL where a value is required.
class Row {
  public:
    struct Column {
        std::string name;
        unsigned type_oid;
        std::optional<std::string> text;
        // The catalog name of a type defined by an extension (such as citext), else empty.
        std::string type_name = {};
    };

    explicit Row(std::vector<Column> columns) : columns_(std::move(columns)) {}

    Result<std::string> text(std::string_view column) const;
    Result<std::int32_t> int4(std::string_view column) const;
    Result<std::int64_t> int8(std::string_view column) const;
    Result<bool> boolean(std::string_view column) const;
    Result<std::vector<std::string>> text_array(std::string_view column) const;
    Result<Json> jsonb(std::string_view column) const;
    Result<Timestamp> timestamptz(std::string_view column) const;

    Result<std::optional<std::string>> optional_text(std::string_view column) const;
    Result<std::optional<std::int32_t>> optional_int4(std::string_view column) const;
    Result<std::optional<std::int64_t>> optional_int8(std::string_view column) const;
    Result<std::optional<bool>> optional_boolean(std::string_view column) const;
    Result<std::optional<std::vector<std::string>>> optional_text_array(
        std::string_view column) const;
    Result<std::optional<Json>> optional_jsonb(std::string_view column) const;
    Result<std::optional<Timestamp>> optional_timestamptz(std::string_view column) const;

  private:
    std::vector<Column> columns_;
};

struct PoolOptions {
    std::size_t max_connections = 5;
    std::chrono::milliseconds acquire_timeout = std::chrono::seconds(30);
    std::chrono::milliseconds idle_timeout = std::chrono::seconds(600);
    std::chrono::milliseconds max_lifetime = std::chrono::seconds(1800);
    std::chrono::milliseconds slow_acquire_warning = std::chrono::seconds(2);
};

// The process-wide PostgreSQL connection pool. Each statement borrows one connection for its
// own length. Safe for concurrent use; waiting callers are served first come, first served.
// Connections open on demand, an idle one is tested by an exchange with the server before it
// is handed out, and one whose statement broke the connection is discarded. Failures carry
// the client's error text (the server's primary message for a failed statement).
class DatabasePool {
  public:
    // Opens one connection within the acquire time-out and keeps it idle in the pool.
    static Result<std::shared_ptr<DatabasePool>> connect(const std::string& url,
                                                         PoolOptions options = {});
    virtual ~DatabasePool() = default;

    // Every row the statement returns.
    virtual Result<std::vector<Row>> fetch_all(std::string_view sql,
                                               const std::vector<Param>& params) = 0;
    // The first row, or none.
    virtual Result<std::optional<Row>> fetch_optional(std::string_view sql,
                                                      const std::vector<Param>& params) = 0;
    // Exactly one row; no row is a failure.
    virtual Result<Row> fetch_one(std::string_view sql, const std::vector<Param>& params) = 0;
    // The same for a statement that ends by the deadline or commits nothing: once a connection
    // is lent, the server is told to cancel the statement when the time left runs out. When no
    // time is left by then, it fails with kPoolTimedOut, unsent. The limit is the statement's
    // alone.
    virtual Result<Row> fetch_one(std::string_view sql, const std::vector<Param>& params,
                                  std::chrono::steady_clock::time_point deadline) = 0;
    // The number of rows the statement affected.
    virtual Result<std::uint64_t> execute(std::string_view sql,
                                          const std::vector<Param>& params) = 0;
    // Runs the statement once for each parameter list, in order, each committed on its own.
    // The first that fails ends the run with its text: those before it stay applied, it and
    // those after it are not. The pool sends them all at once on one connection; this default
    // runs them one by one through execute.
    virtual Status<> execute_each(std::string_view sql,
                                  const std::vector<std::vector<Param>>& param_lists);
};

// The moment the call that this thread runs reached the program, for that call's length. While
// one is set, a statement's wait for a connection counts from it, as do the limits a command
// sets itself, so that a call which waited its turn gets no more time than its caller waits.
class CallArrival {
  public:
    explicit CallArrival(std::chrono::steady_clock::time_point arrived);
    ~CallArrival();
    CallArrival(const CallArrival&) = delete;
    CallArrival& operator=(const CallArrival&) = delete;

    // The arrival of the call this thread runs, or now when it runs none.
    static std::chrono::steady_clock::time_point current();

  private:
    std::optional<std::chrono::steady_clock::time_point> outer_;
};

// The text of a statement that found no free connection within the acquire time-out.
inline constexpr std::string_view kPoolTimedOut =
    "pool timed out while waiting for an open connection";

// Reads DATABASE_URL (or the configured default), opens the pool and writes the start-up lines.
// Fails with "Failed to connect to database: " and the client's text.
Result<std::shared_ptr<DatabasePool>> init_database(const std::string& default_url,
                                                    PoolOptions options = {});

}  // namespace wexo
