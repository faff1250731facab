/*
 * Answers a page's request for a well-known folder. "home" is answered directly, six names go
 * through GLib's special folders with a fixed fallback inside home, and any other name is an
 * error.
 */
#include <glib.h>

#include <string_view>

#include "platform/shell/builtin_operations.h"
#include "platform/shell/handles.h"
#include "platform/shell/operation_args.h"

// Well-known folders of the user: resolve_directory {directory: "download"} -> the path (text).
namespace wexo::shell {

namespace {

struct UserFolder {
    std::string_view name;
    GUserDirectory special;
    const char* home_fallback;  // beside the home folder when the XDG name is not set
};

constexpr UserFolder kUserFolders[] = {
    {"download", G_USER_DIRECTORY_DOWNLOAD, "Downloads"},
    {"desktop", G_USER_DIRECTORY_DESKTOP, "Desktop"},
    {"document", G_USER_DIRECTORY_DOCUMENTS, "Documents"},
    {"audio", G_USER_DIRECTORY_MUSIC, "Music"},
    {"picture", G_USER_DIRECTORY_PICTURES, "Pictures"},
    {"video", G_USER_DIRECTORY_VIDEOS, "Videos"},
};

// Takes ownership of the GLib-allocated text, copies it and frees it.
Json owned_path(gchar* path) {
    return std::string(g_text_ptr(path).get());
}

Result<Json> resolve_directory(OperationCall& call) {
    auto name = text_arg(call.args, "directory");
    if (!name) return failure(name.error());
    if (*name == "home") return Json(std::string(g_get_home_dir()));
    for (const UserFolder& folder : kUserFolders) {
        if (folder.name != *name) continue;
        // GLib owns this string, so it is copied and not freed. For example, with home /home/u and
        // no XDG download folder set, the fallback below gives /home/u/Downloads.
        if (const char* path = g_get_user_special_dir(folder.special)) {
            return Json(std::string(path));
        }
        return owned_path(g_build_filename(g_get_home_dir(), folder.home_fallback, nullptr));
    }
    return failure("unknown directory `" + *name + "`");
}

}  // namespace

Plugin path_operations() {
    return Plugin{"path", {{"resolve_directory", resolve_directory}}, {}};
}

}  // namespace wexo::shell
