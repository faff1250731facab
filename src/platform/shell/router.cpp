/*
 * Routes each page call either to the application's commands or, for names with the "plugin:"
 * prefix, through the grant check and the plugin table to the run callback. The responder is
 * wrapped in AnswerOnce first, so only the first resolve or reject reaches the page, and a call
 * left unanswered is rejected once the wrapper is released.
 */
#include "platform/shell/router.h"

namespace wexo::shell {

namespace {

constexpr std::string_view kOperationPrefix = "plugin:";

}  // namespace

std::string command_not_found(std::string_view command) {
    return "Command " + std::string(command) + " not found";
}

AnswerOnce::~AnswerOnce() {
    // A call must not hang in the page.
    if (first()) inner_->reject("The call ended without an answer");
}

void AnswerOnce::resolve(Json value) {
    if (first()) inner_->resolve(std::move(value));
}

void AnswerOnce::reject(std::string error) {
    if (first()) inner_->reject(std::move(error));
}

void Router::route(std::string_view window_label, std::string command, InvokePayload payload,
                   std::shared_ptr<Responder> responder, const RunOperation& run) const {
    auto once = std::make_shared<AnswerOnce>(std::move(responder));
    if (!command.starts_with(kOperationPrefix)) {
        InvokeCall call{command, std::move(payload), std::string(window_label), once};
        // A missing callback and a callback that declines the call both end in the not-found
        // rejection; the local once pointer can still answer after the call was moved away.
        if (!commands_ || !commands_(std::move(call))) {
            once->reject(command_not_found(command));
        }
        return;
    }
    // For "plugin:fs.read" the name checked and looked up is "fs.read".
    const std::string_view name = std::string_view(command).substr(kOperationPrefix.size());
    if (!allows_ || !allows_(window_label, name)) {
        once->reject("Command " + command + " not allowed by ACL");
        return;
    }
    const Operation* operation = find_operation(name);
    if (operation == nullptr) {
        once->reject("Shell operation " + command + " is not available");
        return;
    }
    // A payload that holds no Json runs the operation with an empty object as its arguments.
    static const Json kNoArguments = Json::object();
    const Json* args = std::get_if<Json>(&payload);
    auto result = run(*operation, args != nullptr ? *args : kNoArguments);
    if (result) {
        once->resolve(std::move(*result));
    } else {
        once->reject(std::move(result.error()));
    }
}

const Operation* Router::find_operation(std::string_view name) const {
    const auto dot = name.find('.');
    if (dot == std::string_view::npos) return nullptr;
    const Operation* operation = nullptr;
    // Every group is scanned, so when two groups share a name, the last one that provides a
    // non-empty operation wins.
    for (const Plugin& plugin : plugins_) {
        if (plugin.name != name.substr(0, dot)) continue;
        auto found = plugin.operations.find(std::string(name.substr(dot + 1)));
        if (found != plugin.operations.end() && found->second) operation = &found->second;
    }
    return operation;
}

}  // namespace wexo::shell
