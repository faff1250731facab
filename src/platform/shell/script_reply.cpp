#include "platform/shell/script_reply.h"

#include "platform/shell/bridge.h"
#include "platform/shell/main_loop.h"

namespace wexo::shell {

ScriptReply::ScriptReply(WebKitScriptMessageReply* reply, JSCContext* context)
    : reply_(webkit_script_message_reply_ref(reply)),
      context_(static_cast<JSCContext*>(g_object_ref(context))) {}

ScriptReply::~ScriptReply() {
    // A call must not hang in the page: one that was never answered fails.
    if (!answered_) answer(error_answer("The call ended without an answer"));
    // The last owner may be a worker thread; WebKit objects are released on the main thread.
    run_on_main([reply = reply_, context = context_] {
        webkit_script_message_reply_unref(reply);
        g_object_unref(context);
    });
}

void ScriptReply::resolve(Json value) {
    answer(value_answer(value));
}

void ScriptReply::reject(std::string error) {
    answer(error_answer(error));
}

void ScriptReply::answer(std::string text) {
    if (answered_.exchange(true)) return;
    auto* reply = webkit_script_message_reply_ref(reply_);
    auto* context = static_cast<JSCContext*>(g_object_ref(context_));
    run_on_main([reply, context, text = std::move(text)] {
        JSCValue* value = jsc_value_new_string(context, text.c_str());
        webkit_script_message_reply_return_value(reply, value);
        g_object_unref(value);
        webkit_script_message_reply_unref(reply);
        g_object_unref(context);
    });
}

}  // namespace wexo::shell
