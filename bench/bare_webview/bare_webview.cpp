// A bare WebKitGTK window that shows a page of a folder (the built pages' index.html unless named)
// and prints the moment of its first contentful paint, for comparison with the application's
// start-up (bench/startup.mjs). The folder is served through a scheme of its own, as the
// application serves its pages, so that the page's absolute /assets/... names and module scripts
// load. With --automation, WebKitWebDriver can drive it as it drives the application
// (bench/board.mjs). Its page may call the reply handler `bare` to have a file of the folder
// carried to it as the program carries a command's answer (bench/notes.mjs).
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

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

constexpr const char* kScheme = "bench";

const char* content_type(const std::string& path) {
    const auto ends_with = [&](const char* suffix) {
        const std::size_t length = std::strlen(suffix);
        return path.size() >= length && path.compare(path.size() - length, length, suffix) == 0;
    };
    if (ends_with(".html")) return "text/html";
    if (ends_with(".js")) return "text/javascript";
    if (ends_with(".css")) return "text/css";
    if (ends_with(".png")) return "image/png";
    if (ends_with(".svg")) return "image/svg+xml";
    return "application/octet-stream";
}

void serve_file(WebKitURISchemeRequest* request, gpointer folder) {
    const std::string path = webkit_uri_scheme_request_get_path(request);
    gchar* file = g_build_filename(static_cast<const char*>(folder), path.c_str(), nullptr);
    gchar* bytes = nullptr;
    gsize size = 0;
    GError* error = nullptr;
    const bool read =
        path.find("..") == std::string::npos && g_file_get_contents(file, &bytes, &size, &error);
    g_free(file);
    if (!read) {
        if (error == nullptr)
            error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no file");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    GInputStream* stream =
        g_memory_input_stream_new_from_data(bytes, static_cast<gssize>(size), g_free);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
    webkit_uri_scheme_response_set_content_type(response, content_type(path));
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
}

// A call of the page, "kind\nname": answers the named file of the folder, read once, as the
// program answers a command: a text made from its bytes that the page parses ("text"), the same
// text made from a C string ("c-string"), or a value parsed here ("json").
gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                    gpointer folder) {
    static std::map<std::string, std::string> files;
    gchar* text = jsc_value_to_string(message);
    const std::string call(text);
    g_free(text);
    const std::size_t split = call.find('\n');
    const std::string kind = call.substr(0, split);
    const std::string name = split == std::string::npos ? "" : call.substr(split + 1);
    auto found = files.find(name);
    if (found == files.end()) {
        gchar* file = g_build_filename(static_cast<const char*>(folder), name.c_str(), nullptr);
        gchar* bytes = nullptr;
        gsize size = 0;
        const bool read = name.find("..") == std::string::npos &&
                          g_file_get_contents(file, &bytes, &size, nullptr);
        g_free(file);
        if (!read) {
            webkit_script_message_reply_return_error_message(reply, "no such file");
            return TRUE;
        }
        found = files.emplace(name, std::string(bytes, size)).first;
        g_free(bytes);
    }
    JSCContext* context = jsc_value_get_context(message);
    const std::string& answer = found->second;
    GBytes* bytes = g_bytes_new_static(answer.data(), answer.size());
    JSCValue* value = kind == "json"       ? jsc_value_new_from_json(context, answer.c_str())
                      : kind == "c-string" ? jsc_value_new_string(context, answer.c_str())
                                           : jsc_value_new_string_from_bytes(context, bytes);
    g_bytes_unref(bytes);
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
    return TRUE;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
    if (event == WEBKIT_LOAD_FINISHED) ask_first_paint(view);
}

// The driver's session takes the one window.
WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer view) {
    return WEBKIT_WEB_VIEW(view);
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer view) {
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, "bare_webview");
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), view);
}

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    bool automation = false;
    std::vector<char*> operands;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--automation") == 0) {
            automation = true;
        } else {
            operands.push_back(argv[i]);
        }
    }
    if (operands.empty() || operands.size() > 2) {
        std::fprintf(stderr, "usage: %s [--automation] <folder of the pages> [page]\n", argv[0]);
        return 2;
    }
    const std::string page = std::string(kScheme) + "://localhost/" +
                             (operands.size() == 2 ? operands[1] : "index.html");
    WebKitWebContext* context = webkit_web_context_get_default();
    webkit_web_context_register_uri_scheme(context, kScheme, serve_file, operands[0], nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "bare",
                                                                           nullptr);
    g_signal_connect(content, "script-message-with-reply-received::bare", G_CALLBACK(on_message),
                     operands[0]);
    GtkWidget* view = GTK_WIDGET(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content,
                     "is-controlled-by-automation", automation ? TRUE : FALSE, nullptr));
    g_object_unref(content);
    if (automation) {
        webkit_web_context_set_automation_allowed(context, TRUE);
        g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), view);
    }
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    // The driver ends its session by closing the view.
    g_signal_connect_swapped(view, "close", G_CALLBACK(gtk_widget_destroy), window);
    gtk_container_add(GTK_CONTAINER(window), view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), page.c_str());
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
