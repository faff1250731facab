/*
 * Builds and drives one window: a GTK toplevel holding a WebKit view whose own content manager
 * carries the bridge channel and the page scripts. Page calls come in through on_message, are
 * checked against the view's origin and the invoke key, and go to the application with a
 * ScriptReply that answers them. A close from the window manager goes first to a page that listens
 * for it, and a timer closes the window if the page does not hold the close. A web process that
 * ends is reloaded, at most once every ten seconds. The GTK window's destroy signal hands the
 * object back to the application to be forgotten.
 */
#include "platform/shell/window.h"

#include <algorithm>
#include <iostream>

#include "common/diagnostic_line.h"
#include "platform/shell/application.h"
#include "platform/shell/bridge.h"
#include "platform/shell/script_dialogs.h"
#include "platform/shell/script_reply.h"

namespace wexo::shell {

namespace {

// The signal detail "::wexo" in the constructor spells the same name and must stay in step with
// it.
constexpr const char* kChannel = "wexo";

// A page whose process ended again this soon after a reload is left as it is.
constexpr auto kReloadSpacing = std::chrono::seconds(10);

// A page told of a close request takes it by then, else the window is closed for it.
constexpr guint kCloseAnswerWaitMs = 3000;

const char* termination_text(WebKitWebProcessTerminationReason reason) {
    switch (reason) {
        case WEBKIT_WEB_PROCESS_CRASHED:
            return "crashed";
        case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
            return "exceeded the memory limit";
        case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
            return "was terminated";
    }
    // Reached for any reason value that the switch does not list.
    return "ended";
}

// A page of the application's own origin, or an address given in full.
std::string page_address(const std::string& url) {
    if (g_uri_peek_scheme(url.c_str()) != nullptr) return url;
    std::string_view path(url);
    while (path.starts_with('/')) path.remove_prefix(1);
    return "wexo://localhost/" + std::string(path);
}

void add_script(WebKitUserContentManager* manager, const std::string& source) {
    // The script is injected at document start and only into the top frame, so it is in place
    // before the page's own content and never in subframes.
    const user_script_ptr script(
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
    webkit_user_content_manager_add_script(manager, script.get());
}

void set_icon(GtkWindow* window, const WindowIcon& icon) {
    // The pixels must be exactly width*height*4 bytes, so 32x32 needs 4096; any other size, or an
    // empty icon, leaves the window's default icon.
    if (icon.rgba.size() != std::size_t{icon.width} * icon.height * 4 || icon.rgba.empty()) return;
    // g_bytes_new_static does not copy, so the pixbuf reads icon.rgba in place for as long as it
    // lives.
    const g_bytes_ptr pixels(g_bytes_new_static(icon.rgba.data(), icon.rgba.size()));
    const g_object_ptr<GdkPixbuf> image(gdk_pixbuf_new_from_bytes(
        pixels.get(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
        static_cast<int>(icon.height), static_cast<int>(icon.width * 4)));
    gtk_window_set_icon(window, image.get());
}

int pixels(double logical) {
    // Rounds by adding 0.5 and truncating toward zero: 99.5 gives 100, 99.4 gives 99, and -1.7
    // gives -1.
    return static_cast<int>(logical + 0.5);
}

}  // namespace

Window::Window(Application& app, WindowConfig config)
    : app_(app), config_(std::move(config)), content_manager_(webkit_user_content_manager_new()) {
    // A null world name registers in the default script world with replies, so each message
    // arrives with a WebKitScriptMessageReply for on_message to answer.
    webkit_user_content_manager_register_script_message_handler_with_reply(content_manager_.get(),
                                                                           kChannel, nullptr);
    g_signal_connect(content_manager_.get(), "script-message-with-reply-received::wexo",
                     G_CALLBACK(on_message), this);
    // The scripts are added before the view exists and loads, so they apply from its first
    // document.
    install_scripts();
    // g_object_ref_sink takes the floating reference, so view_ owns a reference of its own
    // alongside the one the window will hold.
    view_.reset(WEBKIT_WEB_VIEW(g_object_ref_sink(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", app.web_context(), "user-content-manager",
                     content_manager_.get(), "is-controlled-by-automation",
                     app.automation() ? TRUE : FALSE, nullptr))));
    g_signal_connect(view_.get(), "load-changed", G_CALLBACK(on_load_changed), this);
    g_signal_connect(view_.get(), "web-process-terminated", G_CALLBACK(on_process_terminated),
                     this);
    connect_script_dialogs(view_.get());
    // build_window needs view_ to be set: it connects the view's close signal and packs the view
    // into the window.
    build_window();
    g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
    g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
    // The load starts only after the handlers above are connected, so the first load-changed and
    // termination signals are seen.
    webkit_web_view_load_uri(view_.get(), page_address(config_.url).c_str());
    gtk_widget_show(GTK_WIDGET(view_.get()));
    // A window that is not visible still builds its view and loads its page; only showing the
    // toplevel is skipped.
    if (config_.visible) gtk_widget_show(GTK_WIDGET(window_));
}

Window::~Window() {
    // The close timer is removed first so that it cannot fire on a destroyed object. Every handler
    // carrying this is cut before the GTK window is destroyed, so that window's destroy signal
    // does not reach on_destroy and forget_window a second time.
    cancel_close_fallback();
    g_signal_handlers_disconnect_by_data(content_manager_.get(), this);
    g_signal_handlers_disconnect_by_data(view_.get(), this);
    // The swapped close handler was connected with window_ as its data, not this, so it is matched
    // by its function instead.
    g_signal_handlers_disconnect_matched(view_.get(), G_SIGNAL_MATCH_FUNC, 0, 0, nullptr,
                                         reinterpret_cast<gpointer>(gtk_widget_destroy), nullptr);
    if (window_ != nullptr) {
        g_signal_handlers_disconnect_by_data(window_, this);
        gtk_widget_destroy(GTK_WIDGET(window_));
    }
}

void Window::install_scripts() {
    add_script(content_manager_.get(),
               bridge_script(app_.invoke_key(), config_.label, app_.config().page_settings));
    for (const Plugin& plugin : app_.plugins()) {
        for (const std::string& source : plugin.page_scripts)
            add_script(content_manager_.get(), source);
    }
}

void Window::build_window() {
    window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    // A page or a WebDriver session closing the view closes its window.
    g_signal_connect_swapped(view_.get(), "close", G_CALLBACK(gtk_widget_destroy), window_);

    gtk_window_set_title(window_, config_.title.c_str());
    set_icon(window_, app_.config().icon);
    const int width = pixels(config_.width);
    const int height = pixels(config_.height);
    gtk_window_set_default_size(window_, width, height);
    gtk_window_set_resizable(window_, config_.resizable);
    // A fixed-size window also asks the view for that size as its minimum, so the window cannot
    // come out smaller.
    if (!config_.resizable) gtk_widget_set_size_request(GTK_WIDGET(view_.get()), width, height);
    gtk_window_set_decorated(window_, config_.decorations);
    gtk_window_set_keep_above(window_, config_.always_on_top);
    gtk_window_set_skip_taskbar_hint(window_, config_.skip_taskbar);
    // skip_taskbar also keeps the window out of pagers.
    gtk_window_set_skip_pager_hint(window_, config_.skip_taskbar);
    // A position needs both x and y; either one alone is ignored.
    if (config_.x && config_.y) gtk_window_move(window_, pixels(*config_.x), pixels(*config_.y));
    if (config_.center) gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
    gtk_window_set_focus_on_map(window_, config_.focus);

    GdkGeometry limits{};
    int hints = 0;
    // A limit given on only one axis gets 0 as the other minimum, or G_MAXSHORT (32767) as the
    // other maximum, which leaves that axis all but unbounded.
    if (config_.min_width || config_.min_height) {
        limits.min_width = pixels(config_.min_width.value_or(0));
        limits.min_height = pixels(config_.min_height.value_or(0));
        hints |= GDK_HINT_MIN_SIZE;
    }
    if (config_.max_width || config_.max_height) {
        limits.max_width = pixels(config_.max_width.value_or(G_MAXSHORT));
        limits.max_height = pixels(config_.max_height.value_or(G_MAXSHORT));
        hints |= GDK_HINT_MAX_SIZE;
    }
    if (hints != 0) {
        gtk_window_set_geometry_hints(window_, nullptr, &limits,
                                      static_cast<GdkWindowHints>(hints));
    }

    // Transparency uses the screen's RGBA visual when there is one, an app-paintable window and a
    // fully clear view background.
    if (config_.transparent) {
        GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(window_));
        if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen)) {
            gtk_widget_set_visual(GTK_WIDGET(window_), visual);
        }
        gtk_widget_set_app_paintable(GTK_WIDGET(window_), TRUE);
        const GdkRGBA clear{0, 0, 0, 0};
        webkit_web_view_set_background_color(view_.get(), &clear);
    }
    // Without the drop target, dragged items are not delivered to the view.
    if (!config_.drag_drop) gtk_drag_dest_unset(GTK_WIDGET(view_.get()));
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_.get()));
}

