/*
 * Exercises the database pool against a live PostgreSQL server: its default limits, how many
 * statements run at once, first-come order among waiters, acquire timeouts counted from a call's
 * arrival, per-statement deadlines, slow-acquire warnings, replacement of dead, idle or aged
 * connections, and recovery after a server restart. The helpers connect, backend_pid and
 * backend_alive identify a server connection by its backend process id, so a reused connection
 * shows up as an unchanged pid and a replaced one as a new pid. Most tests cut max_connections to
 * one and keep a holder statement in pg_sleep on a background thread. They then sleep briefly so
 * the holder owns the connection before the call under test asks for it. Where order matters, the
 * tests compare the server's own timestamps, because threads start in no fixed order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <future>
#include <set>
#include <thread>
#include <vector>

#include "support/db_fixture.h"

namespace wexo {
namespace {

using namespace std::chrono_literals;
using testing::database_url;

// Records a non-fatal failure with the error text and returns nullptr when connecting fails; the
// default argument takes PoolOptions' own defaults.
std::shared_ptr<DatabasePool> connect(PoolOptions options = {}) {
    auto pool = DatabasePool::connect(database_url(), options);
    EXPECT_TRUE(pool) << pool.error();
    return pool ? *pool : nullptr;
}

// pg_backend_pid names the server process behind the connection that ran the statement, so equal
// results from two calls mean the same connection was reused; -1 marks a failed query.
std::int32_t backend_pid(DatabasePool& pool) {
    auto row = pool.fetch_one("SELECT pg_backend_pid() AS pid", {});
    EXPECT_TRUE(row) << row.error();
    return row ? *row->int4("pid") : -1;
}

// Asks through a separate fresh pool, so the answer does not depend on the pool under test;
// exactly one pg_stat_activity row with that pid counts as alive.
bool backend_alive(std::int32_t pid) {
    auto observer = connect();
    auto row = observer->fetch_one(
        "SELECT count(*)::int4 AS n FROM pg_stat_activity WHERE pid = $1", {Param::int4(pid)});
    EXPECT_TRUE(row) << row.error();
    return row && *row->int4("n") == 1;
}

TEST(PoolOptions, DefaultsAreTheFixedOnes) {
    const PoolOptions options;
    EXPECT_EQ(options.max_connections, 5u);
    EXPECT_EQ(options.acquire_timeout, 30s);
    EXPECT_EQ(options.idle_timeout, 600s);
    EXPECT_EQ(options.max_lifetime, 1800s);
    EXPECT_EQ(options.slow_acquire_warning, 2s);
}

// With the default limit of five, six one-second sleeps are started together, and each reports its
// backend pid and its server-side start and end times.
TEST(Pool, FiveStatementsRunTogetherAndTheSixthWaitsForOne) {
    auto pool = connect();
    std::vector<std::future<Result<Row>>> statements;
    for (int i = 0; i < 6; ++i) {
        statements.push_back(std::async(std::launch::async, [&] {
            return pool->fetch_one(
                "SELECT pg_backend_pid() AS pid, statement_timestamp() AS started, "
                "pg_sleep(1)::text AS slept, clock_timestamp() AS ended",
                {});
        }));
    }
    struct Run {
        Timestamp started, ended;
        std::int32_t pid;
    };
    std::vector<Run> runs;
    for (auto& statement : statements) {
        auto row = statement.get();
        ASSERT_TRUE(row) << row.error();
        runs.push_back(
            {*row->timestamptz("started"), *row->timestamptz("ended"), *row->int4("pid")});
    }
    // Sorting by statement_timestamp gives the order in which the server began the statements,
    // whatever order the futures finished in.
    std::sort(runs.begin(), runs.end(),
              [](const Run& a, const Run& b) { return a.started < b.started; });
    std::set<std::int32_t> pids;
    for (const auto& run : runs) pids.insert(run.pid);
    // Five distinct pids show the sixth statement reused one of the five connections rather than
    // opening a sixth.
    EXPECT_EQ(pids.size(), 5u);
    // The first five overlap; the sixth starts on a connection that one of them let go.
    const auto first_end =
        std::min_element(runs.begin(), runs.begin() + 5, [](const Run& a, const Run& b) {
            return a.ended < b.ended;
        })->ended;
    // Example: if five start near t=0 and the earliest ends near t=1s, the fifth start falls
    // before 1s and the sixth at or after it.
    EXPECT_LT(runs[4].started, first_end);
    EXPECT_GE(runs[5].started, first_end);
}

TEST(Pool, WaitersAreServedInTheOrderTheyAsked) {
    auto pool = connect({.max_connections = 1});
    auto holder =
        std::async(std::launch::async, [&] { return pool->execute("SELECT pg_sleep(0.6)", {}); });
    // Gives the holder's thread time to take the only connection before any waiter asks.
    std::this_thread::sleep_for(100ms);
    std::vector<std::future<Result<Row>>> waiters;
    for (int i = 0; i < 4; ++i) {
        waiters.push_back(std::async(std::launch::async, [&, i] {
            return pool->fetch_one("SELECT $1 AS waiter, statement_timestamp() AS served",
                                   {Param::int4(i)});
        }));
        // Spacing the asks 50 ms apart fixes their arrival order; the last asks at about 300 ms,
        // still inside the holder's 0.6 s sleep.
        std::this_thread::sleep_for(50ms);
    }
    // The one connection serves them one after another: the server's clock gives the order.
    std::vector<std::pair<Timestamp, std::int32_t>> served;
    for (auto& waiter : waiters) {
        auto row = waiter.get();
        ASSERT_TRUE(row) << row.error();
        served.emplace_back(*row->timestamptz("served"), *row->int4("waiter"));
    }
    ASSERT_TRUE(holder.get());
    // Pairs sort by served timestamp first, so the waiter ids must then read 0, 1, 2, 3.
    std::sort(served.begin(), served.end());
    std::vector<std::int32_t> order;
    for (const auto& entry : served) order.push_back(entry.second);
    EXPECT_EQ(order, (std::vector<std::int32_t>{0, 1, 2, 3}));
}

TEST(Pool, AStatementWithoutAFreeConnectionTimesOut) {
    // With a 300 ms acquire limit and the only connection held for 1.2 s, the second call must
    // fail rather than wait for the holder.
    auto pool = connect({.max_connections = 1, .acquire_timeout = 300ms});
    auto holder =
        std::async(std::launch::async, [&] { return pool->execute("SELECT pg_sleep(1.2)", {}); });
    std::this_thread::sleep_for(100ms);
    auto waiting = pool->execute("SELECT 1", {});
    ASSERT_FALSE(waiting);
    EXPECT_EQ(waiting.error(), "pool timed out while waiting for an open connection");
    ASSERT_TRUE(holder.get());
    // Once the holder returns, the connection is usable again, so a timed-out waiter leaves the
    // pool working.
    EXPECT_TRUE(pool->execute("SELECT 1", {}));
}

// The wait of a call counts from its arrival: one that has waited its turn for longer than the
// limit is refused at once, and the idle connection stays for the next call.
TEST(Pool, TheWaitCountsFromTheCallsArrival) {
    auto pool = connect({.max_connections = 1, .acquire_timeout = 2s});
    // Pid of the single connection, left idle for both checks below and compared at the end.
    const std::int32_t idle = backend_pid(*pool);
    {
        // Dating the arrival 3 s back puts it past the 2 s limit, so the call is refused even
        // though a connection is idle.
        const CallArrival arrival(std::chrono::steady_clock::now() - 3s);
        auto late = pool->execute("SELECT 1", {});
        ASSERT_FALSE(late);
        EXPECT_EQ(late.error(), "pool timed out while waiting for an open connection");
    }
    {
        // An arrival 1.5 s back leaves about 0.5 s of the 2 s limit, and the 100 ms sleep below
        // cuts that to about 0.4 s while the holder keeps the connection for 1 s.
        const CallArrival arrival(std::chrono::steady_clock::now() - 1500ms);
        auto holder =
            std::async(std::launch::async, [&] { return pool->execute("SELECT pg_sleep(1)", {}); });
        std::this_thread::sleep_for(100ms);
        const auto asked = std::chrono::steady_clock::now();
        auto waited = pool->execute("SELECT 1", {});
        ASSERT_FALSE(waited);
        // Under 800 ms shows the call gave up after its remaining time, not after the full 2 s or
        // after the holder finished.
        EXPECT_LT(std::chrono::steady_clock::now() - asked, 800ms);
        ASSERT_TRUE(holder.get());
    }
    // The same pid shows neither refusal closed or replaced the idle connection.
    EXPECT_EQ(backend_pid(*pool), idle);
}

// A statement bounded by a deadline: cancelled by the server once the time left after the wait
// for a connection runs out, not sent when none is left, and its limit gone with it either way.
TEST(Pool, ABoundedStatementEndsByItsDeadline) {
    auto pool = connect({.max_connections = 1});
    // Turns a budget into an absolute steady_clock deadline, the form fetch_one's third argument
    // takes.
    const auto within = [](std::chrono::milliseconds budget) {
        return std::chrono::steady_clock::now() + budget;
    };
    const char* kTimeOut = "SELECT current_setting('statement_timeout') AS v";
    // The server's statement_timeout without a deadline, kept for comparison during and after
    // bounded statements.
    const auto server_default = pool->fetch_one(kTimeOut, {});
    ASSERT_TRUE(server_default) << server_default.error();

    auto ran = pool->fetch_one(kTimeOut, {}, within(5s));
    ASSERT_TRUE(ran) << ran.error();
    // A different value shows the deadline was applied as a statement_timeout on the server for
    // that statement.
    EXPECT_NE(*ran->text("v"), *server_default->text("v"));
    // A 200 ms deadline against a 5 s sleep: the server cancels the statement and its own error
    // text is passed through.
    auto cancelled = pool->fetch_one("SELECT pg_sleep(5)::text AS v", {}, within(200ms));
    ASSERT_FALSE(cancelled);
    EXPECT_EQ(cancelled.error(), "canceling statement due to statement timeout");
    auto holder =
        std::async(std::launch::async, [&] { return pool->execute("SELECT pg_sleep(0.4)", {}); });
    std::this_thread::sleep_for(100ms);
    // The holder keeps the only connection about 300 ms longer, past the 200 ms deadline, so the
    // time runs out during the wait and the statement is never sent.
    auto late = pool->fetch_one("SELECT 1 AS v", {}, within(200ms));
    ASSERT_FALSE(late);
    EXPECT_EQ(late.error(), "pool timed out while waiting for an open connection");
    ASSERT_TRUE(holder.get());

    auto after = pool->fetch_one(kTimeOut, {});
    ASSERT_TRUE(after) << after.error();
    // Back to the server default: the per-statement limit did not stay on the connection after the
    // cancellation or the refusal.
    EXPECT_EQ(*after->text("v"), *server_default->text("v"));
}

TEST(Pool, ASlowAcquisitionIsWarnedAbout) {
    // Warning threshold 200 ms; the holder keeps the connection about 400 ms after the call asks,
    // so that wait crosses it.
    auto pool = connect({.max_connections = 1, .slow_acquire_warning = 200ms});
    auto holder =
        std::async(std::launch::async, [&] { return pool->execute("SELECT pg_sleep(0.5)", {}); });
    std::this_thread::sleep_for(100ms);
    ::testing::internal::CaptureStderr();
    auto waited = pool->execute("SELECT 1", {});
    // Holds only what was written to stderr while execute waited and ran.
    const std::string warning = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(waited) << waited.error();
    ASSERT_TRUE(holder.get());
    EXPECT_TRUE(warning.starts_with("acquiring a database connection took ")) << warning;
    ::testing::internal::CaptureStderr();
    ASSERT_TRUE(pool->execute("SELECT 1", {}));
    // The connection is free at once this time, so no warning is written.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST(Pool, AnIdleConnectionIsTestedAndReplacedWhenDead) {
    auto pool = connect({.max_connections = 1});
    const auto first = backend_pid(*pool);
    auto observer = connect();
    // Kills the pool's idle backend from another pool; the next statement must notice and open a
    // new connection instead of failing.
    ASSERT_TRUE(observer->execute("SELECT pg_terminate_backend($1)", {Param::int4(first)}));
    const auto second = backend_pid(*pool);
    // A changed pid that is not -1 shows the statement succeeded on a replacement connection.
    EXPECT_NE(second, first);
    EXPECT_NE(second, -1);
}

TEST(Pool, AConnectionBrokenByItsStatementIsDiscarded) {
    auto pool = connect({.max_connections = 1});
    // The statement ends its own backend, so the connection breaks mid-statement and the call
    // fails.
    auto killed = pool->execute("SELECT pg_terminate_backend(pg_backend_pid())", {});
    ASSERT_FALSE(killed);
    // The server's notice or the client's own text, whichever arrives first.
    EXPECT_TRUE(killed.error().starts_with("terminating connection") ||
                killed.error().starts_with("server closed the connection unexpectedly"))
        << killed.error();
    // A working statement afterwards shows the broken connection was not handed out again.
    EXPECT_NE(backend_pid(*pool), -1);
}

TEST(Pool, IdleAndOldConnectionsAreClosed) {
    // One pool with a 200 ms idle timeout and one with a 300 ms lifetime; after 800 ms unused,
    // both connections should be gone on the server and the next statement should run on a new
    // one.
    auto idle = connect({.idle_timeout = 200ms});
    const auto idle_pid = backend_pid(*idle);
    auto aged = connect({.max_lifetime = 300ms});
    const auto aged_pid = backend_pid(*aged);
    std::this_thread::sleep_for(800ms);
    EXPECT_FALSE(backend_alive(idle_pid));
    EXPECT_FALSE(backend_alive(aged_pid));
    EXPECT_NE(backend_pid(*idle), idle_pid);
    EXPECT_NE(backend_pid(*aged), aged_pid);
}

TEST(Pool, AConnectionInUseIsNotReusedPastItsLifetime) {
    auto pool = connect({.max_lifetime = 300ms});
    auto long_statement =
        pool->fetch_one("SELECT pg_backend_pid() AS pid, pg_sleep(0.5)::text", {});
    ASSERT_TRUE(long_statement) << long_statement.error();
    // The next statement gets a different backend, so the aged connection was not put back for
    // reuse.
    EXPECT_NE(backend_pid(*pool), *long_statement->int4("pid"));
}

// pg_ctl must run as the cluster's owner.
int pg_ctl(const std::string& action) {
    // Without all three environment variables the helper runs nothing and returns -1, which fails
    // the restart test's check for 0.
    const char* bin = std::getenv("WEXO_PG_BIN");
    const char* data = std::getenv("WEXO_PG_DATA");
    const char* start = std::getenv("WEXO_PG_START");
    if (!bin || !data || !start) return -1;
    // When running as root the command is prefixed to run as the postgres user; otherwise it runs
    // as the current user.
    const std::string as_owner = ::getuid() == 0 ? "runuser -u postgres -- " : "";
    // -w waits for the action to complete and -m fast ends open sessions at once; std::system
    // returns the shell's status, 0 on success.
    return std::system((as_owner + bin + "/pg_ctl -D '" + data + "' -w -m fast -o '" + start +
                        "' " + action + " >/dev/null")
                           .c_str());
}

TEST(Pool, StatementsWorkAgainAfterTheServerRestarts) {
    auto pool = connect();
    // Three overlapping statements leave the pool holding several open connections when the server
    // restarts.
    std::vector<std::future<Result<std::uint64_t>>> warm;
    for (int i = 0; i < 3; ++i) {
        warm.push_back(std::async(std::launch::async,
                                  [&] { return pool->execute("SELECT pg_sleep(0.1)", {}); }));
    }
    for (auto& statement : warm) ASSERT_TRUE(statement.get());
    ASSERT_EQ(pg_ctl("restart"), 0);
    // The first statement after the restart must succeed, so the pool has to drop the severed
    // connections and reconnect rather than return their error.
    auto row = pool->fetch_one("SELECT 41 + 1 AS answer", {});
    ASSERT_TRUE(row) << row.error();
    EXPECT_EQ(*row->int4("answer"), 42);
}

}  // namespace
}  // namespace wexo
