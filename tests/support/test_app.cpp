/*
 * Runs commands as the shell would, without windows. start builds a router with no plugins whose
 * handler wraps the call's responder, so each answer is copied to the call's given recorder before
 * it reaches the router. The handler then dispatches with this app as the handle, and the routed
 * recorder gets whatever the router passes on. Spawned tasks go to worker lanes, and a pending
 * count guarded by the mutex and a condition variable lets join_tasks and the destructor wait for
 * them. Emitted events are recorded unless emits are set to fail.
 */
#include "support/test_app.h"

#include <gtest/gtest.h>

#include "lib/dispatch.h"
#include "lib/lib.h"
#include "platform/shell/router.h"
#include "shell_context/grants.h"
#include "support/program_settings.h"

namespace wexo::testing {
namespace {

// Copies each answer of the command to a recorder on its way to the router's AnswerOnce.
class CopyingResponder : public shell::Responder {
  public:
    CopyingResponder(std::shared_ptr<shell::Responder> inner,
                     std::shared_ptr<RecordingResponder> copy)
        : inner_(std::move(inner)), copy_(std::move(copy)) {}

    void resolve(Json value) override {
        // The copy is taken before the value is moved on to the inner responder.
        copy_->resolve(value);
        inner_->resolve(std::move(value));
    }
    void reject(std::string error) override {
        copy_->reject(error);
        inner_->reject(std::move(error));
    }

  private:
    std::shared_ptr<shell::Responder> inner_;
    std::shared_ptr<RecordingResponder> copy_;
};

}  // namespace

void RecordingResponder::resolve(Json value) {
    record(CommandResult(std::move(value)));
}

void RecordingResponder::reject(std::string error) {
    record(failure(std::move(error)));
}

void RecordingResponder::record(CommandResult answer) {
    {
        std::lock_guard lock(mutex_);
        ++answers_;
        // Every answer is counted, but only the first is kept, so a later resolve or reject cannot
        // replace it.
        if (!answer_) answer_ = std::move(answer);
    }
    answered_.notify_all();
}

std::optional<CommandResult> RecordingResponder::wait(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    // wait_for also returns at the timeout, in which case answer_ is still empty.
    answered_.wait_for(lock, timeout, [this] { return answer_.has_value(); });
    return answer_;
}

int RecordingResponder::answer_count() const {
    std::lock_guard lock(mutex_);
    return answers_;
}

TestApp::TestApp(Managed managed, int workers)
    : workers_(static_cast<std::size_t>(workers), command_lanes()) {
    // With Managed::Nothing the state starts empty and the test manages what it needs.
    if (managed != Managed::Settings) return;
    if (auto kept = manage_settings(state_, program_settings()); !kept) {
        ADD_FAILURE() << "cannot keep the settings' values: " << kept.error();
    }
}

TestApp::~TestApp() {
    join_tasks();
}

CommandResult TestApp::call(std::string_view command, Json args) {
    return call(command, shell::InvokePayload(std::move(args)));
}

CommandResult TestApp::call(std::string_view command, shell::InvokePayload payload) {
    auto answer = start(command, std::move(payload))->wait();
    // A call that gets no answer within the default wait becomes a failure naming the command.
    if (!answer) return failure("test: no answer from command " + std::string(command));
    return *answer;
}

std::shared_ptr<RoutedCall> TestApp::start(std::string_view command, shell::InvokePayload payload) {
    auto routed = std::make_shared<RoutedCall>();
    const shell::Router router(
        is_allowed, plugins_, [this, given = routed->given()](shell::InvokeCall call) {
            call.responder = std::make_shared<CopyingResponder>(std::move(call.responder), given);
            return dispatch_command(*this, std::move(call));
        });
    // No plugin is there, so no operation is ever run.
    router.route("main", std::string(command), std::move(payload), routed->routed(), {});
    return routed;
}

void TestApp::fail_emits(std::string text) {
    std::lock_guard lock(mutex_);
    emit_failure_ = std::move(text);
}

std::vector<EmittedEvent> TestApp::events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

int TestApp::spawned() const {
    std::lock_guard lock(mutex_);
    return spawned_;
}

void TestApp::join_tasks() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return pending_ == 0; });
}

Status<> TestApp::emit_all(std::string_view event, const Json& payload) {
    std::lock_guard lock(mutex_);
    if (emit_failure_) return failure(*emit_failure_);
    events_.push_back({std::string(event), payload});
    return Ok{};
}

void TestApp::spawn(std::string_view lane, std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        ++spawned_;
        // pending_ is raised before the task is handed over, so join_tasks cannot see zero while
        // the task is still queued.
        ++pending_;
    }
    workers_.spawn(lane, [this, task = std::move(task)] {
        task();
        std::lock_guard lock(mutex_);
        if (--pending_ == 0) idle_.notify_all();
    });
}

}  // namespace wexo::testing
