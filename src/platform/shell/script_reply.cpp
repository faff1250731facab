#include "platform/shell/script_reply.h"

#include "platform/shell/bridge.h"
#include "platform/shell/main_loop.h"

namespace wexo::shell {

namespace {

// The engine context that every reply's number is made in, on the main thread. It lives as long
// as the process: a message's own context is the engine's to let go.
JSCContext* answer_context() {
    static JSCContext* const context = jsc_context_new();
    return context;
}

}  // namespace

ScriptReply::ScriptReply(WebKitScriptMessageReply* reply, AnswerStore& answers, WebKitWebView* view)
    : reply_(webkit_script_message_reply_ref(reply)), answers_(answers), view_(view) {}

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
    run_on_main([answers = &answers_, view = view_, reply = reply_.release(),
                 text = std::move(text), times]() mutable {
        times.on_main = answer_moment();
        const script_reply_ptr owned_reply(reply);
        const std::size_t size = text.size();
        const auto number = answers->put(view, std::move(text));
        const g_object_ptr<JSCValue> value(
            jsc_value_new_number(answer_context(), static_cast<double>(number)));
        times.built = answer_moment();
        webkit_script_message_reply_return_value(reply, value.get());
        times.returned = answer_moment();
        log_answer_times(size, times);
    });
}

}  // namespace wexo::shell
