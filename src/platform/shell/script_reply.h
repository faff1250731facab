#pragma once

// Answers a page call through its WebKit reply.

#include <webkit2/webkit2.h>

#include "platform/shell/answer_store.h"
#include "platform/shell/answer_times.h"
#include "platform/shell/handles.h"
#include "platform/shell/invoke.h"

namespace wexo::shell {

// Answers one bridge message through its WebKit reply; answers from any thread are handed to
// the main loop. It keeps nothing of the message but the reply. The reply carries the number of
// the answer kept in the store, which the page then fetches.
class ScriptReply final : public Responder {
  public:
    ScriptReply(WebKitScriptMessageReply* reply, AnswerStore& answers, WebKitWebView* view);
    ~ScriptReply() override;
    ScriptReply(const ScriptReply&) = delete;
    ScriptReply& operator=(const ScriptReply&) = delete;

    void resolve(Json value) override;
    void reject(std::string error) override;

  private:
    void answer(std::string text, gint64 answered);

    script_reply_ptr reply_;
    AnswerStore& answers_;
    WebKitWebView* view_;
    gint64 received_ = answer_moment();
};

}  // namespace wexo::shell
