#pragma once

#include <functional>
#include <string_view>

#include "common/json.h"
#include "platform/shell/app_handle.h"

namespace wexo {

// The application without windows for benchmarks: tasks run inline, so one iteration is the
// whole call, and events go nowhere.
class InlineApp : public shell::AppHandle {
  public:
    Status<> emit_all(std::string_view, const Json&) override { return Ok{}; }
    void spawn(std::function<void()> task) override { task(); }
    shell::ManagedState& state() override { return state_; }

  private:
    shell::ManagedState state_;
};

}  // namespace wexo
