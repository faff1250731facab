#pragma once

// The way of a page call from its window to its answer, apart from any window system.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "common/result.h"
#include "platform/shell/invoke.h"
#include "platform/shell/plugin.h"

namespace wexo::shell {

// Lets the first answer of a call through and drops the rest; a call that goes unanswered is
// rejected when the last owner lets it go.
class AnswerOnce final : public Responder {
  public:
    explicit AnswerOnce(std::shared_ptr<Responder> inner) : inner_(std::move(inner)) {}
    ~AnswerOnce() override;
    AnswerOnce(const AnswerOnce&) = delete;
    AnswerOnce& operator=(const AnswerOnce&) = delete;

    void resolve(Json value) override;
    void reject(std::string error) override;

  private:
    bool first() { return !answered_.exchange(true); }

    std::shared_ptr<Responder> inner_;
    std::atomic<bool> answered_ = false;
};

// The text a call is rejected with when no command takes it.
std::string command_not_found(std::string_view command);

// A call named "plugin:<group>.<operation>" is a shell operation: the grant table must admit
// the window, and a group must provide it. Any other name goes to the application's commands.
class Router {
  public:
    // Whether the window may call the operation, named "group.operation" without the prefix.
    using Allows = std::function<bool(std::string_view window, std::string_view operation)>;
    // Takes the call when it names one of the application's commands.
    using Commands = std::function<bool(InvokeCall call)>;
    // Runs a found operation with the call's arguments, on the caller's thread.
    using RunOperation = std::function<Result<Json>(const Operation& operation, const Json& args)>;

    Router(Allows allows, const std::vector<Plugin>& plugins, Commands commands)
        : allows_(std::move(allows)), plugins_(plugins), commands_(std::move(commands)) {}

    void route(std::string_view window_label, std::string command, InvokePayload payload,
               std::shared_ptr<Responder> responder, const RunOperation& run) const;

  private:
    const Operation* find_operation(std::string_view name) const;

    Allows allows_;
    const std::vector<Plugin>& plugins_;
    Commands commands_;
};

}  // namespace wexo::shell
