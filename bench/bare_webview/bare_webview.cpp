// A bare WebKitGTK window that loads one page from a file and prints the moment of its first
// contentful paint, for comparison with the application's start-up (bench/startup.mjs).
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>

namespace {

constexpr const char* kFirstPaint =
    "(() => { const paint = performance.getEntriesByName('first-contentful-paint')[0];"
    " return paint ? performance.timeOrigin + paint.startTime : 0; })()";

void ask_first_paint(WebKitWebView* view);

void on_first_paint(GObject* view, GAsyncResult* result, gpointer) {
    JSCValue* value =
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
    const double moment = value != nullptr ? jsc_value_to_double(value) : 0;
    if (value != nullptr) g_object_unref(value);
    if (moment > 0) {
        std::printf("first-paint %.3f\n", moment);
        std::fflush(stdout);
        return;
    }
    g_timeout_add(
        20,
        [](gpointer data) {
            ask_first_paint(WEBKIT_WEB_VIEW(data));
            return G_SOURCE_REMOVE;
        },
        view);
}

void ask_first_paint(WebKitWebView* view) {
    webkit_web_view_evaluate_javascript(view, kFirstPaint, -1, nullptr, nullptr, nullptr,
                                        on_first_paint, nullptr);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
    if (event == WEBKIT_LOAD_FINISHED) ask_first_paint(view);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <page address>\n", argv[0]);
        return 2;
    }
    gtk_init(&argc, &argv);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);
    GtkWidget* view = webkit_web_view_new();
    WebKitSettings* settings = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view));
    // The page's module scripts load from beside it, as they do from the application's origin.
    webkit_settings_set_allow_file_access_from_file_urls(settings, TRUE);
    webkit_settings_set_allow_universal_access_from_file_urls(settings, TRUE);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_container_add(GTK_CONTAINER(window), view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