std::uint32_t Window::listen(std::string event, std::uint32_t handler) {
    // Ids come from the application, so they do not repeat across windows; unlisten removes a
    // listener only when both its event and its id match.
    const std::uint32_t id = app_.next_listener_id();
    listeners_.push_back({std::move(event), id, handler});
    return id;
}

void Window::unlisten(std::string_view event, std::uint32_t listener_id) {
    std::erase_if(listeners_, [&](const Listener& listener) {
        return listener.id == listener_id && listener.event == event;
    });
}

void Window::deliver(std::string_view event, const Json& payload) {
    // Events go only to a page of the application's own origin; a window showing a foreign address
    // gets nothing.
    const char* uri = webkit_web_view_get_uri(view_.get());
    if (uri == nullptr || !is_own_origin(uri)) return;
    for (const Listener& listener : listeners_) {
        if (listener.event != event) continue;
        // Each matching listener gets its own script, e.g. window.__wexo.runCallback(7,
        // {"event":"close-requested","id":3,"payload":{}});
        const Json message{{"event", listener.event}, {"id", listener.id}, {"payload", payload}};
        const std::string script =
            "window.__wexo.runCallback(" + std::to_string(listener.handler) + ", " +
            message.dump(-1, ' ', false, Json::error_handler_t::replace) + ");";
        webkit_web_view_evaluate_javascript(view_.get(), script.c_str(),
                                            static_cast<gssize>(script.size()), nullptr, nullptr,
                                            nullptr, nullptr, nullptr);
    }
}

