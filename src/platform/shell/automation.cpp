/*
 * Turns on WebKit automation for the shared context and answers the sessions it starts.
 * allow_automation connects on_started with one static Driver. on_started gives the session the
 * application's name and version and connects create_view. create_view hands out the first
 * configured window's view once, when that window exists; otherwise it opens a new about:blank
 * window labelled automation-1, automation-2 and so on.
 */
#include "platform/shell/automation.h"

#include <cstdio>
#include <string>

#include "platform/shell/application.h"
#include "platform/shell/handles.h"
#include "platform/shell/window.h"

namespace wexo::shell {

namespace {

struct Driver {
    Application& app;
    bool start_window_taken = false;
    int opened = 0;
};

WebKitWebView* create_view(WebKitAutomationSession*, gpointer data) {
    auto& driver = *static_cast<Driver*>(data);
    const auto& windows = driver.app.config().windows;
    if (!driver.start_window_taken && !windows.empty()) {
        driver.start_window_taken = true;
        if (Window* window = driver.app.find_window(windows.front().label)) return window->view();
    }
    WindowConfig blank;
    blank.label = "automation-" + std::to_string(++driver.opened);
    blank.url = "about:blank";
    auto created = driver.app.create_window(blank);
    // A refused window gives the session no view.
    return created ? (*created)->view() : nullptr;
}

void on_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    auto& driver = *static_cast<Driver*>(data);
    const AppIdentity& identity = driver.app.config().identity;
    application_info_ptr info(webkit_application_info_new());
    webkit_application_info_set_name(info.get(), identity.product_name.c_str());
    unsigned major = 0, minor = 0, micro = 0;
    // sscanf leaves unread parts at zero: "2.5" becomes 2.5.0, and text that does not start with a
    // number becomes 0.0.0.
    std::sscanf(identity.version.c_str(), "%u.%u.%u", &major, &minor, &micro);
    webkit_application_info_set_version(info.get(), static_cast<guint64>(major),
                                        static_cast<guint64>(minor), static_cast<guint64>(micro));
    webkit_automation_session_set_application_info(session, info.get());
    g_signal_connect(session, "create-web-view", G_CALLBACK(create_view), data);
}

}  // namespace

void allow_automation(Application& app) {
    webkit_web_context_set_automation_allowed(app.web_context(), TRUE);
    // One driver record for the process; the context and its sessions live as long.
    static Driver driver{app};
    g_signal_connect(app.web_context(), "automation-started", G_CALLBACK(on_started), &driver);
}

}  // namespace wexo::shell
