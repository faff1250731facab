#pragma once

// The GTK application: its windows, web context and page calls.

#include <webkit2/webkit2.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/shell/answer_store.h"
#include "platform/shell/app_handle.h"
#include "platform/shell/builder.h"
#include "platform/shell/handles.h"
#include "platform/shell/router.h"
#include "platform/shell/task_lanes.h"

namespace wexo::shell {

class Window;

// The running shell: the web context, the open windows, the plugins and the command handler.
// Everything but the spawns and emit_all runs on the main thread.
class Application final : public AppHandle {
  public:
    Application(Config config, std::vector<Plugin> plugins, CommandHandler handler,
                const std::vector<LaneSize>& lanes, bool automation);
    ~Application() override;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    Status<> emit_all(std::string_view event, const Json& payload) override;
    void spawn(std::string_view lane, std::function<void()> task) override;
    ManagedState& state() override { return state_; }

    // Opens a window with its web view; refuses a label already in use.
    Result<Window*> create_window(const WindowConfig& config);
    Window* find_window(std::string_view label);
    // The window closed; the loop ends with the last one.
    void forget_window(Window& window);

    // Routes one page call that passed the key and origin checks.
    void invoke(Window& window, std::string command, InvokePayload payload,
                std::shared_ptr<Responder> responder);

    std::uint32_t next_listener_id() { return ++last_listener_id_; }

    const Config& config() const { return config_; }
    const std::vector<Plugin>& plugins() const { return plugins_; }
    WebKitWebContext* web_context() const { return context_.get(); }
    const std::string& invoke_key() const { return invoke_key_; }
    AnswerStore& answers() { return answers_; }
    bool automation() const { return automation_; }

  private:
    Config config_;
    std::vector<Plugin> plugins_;
    CommandHandler handler_;
    bool automation_;
    std::string invoke_key_;
    ManagedState state_;
    AnswerStore answers_;
    TaskLanes workers_;
    g_object_ptr<WebKitWebContext> context_;
    Router router_;
    std::map<std::string, std::unique_ptr<Window>, std::less<>> windows_;
    std::uint32_t last_listener_id_ = 0;
};

}  // namespace wexo::shell
