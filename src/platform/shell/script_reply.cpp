#include "platform/shell/script_reply.h"

#include "platform/shell/bridge.h"
#include "platform/shell/main_loop.h"

namespace wexo::shell {

ScriptReply::ScriptReply(WebKitScriptMessageReply* reply, JSCContext* context)
    : reply_(webkit_script_message_reply_ref(reply)), context_(g_object_share(context)) {}

ScriptReply::~ScriptReply() {
    // The last owner may be a worker thread; WebKit objects are released on the main thread.
    run_on_main([reply = reply_.release(), context = context_.release()] {
        const script_reply_ptr released_reply(reply);
        const g_object_ptr<JSCContext> released_context(context);
    });
}

void ScriptReply::resolve(Json value) {
    const gint64 answered = answer_moment();
    answer(value_answer(value), answered);
}

void ScriptReply::reject(std::string error) {
    const gint64 answered = answer_moment();
    answer(error_answer(error), answered);
}

void ScriptReply::answer(std::string text, gint64 answered) {
    AnswerTimes times{.received = received_, .answered = answered, .written = answer_moment()};
    run_on_main([reply = webkit_script_message_reply_ref(reply_.get()),
                 context = g_object_share(context_.get()).release(), text = std::move(text),
                 times]() mutable {
        times.on_main = answer_moment();
        const script_reply_ptr owned_reply(reply);
        const g_object_ptr<JSCContext> owned_context(context);
        // Made from its bytes, a text of 450 KB becomes a string in about a tenth of the time that
        // jsc_value_new_string takes for it, on the thread that every page call waits for.
        const g_bytes_ptr bytes(g_bytes_new_static(text.data(), text.size()));
        const g_object_ptr<JSCValue> value(jsc_value_new_string_from_bytes(context, bytes.get()));
        times.built = answer_moment();
        webkit_script_message_reply_return_value(reply, value.get());
        times.returned = answer_moment();
        log_answer_times(text.size(), times);
    });
}

}  // namespace wexo::shell
