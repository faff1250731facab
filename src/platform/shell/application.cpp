/*
 * Builds the shared WebKit context and keeps the window registry, event broadcast and page-call
 * routing of the application. The constructor makes the context from the configuration's
 * identifier and registers the wexo scheme on it with the answer store. It turns automation on
 * when asked, and the router's callback reaches the command handler through this object. Windows
 * are kept by label in windows_, which create_window, find_window and forget_window share, and the
 * GTK main loop is told to quit when the last one is forgotten.
 */
#include "platform/shell/application.h"

#include <iostream>

#include "common/diagnostic_line.h"
#include "platform/shell/asset_scheme.h"
#include "platform/shell/automation.h"
#include "platform/shell/bridge.h"
#include "platform/shell/main_loop.h"
#include "platform/shell/private_folder.h"
#include "platform/shell/window.h"

namespace wexo::shell {

namespace {

// One context for all windows, so that they share storage; its data lives in the user's data
// and cache folders under the application's identifier. Both hold the pages' storage, the
// session among it, so they are the owner's alone before the web view first writes there.
g_object_ptr<WebKitWebContext> make_web_context(const AppIdentity& identity) {
    const g_text_ptr data(
        g_build_filename(g_get_user_data_dir(), identity.identifier.c_str(), nullptr));
    const g_text_ptr cache(
        g_build_filename(g_get_user_cache_dir(), identity.identifier.c_str(), nullptr));
    // A folder that cannot be made private is only reported; the context is still built on it.
    for (const gchar* folder : {data.get(), cache.get()}) {
        if (auto made = make_private_folder(folder); !made) {
            print_line(std::cerr, "Failed to make the web view's folder private: ", made.error());
        }
    }
    const g_object_ptr<WebKitWebsiteDataManager> manager(webkit_website_data_manager_new(
        "base-data-directory", data.get(), "base-cache-directory", cache.get(), nullptr));
    return g_object_ptr<WebKitWebContext>(WEBKIT_WEB_CONTEXT(
        g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", manager.get(), nullptr)));
}

}  // namespace

// Members are built in declaration order, so context_ and router_ read config_ and plugins_ after
// these have taken the moved arguments; the router's callback reports false when no handler was
// given.
Application::Application(Config config, std::vector<Plugin> plugins, CommandHandler handler,
                         const std::vector<LaneSize>& lanes, bool automation)
    : config_(std::move(config)),
      plugins_(std::move(plugins)),
      handler_(std::move(handler)),
      automation_(automation),
      invoke_key_(random_invoke_key()),
      workers_(WorkerPool::default_size(), lanes),
      context_(make_web_context(config_.identity)),
      router_(config_.allows, plugins_,
              [this](InvokeCall call) { return handler_ && handler_(*this, std::move(call)); }) {
    // The scheme is registered before any window exists, so every page load can find it.
    serve_assets(context_.get(), config_, answers_);
    if (automation_) allow_automation(*this);
}

Application::~Application() {
    // Windows are destroyed inside the destructor's body, while every other member is still alive.
    windows_.clear();
}

Status<> Application::emit_all(std::string_view event, const Json& payload) {
    // The event is copied into a string and the payload by value, since the caller's view may be
    // gone when the main thread runs this.
    run_on_main([this, event = std::string(event), payload] {
        for (auto& [label, window] : windows_) window->deliver(event, payload);
    });
    return Ok{};
}

void Application::spawn(std::string_view lane, std::function<void()> task) {
    workers_.spawn(lane, std::move(task));
}

Result<Window*> Application::create_window(const WindowConfig& config) {
    if (config.label.empty()) return failure("a window needs a label");
    if (windows_.contains(config.label)) {
        return failure("a window with the label `" + config.label + "` already exists");
    }
    auto window = std::make_unique<Window>(*this, config);
    Window* created = window.get();
    windows_.emplace(config.label, std::move(window));
    return created;
}

Window* Application::find_window(std::string_view label) {
    auto found = windows_.find(label);
    return found == windows_.end() ? nullptr : found->second.get();
}

void Application::forget_window(Window& window) {
    auto found = windows_.find(window.label());
    // A label that now names a different window is left alone, so that other window stays
    // registered.
    if (found == windows_.end() || found->second.get() != &window) return;
    // The window is being destroyed by GTK; its object goes once the signal has returned.
    run_when_idle([owned = std::shared_ptr<Window>(std::move(found->second))] {});
    // The pointer in the entry was moved out already, so erasing it destroys nothing now.
    windows_.erase(found);
    if (windows_.empty()) gtk_main_quit();
}

void Application::invoke(Window& window, std::string command, InvokePayload payload,
                         std::shared_ptr<Responder> responder) {
    // The operation gets an OperationCall made from this application, the calling window and the
    // arguments the router passes.
    router_.route(window.label(), std::move(command), std::move(payload), std::move(responder),
                  [&](const Operation& operation, const Json& args) {
                      OperationCall call{*this, window, args};
                      return operation(call);
                  });
}

}  // namespace wexo::shell
