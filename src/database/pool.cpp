/*
 * Keeps a bounded set of PostgreSQL connections behind the DatabasePool queries and turns their
 * results into Rows. Every query first calls acquire, which takes a permit from a fair semaphore
 * sized to max_connections. It then reuses the newest idle connection that still answers a ping,
 * or opens a new one. The Lease it returns puts the connection back on the idle list and releases
 * the permit when destroyed, so a permit is held exactly as long as a lease lives. A reaper thread
 * shares the idle list under mutex_ and drops expired entries, and extension type names are cached
 * per pool under their own mutex.
 */
#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <cstdio>
#include <iterator>
#include <map>
#include <mutex>
#include <stop_token>
#include <thread>

#include "database/connection.h"
#include "database/database.h"
#include "database/fair_semaphore.h"
#include "database/type_oids.h"

namespace wexo {

namespace {

class Pool;

// One borrowed connection together with its permit; both go back when the lease ends.
class Lease {
  public:
    // A lease holds no connection yet but already stands for a permit, since acquire builds it
    // right after the semaphore grants one; every early return from acquire releases that permit
    // through the destructor.
    explicit Lease(Pool& pool) : pool_(&pool) {}
    // Moving clears the source's pool pointer, so only the moved-to lease gives the connection
    // back and releases the permit; the moved-from destructor does nothing.
    Lease(Lease&& other) noexcept
        : pool_(std::exchange(other.pool_, nullptr)), connection_(std::move(other.connection_)) {}
    Lease& operator=(Lease&&) = delete;
    ~Lease();

    // Precondition: holds() is true; acquire returns a lease only after it holds a connection.
    Connection& connection() { return *connection_; }
    void hold(std::unique_ptr<Connection> connection) { connection_ = std::move(connection); }
    bool holds() const { return connection_ != nullptr; }

  private:
    // Null after a move, which makes the destructor skip both the give-back and the permit
    // release.
    Pool* pool_;
    std::unique_ptr<Connection> connection_;
};

class Pool final : public DatabasePool {
  public:
    // The reaper thread starts here; reaper_ is declared last, so every member it reads is
    // initialised before it runs.
    Pool(std::string url, PoolOptions options)
        : url_(std::move(url)),
          options_(options),
          permits_(options.max_connections),
          reaper_([this](std::stop_token stop) { reap(stop); }) {}

    Result<Lease> acquire();
    void give_back(std::unique_ptr<Connection> connection);
    void release_permit() { permits_.release(); }

    Result<std::vector<Row>> fetch_all(std::string_view sql,
                                       const std::vector<Param>& params) override {
        // The body gets the connection still leased inside run, so to_rows can query extension
        // type names on it while the result is live.
        return run(sql, params, [&](Connection& connection, PGresult* result) {
            return Result(to_rows(connection, result, PQntuples(result)));
        });
    }

    Result<std::optional<Row>> fetch_optional(std::string_view sql,
                                              const std::vector<Param>& params) override {
        return run(sql, params, [&](Connection& connection, PGresult* result) {
            return Result(first_row(connection, result));
        });
    }

    // Only the first row is read; a statement with no rows fails, and extra rows are ignored.
    Result<Row> fetch_one(std::string_view sql, const std::vector<Param>& params) override {
        auto row = fetch_optional(sql, params);
        if (!row) return failure(std::move(row).error());
        return only_row(std::move(*row));
    }

    // The deadline bounds only the statement through exec_before; acquire still uses its own
    // acquire_timeout counted from the call's arrival.
    Result<Row> fetch_one(std::string_view sql, const std::vector<Param>& params,
                          SteadyClock::time_point deadline) override {
        auto lease = acquire();
        if (!lease) return failure(std::move(lease).error());
        auto result = lease->connection().exec_before(sql, params, deadline);
        if (!result) return failure(std::move(result).error());
        return only_row(first_row(lease->connection(), result->get()));
    }

    // PQcmdTuples gives the affected-row count as text, empty for commands that report none;
    // from_chars then fails and leaves affected at 0, so such commands yield 0.
    Result<std::uint64_t> execute(std::string_view sql, const std::vector<Param>& params) override {
        return run(sql, params, [](Connection&, PGresult* result) {
            const std::string_view count = PQcmdTuples(result);
            std::uint64_t affected = 0;
            std::from_chars(count.data(), count.data() + count.size(), affected);
            return Result(affected);
        });
    }

    // An empty list returns at once without taking a permit; otherwise every parameter list runs
    // on one leased connection through exec_each.
    Status<> execute_each(std::string_view sql,
                          const std::vector<std::vector<Param>>& param_lists) override {
        if (param_lists.empty()) return Ok{};
        auto lease = acquire();
        if (!lease) return failure(std::move(lease).error());
        return lease->connection().exec_each(sql, param_lists);
    }

  private:
    // idle_since is the moment of the give-back, which the idle time-out is measured from.
    struct IdleConnection {
        std::unique_ptr<Connection> connection;
        SteadyClock::time_point idle_since;
    };