bool Window::listens(std::string_view event) const {
    return std::ranges::any_of(listeners_,
                               [&](const Listener& listener) { return listener.event == event; });
}

void Window::close() {
    cancel_close_fallback();
    // closing_ makes the delete-event raised by gtk_window_close pass straight through instead of
    // asking the page again.
    closing_ = true;
    if (window_ != nullptr) gtk_window_close(window_);
}

// Only stops the fallback timer; the window stays open until the page closes it.
void Window::hold_close() {
    cancel_close_fallback();
}

void Window::cancel_close_fallback() {
    if (close_fallback_ == 0) return;
    g_source_remove(close_fallback_);
    close_fallback_ = 0;
}

// The window manager's close (its button, a key, a taskbar): a page that listens is told and
// closes the window itself, so that it can end what it shows first. A page that is gone, or
// does not take the request in time, has the window closed for it.
gboolean Window::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
    auto& window = *static_cast<Window*>(self);
    // Returning FALSE lets GTK destroy the window: a close already under way, an ended page, or no
    // listener means there is no one to ask.
    if (window.closing_ || window.page_ended_ || !window.listens(kCloseRequestedEvent)) {
        return FALSE;
    }
    window.deliver(kCloseRequestedEvent, Json::object());
    // A repeated close while waiting keeps the first timer, so the page still has 3000 ms from the
    // first request.
    if (window.close_fallback_ == 0) {
        window.close_fallback_ = g_timeout_add(kCloseAnswerWaitMs, on_close_unanswered, self);
    }
    return TRUE;
}

