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
#include "platform/shell/plugin.h"
#include "platform/shell/task_lanes.h"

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

// A call routed by the test application.
class RoutedCall {
  public:
    // The answer as it comes out of the router, or none when none came in time.
    std::optional<CommandResult> wait(
        std::chrono::milliseconds timeout = std::chrono::seconds(60)) const {
        return routed_->wait(timeout);
    }
    // How many times the command answered, counted before the router lets only the first answer
    // through; anything but 1 is a fault once answered.
    int answer_count() const { return given_->answer_count(); }

    const std::shared_ptr<RecordingResponder>& routed() const { return routed_; }
    const std::shared_ptr<RecordingResponder>& given() const { return given_; }

  private:
    std::shared_ptr<RecordingResponder> routed_ = std::make_shared<RecordingResponder>();
    std::shared_ptr<RecordingResponder> given_ = std::make_shared<RecordingResponder>();
};

struct EmittedEvent {
    std::string name;
    Json payload;
};

// The running application without windows: events are recorded, spawned tasks run in the
// program's lanes of worker threads; `join_tasks` (and destruction) waits until every task has
// ended.
class TestApp : public shell::AppHandle {
  public:
    // What managed state holds from the start: the values that setup_hook keeps of the program's
    // settings (all but the pool), or nothing.
    enum class Managed { Settings, Nothing };

    explicit TestApp(Managed managed = Managed::Settings, int workers = 4);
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

    // Routes the call as the shell routes one of the main window, through its router and grant
    // check to `dispatch_command`, and waits for its answer: the resolved JSON or the rejected
    // text. Without windows no shell operation is available.
    CommandResult call(std::string_view command, Json args = Json::object());
    CommandResult call(std::string_view command, shell::InvokePayload payload);
    // Routes without waiting.
    std::shared_ptr<RoutedCall> start(std::string_view command, shell::InvokePayload payload);

    // Makes every later emit fail with this shell text.
    void fail_emits(std::string text);
    std::vector<EmittedEvent> events() const;
    // How many tasks were spawned so far.
    int spawned() const;
    // Waits until no task is queued or running.
    void join_tasks();

    Status<> emit_all(std::string_view event, const Json& payload) override;
    void spawn(std::string_view lane, std::function<void()> task) override;
    shell::ManagedState& state() override { return state_; }

  private:
    shell::ManagedState state_;
    const std::vector<shell::Plugin> plugins_{};
    mutable std::mutex mutex_;
    std::condition_variable idle_;
    int pending_ = 0;
    int spawned_ = 0;
    std::vector<EmittedEvent> events_;
    std::optional<std::string> emit_failure_;
    shell::TaskLanes workers_;
};

}  // namespace wexo::testing