    // Shared path of the fetch and execute methods: lease a connection, run the statement, then
    // pass the raw result to body while the lease is still held; a failed acquire or statement
    // returns before body runs.
    template <class Body>
    auto run(std::string_view sql, const std::vector<Param>& params, Body body)
        -> decltype(body(std::declval<Connection&>(), nullptr)) {
        auto lease = acquire();
        if (!lease) return failure(std::move(lease).error());
        auto result = lease->connection().exec(sql, params);
        if (!result) return failure(std::move(result).error());
        return body(lease->connection(), result->get());
    }

    // An entry expires once it has sat idle for idle_timeout or its connection is max_lifetime
    // old; take_idle and reap both apply this with one now per pass.
    bool expired(const IdleConnection& idle, SteadyClock::time_point now) const {
        return now - idle.idle_since >= options_.idle_timeout ||
               now - idle.connection->opened_at() >= options_.max_lifetime;
    }

    std::unique_ptr<Connection> take_idle();
    std::vector<Row> to_rows(Connection& connection, const PGresult* result, int limit);
    std::optional<Row> first_row(Connection& connection, const PGresult* result) {
        auto rows = to_rows(connection, result, 1);
        if (rows.empty()) return std::nullopt;
        return std::move(rows.front());
    }
    static Result<Row> only_row(std::optional<Row> row) {
        if (!row) return failure("the statement returned no rows");
        return std::move(*row);
    }
    std::string extension_type_name(Connection& connection, unsigned type_oid);
    void reap(std::stop_token stop);

    const std::string url_;
    const PoolOptions options_;
    FairSemaphore permits_;

    std::mutex mutex_;
    std::vector<IdleConnection> idle_;  // most recently returned last
    // Counts give-backs; the reaper compares it with the value it saw to wake when a new idle
    // entry may bring an earlier expiry.
    std::uint64_t returns_ = 0;
    // condition_variable_any, so the reaper's wait can also be ended by its stop_token.
    std::condition_variable_any idle_changed_;

    std::mutex types_mutex_;
    // Maps an OID to its catalog name; failed lookups are not stored, so they are tried again on
    // the next row set.
    std::map<unsigned, std::string> extension_types_;

