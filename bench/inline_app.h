#pragma once

#include <functional>
#include <stdexcept>
#include <string_view>

#include "common/json.h"
#include "lib/lib.h"
#include "platform/shell/app_handle.h"
#include "settings/settings.h"

namespace wexo {

// The application without windows for benchmarks: tasks run inline, so one iteration is the
// whole call, and events go nowhere. Managed state holds what setup_hook keeps of the settings,
// loaded as the program loads them; a benchmark adds its own pool.
class InlineApp : public shell::AppHandle {
  public:
    InlineApp() {
        if (auto kept = manage_settings(state_, load_settings()); !kept) {
            throw std::runtime_error(kept.error());
        }
    }

    Status<> emit_all(std::string_view, const Json&) override { return Ok{}; }
    void spawn(std::string_view, std::function<void()> task) override { task(); }
    shell::ManagedState& state() override { return state_; }

  private:
    shell::ManagedState state_;
};

}  // namespace wexo
