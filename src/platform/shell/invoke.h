#pragma once

// A page call as the shell hands it on, and the responder that answers it.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "common/json.h"

namespace wexo::shell {

// The arguments of a page call: one JSON value, or raw bytes sent by the page.
using RawBytes = std::vector<std::uint8_t>;
using InvokePayload = std::variant<Json, RawBytes>;

// Answers one page call exactly once; may be called from any thread.
class Responder {
  public:
    virtual ~Responder() = default;
    virtual void resolve(Json value) = 0;
    virtual void reject(std::string error) = 0;
};

// One page call as the shell hands it to the command handler.
struct InvokeCall {
    std::string command;
    InvokePayload payload;
    std::string window_label;
    std::shared_ptr<Responder> responder;
    // When the call reached the native side: a command that waits its turn counts its time
    // limits from here, as its page does.
    std::chrono::steady_clock::time_point received = std::chrono::steady_clock::now();
};

}  // namespace wexo::shell
