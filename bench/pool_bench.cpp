/*
 * Times the same one-row statement through DatabasePool and through a plain libpq connection in
 * each iteration. It reports the mean time of each path in microseconds, and their quotient, as
 * counters.
 */
#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <chrono>
#include <cstdlib>
#include <memory>

#include "database/database.h"

namespace wexo {
namespace {

using Clock = std::chrono::steady_clock;

// One small statement through the pool (acquire, test, run, decode, release) beside the same
// statement on one plain libpq connection; the counter "ratio" is pool time over libpq time.
void PoolVersusPlainLibpq(benchmark::State& state) {
    const char* url = std::getenv("DATABASE_URL");
    if (!url) {
        state.SkipWithError("DATABASE_URL is not set: run under tests/support/services.sh");
        return;
    }
    auto pool = DatabasePool::connect(url);
    // Opened on the same URL as the pool, outside the timed loop.
    std::unique_ptr<PGconn, decltype(&PQfinish)> plain(PQconnectdb(url), PQfinish);
    if (!pool || PQstatus(plain.get()) != CONNECTION_OK) {
        state.SkipWithError("cannot connect to the database");
        return;
    }
    // With 41 bound, both paths return 42 in column v.
    constexpr const char* kSql = "SELECT $1::int4 + 1 AS v";
    const char* values[] = {"41"};
    Clock::duration through_pool{}, through_libpq{};
    for (auto _ : state) {
        // Both timings are taken by hand within the same iteration, so the two paths run under the
        // same conditions; the benchmark's own time covers both of them together.
        const auto pool_start = Clock::now();
        auto row = (*pool)->fetch_one(kSql, {Param::int4(41)});
        benchmark::DoNotOptimize(row->int4("v"));
        const auto plain_start = Clock::now();
        PGresult* result = PQexecParams(plain.get(), kSql, 1, nullptr, values, nullptr, nullptr, 0);
        benchmark::DoNotOptimize(std::atoi(PQgetvalue(result, 0, 0)));
        PQclear(result);
        const auto done = Clock::now();
        through_pool += plain_start - pool_start;
        through_libpq += done - plain_start;
    }
    // Mean per iteration: 4,000 µs spread over 40 iterations gives 100.
    const auto micros = [&](Clock::duration total) {
        return std::chrono::duration<double, std::micro>(total).count() /
               static_cast<double>(state.iterations());
    };
    state.counters["pool_us"] = micros(through_pool);
    state.counters["libpq_us"] = micros(through_libpq);
    // For example, 120 µs through the pool and 100 µs through libpq give a ratio of 1.2.
    state.counters["ratio"] = micros(through_pool) / micros(through_libpq);
}
BENCHMARK(PoolVersusPlainLibpq)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace wexo
