#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "common/command_result.h"
#include "common/json.h"
#include "database/database.h"
#include "platform/shell/app_handle.h"
#include "platform/shell/invoke.h"
#include "platform/shell/worker_pool.h"

namespace wexo::testing {

// A responder that keeps the one answer of a call and lets the test wait for it.
class RecordingResponder : public shell::Responder {
  public:
    void resolve(Json value) override;
    void reject(std::string error) override;

    // The answer (the resolved value or the rejected text), or none when none came in time.
    std::optional<CommandResult> wait(
        std::chrono::milliseconds timeout = std::chrono::seconds(60)) const;
    // How many times the call was answered; anything but 1 is a fault once answered.
    int answer_count() const;

  private:
    void record(CommandResult answer);

    mutable std::mutex mutex_;
    mutable std::condition_variable answered_;
    std::optional<CommandResult> answer_;
    int answers_ = 0;
};

struct EmittedEvent {
    std::string name;
    Json payload;
};

// The running application without windows: events are recorded, spawned tasks run on the
// shell's worker pool; `join_tasks` (and destruction) waits until every task has ended.
class TestApp : public shell::AppHandle {
  public:
    explicit TestApp(int workers = 4);
    TestApp(const TestApp&) = delete;
    TestApp& operator=(const TestApp&) = delete;
    ~TestApp() override;

    // Stores the pool as the `DatabasePool` that `db` arguments read, whatever its own type.
    void manage(std::shared_ptr<DatabasePool> pool) { state_.manage(std::move(pool)); }
    // Stores a value under the type named, e.g. `manage<Recorder>(recorder)`.
    template <class T>
    void manage(std::type_identity_t<std::shared_ptr<T>> value) {
        state_.manage(std::move(value));
    }

    // Dispatches the call as the shell would (an untaken name is rejected with the shell's
    // text) and waits for its answer: the resolved JSON or the rejected text.
    CommandResult call(std::string_view command, Json args = Json::object());
    CommandResult call(std::string_view command, shell::InvokePayload payload);
    // Dispatches without waiting; the responder gives the answer.
    std::shared_ptr<RecordingResponder> start(std::string_view command,
                                              shell::InvokePayload payload);

    // Makes every later emit fail with this shell text.
    void fail_emits(std::string text);
    std::vector<EmittedEvent> events() const;
    // How many tasks were spawned so far.
    int spawned() const;
    // Waits until no task is queued or running.
    void join_tasks();

    Status<> emit_all(std::string_view event, const Json& payload) override;
    void spawn(std::function<void()> task) override;
    shell::ManagedState& state() override { return state_; }

  private:
    shell::ManagedState state_;
    mutable std::mutex mutex_;
    std::condition_variable idle_;
    int pending_ = 0;
    int spawned_ = 0;
    std::vector<EmittedEvent> events_;
    std::optional<std::string> emit_failure_;
    shell::WorkerPool workers_;
};

}  // namespace wexo::testing
