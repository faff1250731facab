/*
 * Builds the "window" plugin, a table of named operations that each run against the window that
 * made the call. Most entries wrap a small function. query turns its return value into the JSON
 * answer, and action runs it for its effect and answers null. Sizes and positions come from GTK in
 * logical pixels and pass through pair, which multiplies them by the window's scale factor.
 * Closing waits for the idle loop, and page_state looks a window up by label instead of using the
 * caller.
 */
#include <gtk/gtk.h>

#include "platform/shell/application.h"
#include "platform/shell/builtin_operations.h"
#include "platform/shell/main_loop.h"
#include "platform/shell/operation_args.h"
#include "platform/shell/window.h"

// Operations on the calling window. Sizes and positions are in physical pixels: inner_size and
// outer_size -> {width, height}, inner_position and outer_position -> {x, y}. hold_close takes
// a close request told to the page ("close-requested"): the page closes the window itself or
// keeps it. page_state {label} -> "none" (no such window), "ended" (its page's process ended)
// or "live", about any window.
namespace wexo::shell {

namespace {

// Multiplies both values by the scale factor to turn GTK's logical pixels into physical ones: an
// 800 by 600 allocation at scale 2 gives {"width": 1600, "height": 1200}.
Json pair(const char* first, int a, const char* second, int b, int scale) {
    return Json{{first, a * scale}, {second, b * scale}};
}

// Gives the window's bounds including its frame. Before the window has a GDK surface the extents
// stay zeroed, so the outer size and position read as 0.
GdkRectangle frame(Window& window) {
    GdkRectangle extents{};
    if (GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window.gtk()))) {
        gdk_window_get_frame_extents(surface, &extents);
    }
    return extents;
}

int scale(Window& window) {
    return gtk_widget_get_scale_factor(GTK_WIDGET(window.gtk()));
}

template <class Query>
Operation query(Query read) {
    return [read](OperationCall& call) -> Result<Json> { return Json(read(call.window)); };
}

template <class Act>
Operation action(Act act) {
    return [act](OperationCall& call) -> Result<Json> {
        act(call.window);
        return Json(nullptr);
    };
}

Result<Json> close(OperationCall& call) {
    // Closed once the call has been answered, since closing ends the window's object.
    run_when_idle([&app = call.app, label = call.window.label()] {
        // The window is looked up again by label because it may be gone by the time the idle
        // callback runs. If no window is found, nothing happens.
        if (Window* window = app.find_window(label)) window->close();
    });
    return Json(nullptr);
}

// This works on any window by label, not only the caller. A missing or unreadable label argument
// fails the call with the error that text_arg gives.
Result<Json> page_state(OperationCall& call) {
    auto label = text_arg(call.args, "label");
    if (!label) return failure(label.error());
    const Window* window = call.app.find_window(*label);
    if (window == nullptr) return Json("none");
    return Json(window->page_ended() ? "ended" : "live");
}

void start_dragging(Window& window) {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window.gtk()));
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    int x = 0, y = 0;
    // Reads the pointer position in screen coordinates, which the move drag takes as its starting
    // point.
    gdk_device_get_position(pointer, nullptr, &x, &y);
    gtk_window_begin_move_drag(window.gtk(), GDK_BUTTON_PRIMARY, x, y, GDK_CURRENT_TIME);
}

Json inner_size(Window& window) {
    GtkAllocation area{};
    // Uses the web view's allocation, so this is the area the page draws in, without the frame.
    gtk_widget_get_allocation(GTK_WIDGET(window.view()), &area);
    return pair("width", area.width, "height", area.height, scale(window));
}

Json inner_position(Window& window) {
    int x = 0, y = 0;
    if (GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window.gtk()))) {
        gdk_window_get_origin(surface, &x, &y);
    }
    return pair("x", x, "y", y, scale(window));
}

bool minimized(Window& window) {
    GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window.gtk()));
    // A window with no surface yet counts as not minimized.
    return surface != nullptr && (gdk_window_get_state(surface) & GDK_WINDOW_STATE_ICONIFIED);
}

}  // namespace

Plugin window_operations() {
    Plugin plugin{"window", {}, {}};
    plugin.operations = {
        {"close", close},
        {"hold_close", action([](Window& w) { w.hold_close(); })},
        {"page_state", page_state},
        {"start_dragging", action(start_dragging)},
        {"minimize", action([](Window& w) { gtk_window_iconify(w.gtk()); })},
        {"hide", action([](Window& w) { gtk_widget_hide(GTK_WIDGET(w.gtk())); })},
        {"toggle_maximize", action([](Window& w) {
             if (gtk_window_is_maximized(w.gtk())) {
                 gtk_window_unmaximize(w.gtk());
             } else {
                 gtk_window_maximize(w.gtk());
             }
         })},
        {"title", query([](Window& w) { return std::string(gtk_window_get_title(w.gtk())); })},
        {"scale_factor", query(scale)},
        {"inner_size", query(inner_size)},
        {"outer_size", query([](Window& w) {
             GdkRectangle f = frame(w);
             return pair("width", f.width, "height", f.height, scale(w));
         })},
        {"inner_position", query(inner_position)},
        {"outer_position", query([](Window& w) {
             GdkRectangle f = frame(w);
             return pair("x", f.x, "y", f.y, scale(w));
         })},
        {"is_decorated", query([](Window& w) { return gtk_window_get_decorated(w.gtk()) != 0; })},
        {"is_resizable", query([](Window& w) { return gtk_window_get_resizable(w.gtk()) != 0; })},
        {"is_always_on_top", query([](Window& w) { return w.config().always_on_top; })},
        {"is_visible",
         query([](Window& w) { return gtk_widget_get_visible(GTK_WIDGET(w.gtk())) != 0; })},
        {"is_focused", query([](Window& w) { return gtk_window_is_active(w.gtk()) != 0; })},
        {"is_maximized", query([](Window& w) { return gtk_window_is_maximized(w.gtk()) != 0; })},
        {"is_minimized", query(minimized)},
    };
    return plugin;
}

}  // namespace wexo::shell