    // Last member: stopped and joined before anything it reads goes away.
    std::jthread reaper_;
};

// The connection goes back to the idle list before the permit is released, so a caller granted
// that permit can find it idle rather than open another.
Lease::~Lease() {
    if (!pool_) return;
    if (connection_) pool_->give_back(std::move(connection_));
    pool_->release_permit();
}

Result<Lease> Pool::acquire() {
    // The deadline counts from the call's recorded arrival, not from now, so time spent queued
    // before reaching the pool counts against acquire_timeout.
    const auto started = CallArrival::current();
    const auto deadline = started + options_.acquire_timeout;
    // No lease exists yet on a timed-out permit, so there is nothing to release.
    if (!permits_.acquire(deadline)) return failure(std::string(kPoolTimedOut));
    Lease lease(*this);
    // A call whose wait is over by now takes no connection: an idle one would be lost to a test
    // that had no time left to answer.
    if (SteadyClock::now() >= deadline) return failure(std::string(kPoolTimedOut));
    // Idle connections are tried newest first; one that fails its ping is destroyed when idle goes
    // out of scope, and the next is tried until none is left or the deadline passes.
    while (auto idle = take_idle()) {
        if (idle->ping(deadline)) {
            lease.hold(std::move(idle));
            break;
        }
        if (SteadyClock::now() >= deadline) return failure(std::string(kPoolTimedOut));
    }
    // With no live idle connection a new one is opened under the same deadline; if that fails, the
    // lease's destructor releases the permit.
    if (!lease.holds()) {
        auto opened = Connection::open(url_, deadline);
        if (!opened) return failure(std::move(opened).error());
        lease.hold(std::move(*opened));
    }
    // Example: with slow_acquire_warning at one second, an acquire that took 1.25 s from arrival
    // prints "1.250 s" to stderr.
    const std::chrono::duration<double> waited = SteadyClock::now() - started;
    if (waited >= options_.slow_acquire_warning) {
        std::fprintf(stderr, "acquiring a database connection took %.3f s\n", waited.count());
    }
    return lease;
}

std::unique_ptr<Connection> Pool::take_idle() {
    std::vector<IdleConnection> stale;  // closed after the lock is let go
    // Declared after stale, so the lock is let go before stale's connections are destroyed.
    std::lock_guard lock(mutex_);
    const auto now = SteadyClock::now();
    while (!idle_.empty()) {
        IdleConnection idle = std::move(idle_.back());
        idle_.pop_back();
        // Returns the newest unexpired entry; expired ones popped before it are discarded, and
        // older entries stay for the next call or the reaper.
        if (!expired(idle, now)) return std::move(idle.connection);
        stale.push_back(std::move(idle));
    }
    return nullptr;
}

void Pool::give_back(std::unique_ptr<Connection> connection) {
    const auto now = SteadyClock::now();
    // Broken connections and those already past max_lifetime are dropped here instead of listed;
    // the lease still releases its permit afterwards.
    if (connection->broken() || now - connection->opened_at() >= options_.max_lifetime) return;
    std::lock_guard lock(mutex_);
    idle_.push_back({std::move(connection), now});
    ++returns_;
    // Wakes the reaper so it can recompute its earliest expiry with the new entry.
    idle_changed_.notify_all();
}

// Closes idle connections once they pass the idle time-out or the maximum lifetime, so
// that none stays open for its own sake.
void Pool::reap(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    while (!stop.stop_requested()) {
        // Sleeps at most an hour, or until the earliest expiry of any idle entry; entries due in
        // 30 s and in 5 min give a 30 s wait.
        auto next = SteadyClock::now() + std::chrono::hours(1);
        for (const auto& idle : idle_) {
            next = std::min({next, idle.idle_since + options_.idle_timeout,
                             idle.connection->opened_at() + options_.max_lifetime});
        }
        const auto seen = returns_;
        // Returns on the deadline, on a stop request, or once returns_ differs from seen after a
        // give-back; a spurious wake-up with no change keeps waiting.
        idle_changed_.wait_until(lock, stop, next, [&] { return returns_ != seen; });
        std::vector<IdleConnection> stale;
        const auto now = SteadyClock::now();
        // stable_partition keeps unexpired entries at the front in their newest-last order, which
        // take_idle relies on; the expired tail is moved into stale and erased.
        const auto kept =
            std::stable_partition(idle_.begin(), idle_.end(),
                                  [&](const IdleConnection& idle) { return !expired(idle, now); });
        std::move(kept, idle_.end(), std::back_inserter(stale));
        idle_.erase(kept, idle_.end());
        // Expired connections are destroyed with the lock let go, so give_back and take_idle are
        // not held up meanwhile.
        lock.unlock();
        stale.clear();
        lock.lock();
    }
}

// Builds the column shape once (name, OID, no text, and a catalog name for OIDs at or above
// kFirstUserDefined), then copies it for each row and fills text for each non-null cell; null
// cells keep text empty.
std::vector<Row> Pool::to_rows(Connection& connection, const PGresult* result, int limit) {
    const int columns = PQnfields(result);
    std::vector<Row::Column> shape;
    shape.reserve(static_cast<std::size_t>(columns));
    for (int column = 0; column < columns; ++column) {
        const unsigned type_oid = PQftype(result, column);
        shape.push_back({PQfname(result, column), type_oid, std::nullopt,
                         type_oid >= oid::kFirstUserDefined
                             ? extension_type_name(connection, type_oid)
                             : std::string()});
    }
    // fetch_all passes PQntuples and first_row passes 1, so first_row converts one row at most and
    // an empty result gives none.
    const int count = std::min(limit, PQntuples(result));
    std::vector<Row> rows;
    rows.reserve(static_cast<std::size_t>(count));
    for (int row = 0; row < count; ++row) {
        auto values = shape;
        for (int column = 0; column < columns; ++column) {
            if (!PQgetisnull(result, row, column)) {
                // The length comes from PQgetlength, so the whole value is copied even if it holds
                // zero bytes.
                values[static_cast<std::size_t>(column)].text.emplace(
                    PQgetvalue(result, row, column), PQgetlength(result, row, column));
            }
        }
        rows.emplace_back(std::move(values));
    }
    return rows;
}

// Types made by extensions (citext) have no fixed OID, so their names come from the catalog,
// once per pool.
std::string Pool::extension_type_name(Connection& connection, unsigned type_oid) {
    {
        // The lock is dropped for the catalog query, so two callers may both look up the same OID;
        // emplace then keeps the first name.
        std::lock_guard lock(types_mutex_);
        if (auto known = extension_types_.find(type_oid); known != extension_types_.end()) {
            return known->second;
        }
    }
    auto result = connection.exec("SELECT typname FROM pg_catalog.pg_type WHERE oid = $1::oid",
                                  {Param::text(std::to_string(type_oid))});
    // A failed query or missing row gives an empty name, which is not cached; type_label then
    // falls back to the OID.
    if (!result || PQntuples(result->get()) != 1) return {};
    std::string name = PQgetvalue(result->get(), 0, 0);
    std::lock_guard lock(types_mutex_);
    extension_types_.emplace(type_oid, name);
    return name;
}

}  // namespace

// Fallback for pools without their own: runs each list through execute in turn, each with its own
// lease, and stops at the first failure without undoing earlier lists.
Status<> DatabasePool::execute_each(std::string_view sql,
                                    const std::vector<std::vector<Param>>& param_lists) {
    for (const auto& params : param_lists) {
        if (auto done = execute(sql, params); !done) return failure(std::move(done).error());
    }
    return Ok{};
}

// Checks the URL, then acquires one connection and drops the lease at once, so a pool is returned
// only if the database could be reached; that connection stays idle for the first query.
Result<std::shared_ptr<DatabasePool>> DatabasePool::connect(const std::string& url,
                                                            PoolOptions options) {
    if (auto valid = validate_connection_url(url); !valid) return failure(valid.error());
    auto pool = std::make_shared<Pool>(url, options);
    if (auto first = pool->acquire(); !first) return failure(std::move(first).error());
    return std::shared_ptr<DatabasePool>(std::move(pool));
}

}  // namespace wexo
