/*
 * Reads page calls about events and checks each event name against one character rule. Listeners
 * go to the calling Window, and sent events go to the Application or to a found window.
 * event_operations registers the four calls as the "event" plugin.
 */
#include <algorithm>

#include "platform/shell/application.h"
#include "platform/shell/builtin_operations.h"
#include "platform/shell/operation_args.h"
#include "platform/shell/window.h"

// Page-side listeners of events, and events sent by a page:
//   listen {event, handler} -> the listener's id; unlisten {event, eventId} -> null;
//   emit {event, payload} -> null; emit_to {target (a window label), event, payload} -> null.
namespace wexo::shell {

namespace {

Result<std::string> event_name(const Json& args) {
    auto name = text_arg(args, "event");
    if (!name) return name;
    // Empty names are refused and only ASCII letters, digits and - / : _ pass, so "app:ready" is
    // accepted and "app ready" is not.
    const bool valid = !name->empty() && std::ranges::all_of(*name, [](char c) {
        return g_ascii_isalnum(c) || c == '-' || c == '/' || c == ':' || c == '_';
    });
    if (!valid) return failure("invalid argument `event`: only letters, digits, - / : and _");
    return name;
}

Result<Json> listen(OperationCall& call) {
    auto name = event_name(call.args);
    if (!name) return failure(name.error());
    auto handler = id_arg(call.args, "handler");
    if (!handler) return failure(handler.error());
    // The id that window.listen returns is the page's answer, which the page later passes back as
    // eventId.
    return Json(call.window.listen(std::move(*name), *handler));
}

Result<Json> unlisten(OperationCall& call) {
    auto name = event_name(call.args);
    if (!name) return failure(name.error());
    auto id = id_arg(call.args, "eventId");
    if (!id) return failure(id.error());
    call.window.unlisten(*name, *id);
    return Json(nullptr);
}

Result<Json> emit(OperationCall& call) {
    auto name = event_name(call.args);
    if (!name) return failure(name.error());
    // A missing payload is sent as JSON null.
    auto sent = call.app.emit_all(*name, call.args.value("payload", Json()));
    if (!sent) return failure(sent.error());
    return Json(nullptr);
}

Result<Json> emit_to(OperationCall& call) {
    auto name = event_name(call.args);
    if (!name) return failure(name.error());
    auto target = text_arg(call.args, "target");
    if (!target) return failure(target.error());
    // A label with no window is not an error: the call still answers null and nothing is
    // delivered.
    if (Window* window = call.app.find_window(*target)) {
        window->deliver(*name, call.args.value("payload", Json()));
    }
    return Json(nullptr);
}

}  // namespace

Plugin event_operations() {
    return Plugin{
        "event",
        {{"listen", listen}, {"unlisten", unlisten}, {"emit", emit}, {"emit_to", emit_to}},
        {}};
}

}  // namespace wexo::shell