gboolean Window::on_close_unanswered(gpointer self) {
    auto& window = *static_cast<Window*>(self);
    // The id is cleared first because returning G_SOURCE_REMOVE ends this source; close() would
    // otherwise remove it a second time.
    window.close_fallback_ = 0;
    print_line(std::cerr, "⚠️ The page of window ", window.label(),
               " did not take the close request; closing the window");
    window.close();
    return G_SOURCE_REMOVE;
}

gboolean Window::on_message(WebKitUserContentManager*, JSCValue* message,
                            WebKitScriptMessageReply* reply, gpointer self) {
    auto& window = *static_cast<Window*>(self);
    // Frames and foreign documents share this channel: only the key of the top frame's script
    // and the window's own origin admit a call. Anything else is dropped unanswered; a call of
    // the key whose message cannot be read is answered with the reason.
    const char* uri = webkit_web_view_get_uri(window.view_.get());
    if (uri == nullptr || !is_own_origin(uri) || !jsc_value_is_string(message)) return TRUE;
    const g_text_ptr text(jsc_value_to_string(message));
    // A message without the right key is a failure here and is dropped; a message with the key
    // that cannot be read is a success holding an error, and is rejected below.
    auto read = read_bridge_message(text.get(), window.app_.invoke_key());
    if (!read) return TRUE;
    // The ScriptReply takes its own reference on the reply, so the call may be answered later and
    // from any thread.
    auto responder =
        std::make_shared<ScriptReply>(reply, window.app_.answers(), window.view_.get());
    if (!*read) {
        responder->reject(std::move(read->error()));
        return TRUE;
    }
    window.app_.invoke(window, std::move((*read)->command), std::move((*read)->payload),
                       std::move(responder));
    return TRUE;
}

void Window::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    if (event != WEBKIT_LOAD_COMMITTED) return;
    auto& window = *static_cast<Window*>(self);
    // A committed load is a new document: the old page's listeners go, and a page that had ended
    // counts as live again.
    window.listeners_.clear();
    window.page_ended_ = false;
}

// A page whose process ended would leave an empty window: it is loaded again, unless a close
// was asked for meanwhile.
void Window::on_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                   gpointer self) {
    auto& window = *static_cast<Window*>(self);
    const auto now = std::chrono::steady_clock::now();
    // A running close timer means a close request was waiting on the page.
    const bool closing = window.close_fallback_ != 0;
    // Two crashes 4 s apart: the first reloads and records the time, the second falls within 10 s
    // and leaves the page ended. An end caused through the API is never reloaded.
    const bool reload = !closing && reason != WEBKIT_WEB_PROCESS_TERMINATED_BY_API &&
                        (!window.last_reload_ || now - *window.last_reload_ > kReloadSpacing);
    print_line(std::cerr, "⚠️ The page of window ", window.label(), " ",
               termination_text(reason),
               reload ? "; loading it again" : (closing ? "; closing the window" : ""));
    window.page_ended_ = !reload;
    // When a close was waiting, the window is closed now, since the page cannot answer anymore.
    if (closing) window.close();
    if (!reload) return;
    window.last_reload_ = now;
    webkit_web_view_reload(view);
}

void Window::on_destroy(GtkWidget*, gpointer self) {
    auto& window = *static_cast<Window*>(self);
    // window_ is cleared first because the GTK window is already being destroyed, and the
    // destructor reached through forget_window must not destroy it again.
    window.window_ = nullptr;
    window.app_.forget_window(window);
}

}  // namespace wexo::shell
