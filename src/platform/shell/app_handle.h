#pragma once

// The running application as command bodies see it.

#include <functional>
#include <string>
#include <string_view>

#include "common/json.h"
#include "common/result.h"
#include "platform/shell/managed_state.h"

namespace wexo::shell {

// The running application as command bodies see it. The real one drives GTK windows; tests
// use a stand-in that records what would have been sent.
class AppHandle {
  public:
    virtual ~AppHandle() = default;

    // Delivers the event to every window's page; fails with the shell's text.
    virtual Status<> emit_all(std::string_view event, const Json& payload) = 0;
    // Runs the task detached on the worker threads of the lane (see TaskLanes).
    virtual void spawn(std::string_view lane, std::function<void()> task) = 0;
    virtual ManagedState& state() = 0;
};

}  // namespace wexo::shell
