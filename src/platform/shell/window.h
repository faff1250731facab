#pragma once

// One window with its web view.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "platform/shell/handles.h"
#include "platform/shell/window_config.h"

namespace wexo::shell {

class Application;

// Told to a page that listens to it when the window manager asks to close its window.
inline constexpr const char* kCloseRequestedEvent = "close-requested";

// One GTK window with its web view and its own content manager, which tells the bridge which
// window called. Destroying the GTK window ends the object through Application::forget_window.
class Window {
  public:
    Window(Application& app, WindowConfig config);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    const std::string& label() const { return config_.label; }
    const WindowConfig& config() const { return config_; }
    GtkWindow* gtk() const { return window_; }
    WebKitWebView* view() const { return view_.get(); }

    // Page-side listeners of events; a new document drops them all.
    std::uint32_t listen(std::string event, std::uint32_t handler);
    void unlisten(std::string_view event, std::uint32_t listener_id);
    void deliver(std::string_view event, const Json& payload);
    bool listens(std::string_view event) const;

    // Closes the window without asking its page.
    void close();
    // The page took the close request: it closes the window itself, or keeps it open.
    void hold_close();
    // The page's web process ended and the page was not loaded again.
    bool page_ended() const { return page_ended_; }

  private:
    struct Listener {
        std::string event;
        std::uint32_t id;
        std::uint32_t handler;
    };

    void build_window();
    void install_scripts();

    static gboolean on_message(WebKitUserContentManager*, JSCValue* message,
                               WebKitScriptMessageReply* reply, gpointer self);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
    static void on_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                      gpointer self);
    static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
    static gboolean on_close_unanswered(gpointer self);
    static void on_destroy(GtkWidget*, gpointer self);
    void cancel_close_fallback();

    Application& app_;
    WindowConfig config_;
    g_object_ptr<WebKitUserContentManager> content_manager_;
    g_object_ptr<WebKitWebView> view_;
    GtkWindow* window_;
    std::vector<Listener> listeners_;
    std::optional<std::chrono::steady_clock::time_point> last_reload_;
    bool closing_ = false;
    bool page_ended_ = false;
    // The timer that closes the window when its page does not take a close request.
    guint close_fallback_ = 0;
};

}  // namespace wexo::shell
