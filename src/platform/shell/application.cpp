#include "platform/shell/application.h"

#include <iostream>

#include "platform/shell/asset_scheme.h"
#include "platform/shell/automation.h"
#include "platform/shell/bridge.h"
#include "platform/shell/main_loop.h"
#include "platform/shell/private_folder.h"
#include "platform/shell/window.h"

namespace wexo::shell {

namespace {

constexpr std::string_view kOperationPrefix = "plugin:";

// One context for all windows, so that they share storage; its data lives in the user's data
// and cache folders under the application's identifier. Both hold the pages' storage, the
// session among it, so they are the owner's alone before the web view first writes there.
WebKitWebContext* make_web_context(const AppIdentity& identity) {
    gchar* data = g_build_filename(g_get_user_data_dir(), identity.identifier.c_str(), nullptr);
    gchar* cache = g_build_filename(g_get_user_cache_dir(), identity.identifier.c_str(), nullptr);
    for (const gchar* folder : {data, cache}) {
        if (auto made = make_private_folder(folder); !made) {
            std::cerr << "Failed to make the web view's folder private: " << made.error()
                      << std::endl;
        }
    }
    WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
        "base-data-directory", data, "base-cache-directory", cache, nullptr);
    g_free(data);
    g_free(cache);
    auto* context = WEBKIT_WEB_CONTEXT(
        g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", manager, nullptr));
    g_object_unref(manager);
    return context;
}

}  // namespace

Application::Application(Config config, std::vector<Plugin> plugins, CommandHandler handler,
                         bool automation)
    : config_(std::move(config)),
      plugins_(std::move(plugins)),
      handler_(std::move(handler)),
      automation_(automation),
      invoke_key_(random_invoke_key()),
      workers_(WorkerPool::default_size()),
      context_(make_web_context(config_.identity)) {
    serve_assets(context_, config_);
    if (automation_) allow_automation(*this);
}

Application::~Application() {
    windows_.clear();
    g_object_unref(context_);
}

Status<> Application::emit_all(std::string_view event, const Json& payload) {
    run_on_main([this, event = std::string(event), payload] {
        for (auto& [label, window] : windows_) window->deliver(event, payload);
    });
    return Ok{};
}

void Application::spawn(std::function<void()> task) {
    workers_.spawn(std::move(task));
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
    if (found == windows_.end() || found->second.get() != &window) return;
    // The window is being destroyed by GTK; its object goes once the signal has returned.
    run_when_idle([owned = std::shared_ptr<Window>(std::move(found->second))] {});
    windows_.erase(found);
    if (windows_.empty()) gtk_main_quit();
}

void Application::invoke(Window& window, std::string command, InvokePayload payload,
                         std::shared_ptr<Responder> responder) {
    if (command.starts_with(kOperationPrefix)) {
        static const Json kNoArguments = Json::object();
        const Json* args = std::get_if<Json>(&payload);
        run_operation(window, command, args != nullptr ? *args : kNoArguments, *responder);
        return;
    }
    InvokeCall call{command, std::move(payload), window.label(), responder};
    if (!handler_ || !handler_(*this, std::move(call))) {
        responder->reject("Command " + command + " not found");
    }
}

void Application::run_operation(Window& window, const std::string& command, const Json& args,
                                Responder& responder) {
    if (!config_.allows || !config_.allows(command, window.label(), true)) {
        responder.reject("Command " + command + " not allowed by ACL");
        return;
    }
    const std::string_view name = std::string_view(command).substr(kOperationPrefix.size());
    const auto dot = name.find('.');
    const Operation* operation = nullptr;
    if (dot != std::string_view::npos) {
        for (const Plugin& plugin : plugins_) {
            if (plugin.name != name.substr(0, dot)) continue;
            auto found = plugin.operations.find(std::string(name.substr(dot + 1)));
            if (found != plugin.operations.end() && found->second) operation = &found->second;
        }
    }
    if (operation == nullptr) {
        responder.reject("Shell operation " + command + " is not available");
        return;
    }
    OperationCall call{*this, window, args};
    auto result = (*operation)(call);
    if (result) {
        responder.resolve(std::move(*result));
    } else {
        responder.reject(std::move(result.error()));
    }
}

}  // namespace wexo::shell
