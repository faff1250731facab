/*
 * Implements the "opener" plugin. open_url checks an address against the given scope before
 * handing it to the desktop's default handler. reveal_item asks the file manager over D-Bus to
 * show a file and falls back to opening its folder. Both launch through launch_default, which an
 * environment variable can turn into a log.
 */
#include "platform/shell/opener_plugin.h"

#include <gio/gio.h>

#include <cstdlib>
#include <fstream>

#include "platform/shell/handles.h"
#include "platform/shell/injected_scripts.h"
#include "platform/shell/operation_args.h"

namespace wexo::shell {

namespace {

std::string take_message(GError* error) {
    // Takes ownership of the error so it is freed on every path; a null error yields "unknown
    // error".
    const g_error_ptr owned(error);
    return owned ? owned->message : "unknown error";
}

Status<> launch_default(const std::string& uri) {
    // Tests name a file that collects the addresses instead of launching a program.
    if (const char* log = std::getenv("WEXO_OPEN_URL_LOG"); log != nullptr && *log != '\0') {
        std::ofstream(log, std::ios::app) << uri << '\n';
        return Ok{};
    }
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) {
        return failure(take_message(error));
    }
    return Ok{};
}

// open_url {url} -> null, refused outside the URL scope.
Result<Json> open_url(const UrlScope& scope, OperationCall& call) {
    auto url = text_arg(call.args, "url");
    if (!url) return failure(url.error());
    if (!scope(*url)) return failure("Not allowed to open url " + *url);
    auto opened = launch_default(*url);
    if (!opened) return failure(opened.error());
    return Json(nullptr);
}

// reveal_item {path} -> null. The file manager's ShowItems selects the item; without one, its
// folder opens.
Result<Json> reveal_item(OperationCall& call) {
    auto path = text_arg(call.args, "path");
    if (!path) return failure(path.error());
    const g_object_ptr<GFile> file(g_file_new_for_path(path->c_str()));
    if (!g_file_query_exists(file.get(), nullptr)) {
        return failure("Failed to reveal " + *path + ": No such file or directory");
    }
    const std::string item(g_text_ptr(g_file_get_uri(file.get())).get());
    // Without a session bus there is no file manager to ask, and none is started for it.
    const g_object_ptr<GDBusConnection> bus(
        g_getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr
            ? g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)
            : nullptr);
    if (bus) {
        const gchar* items[] = {item.c_str(), nullptr};
        // Synchronous, on the main thread, with a 2000 ms timeout; any failure or missing answer
        // leaves answer empty and falls through to opening the folder.
        const g_variant_ptr answer(g_dbus_connection_call_sync(
            bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
            "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(^ass)", items, ""),
            nullptr, G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr));
        if (answer) return Json(nullptr);
    }
    const g_object_ptr<GFile> folder(g_file_get_parent(file.get()));
    // A path with no parent, such as /, opens the path itself.
    const g_text_ptr folder_uri(g_file_get_uri(folder ? folder.get() : file.get()));
    auto opened = launch_default(folder_uri.get());
    if (!opened) return failure("Failed to reveal " + *path + ": " + opened.error());
    return Json(nullptr);
}

}  // namespace

Plugin opener_plugin(UrlScope scope) {
    // The link opener script is called with no argument and added to every page.
    Plugin plugin{"opener", {}, {call_script(injected::kLinkOpener)}};
    plugin.operations = {
        {"open_url",
         [scope = std::move(scope)](OperationCall& call) { return open_url(scope, call); }},
        {"reveal_item", reveal_item},
    };
    return plugin;
}

}  // namespace wexo::shell
