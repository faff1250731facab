/*
 * Times reading a create-task request into its typed form, and whole dispatch_command calls for
 * create_task and greet. Each call runs inline in InlineApp, and answers go to a responder that
 * only keeps them from being optimized away, so one iteration is one complete call. The
 * create_task benchmark manages a pool whose every query fails, while greet runs with no pool
 * managed.
 */
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "args/requests.h"
#include "database/database.h"
#include "inline_app.h"
#include "lib/dispatch.h"

namespace wexo {
namespace {

// Every query returns a failure with the text "none", so the benchmark needs no database.
class NoPool : public DatabasePool {
  public:
    Result<std::vector<Row>> fetch_all(std::string_view, const std::vector<Param>&) override {
        return failure("none");
    }
    Result<std::optional<Row>> fetch_optional(std::string_view,
                                              const std::vector<Param>&) override {
        return failure("none");
    }
    Result<Row> fetch_one(std::string_view, const std::vector<Param>&) override {
        return failure("none");
    }
    Result<Row> fetch_one(std::string_view, const std::vector<Param>&,
                          std::chrono::steady_clock::time_point) override {
        return failure("none");
    }
    Result<std::uint64_t> execute(std::string_view, const std::vector<Param>&) override {
        return failure("none");
    }
};

class DiscardingResponder : public shell::Responder {
  public:
    void resolve(Json value) override { benchmark::DoNotOptimize(value); }
    void reject(std::string error) override { benchmark::DoNotOptimize(error); }
};

// Fills each field the request carries, tags and due date included, so reading it does its full
// work.
Json full_task_request() {
    return {{"title", "Write the quarterly report"},
            {"description", "Numbers from the finance sheet, two pages"},
            {"status", "this_week"},
            {"priority", "high"},
            {"duration_minutes", 90},
            {"tags", {"work", "report", "q3"}},
            {"due_date", "2025-01-31T10:30:00+01:00"}};
}

void BM_ReadCreateTaskRequest(benchmark::State& state) {
    const Json request = full_task_request();
    for (auto _ : state) {
        // The request is read anew each iteration from the same Json, which the loop does not
        // change.
        auto read = args::read_request<CreateTaskRequest>(request);
        benchmark::DoNotOptimize(read);
    }
}
BENCHMARK(BM_ReadCreateTaskRequest);

// One call: name look-up, argument reading and a body that fails at once (the token is no
// session token).
void BM_DispatchCreateTask(benchmark::State& state) {
    InlineApp app;
    // Managed before dispatching, so a command that asks the state for a pool finds one.
    app.state().manage<DatabasePool>(std::make_shared<NoPool>());
    const Json args = {{"token", "not-a-session-token"},
                       {"userId", "user_0a1b2c"},
                       {"request", full_task_request()}};
    auto responder = std::make_shared<DiscardingResponder>();
    for (auto _ : state) {
        // The result says whether a command of that name was taken; the answer itself goes to the
        // responder.
        bool taken = dispatch_command(app, {"create_task", args, "main", responder});
        benchmark::DoNotOptimize(taken);
    }
}
BENCHMARK(BM_DispatchCreateTask);

// Greet is dispatched without any managed pool.
void BM_DispatchGreet(benchmark::State& state) {
    InlineApp app;
    const Json args = {{"name", "Ann"}};
    auto responder = std::make_shared<DiscardingResponder>();
    for (auto _ : state) {
        bool taken = dispatch_command(app, {"greet", args, "main", responder});
        benchmark::DoNotOptimize(taken);
    }
}
BENCHMARK(BM_DispatchGreet);

}  // namespace
}  // namespace wexo
