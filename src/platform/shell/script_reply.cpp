#include "platform/shell/script_reply.h"

#include "platform/shell/bridge.h"
#include "platform/shell/main_loop.h"

namespace wexo::shell {

namespace {

// The engine context that every answer's value is made in, on the main thread. It lives as long
// as the process: a message's own context is the engine's to let go, and a hold on it released
// by us once the engine had let go tore its VM down, which faulted inside the engine.
JSCContext* answer_context() {
    static JSCContext* const context = jsc_context_new();
    return context;
}

}  // namespace

ScriptReply::ScriptReply(WebKitScriptMessageReply* reply)
    : reply_(webkit_script_message_reply_ref(reply)) {}

ScriptReply::~ScriptReply() {
    // The last owner may be a worker thread; WebKit objects are released on the main thread.
    if (reply_) run_on_main([reply = reply_.release()] { const script_reply_ptr released(reply); });
}

void ScriptReply::resolve(Json value) {
    const gint64 answered = answer_moment();
    answer(value_answer(value), answered);
}

void ScriptReply::reject(std::string error) {
    const gint64 answered = answer_moment();
    answer(error_answer(error), answered);
}

// The reply goes with the answer, so that only the main thread ever touches it again.
void ScriptReply::answer(std::string text, gint64 answered) {
    if (!reply_) return;
    AnswerTimes times{.received = received_, .answered = answered, .written = answer_moment()};
    run_on_main([reply = reply_.release(), text = std::move(text), times]() mutable {
        times.on_main = answer_moment();
        const script_reply_ptr owned_reply(reply);
        // Made from its bytes, a text of 450 KB becomes a string in about a tenth of the time that
        // jsc_value_new_string takes for it, on the thread that every page call waits for.
        const g_bytes_ptr bytes(g_bytes_new_static(text.data(), text.size()));
        const g_object_ptr<JSCValue> value(
            jsc_value_new_string_from_bytes(answer_context(), bytes.get()));
        times.built = answer_moment();
        webkit_script_message_reply_return_value(reply, value.get());
        times.returned = answer_moment();
        log_answer_times(text.size(), times);
    });
}

}  // namespace wexo::shell
