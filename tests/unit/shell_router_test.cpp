/*
 * Exercises Router, which takes a window label and a command and sends the outcome to a responder.
 * Plain commands go to the handler given at construction, whose false return means an unknown
 * command. Commands of the form "plugin:<plugin>.<operation>" are first checked with the access
 * function, then looked up in the plugin list and run through the executor passed to route. The
 * fixture records the arguments each operation receives and checks that every call is answered
 * exactly once. AnswerOnce is tested separately: it forwards only the first answer and rejects
 * when destroyed unanswered.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/shell/router.h"
#include "support/test_app.h"

namespace wexo::shell {
namespace {

using testing::RecordingResponder;

// Windows named "main" may call every operation, "popup" only window.close; the commands take
// "greet" and answer it with the window's label.
class RouterTest : public ::testing::Test {
  protected:
    // window.minimize is registered with a null operation, which the case table expects to be
    // reported as not available, just like an operation that is not registered at all.
    RouterTest()
        : plugins_{{"window", {{"close", kProvided}, {"minimize", nullptr}}, {}},
                   {"path", {{"resolve", kProvided}}, {}}},
          router_(
              [](std::string_view window, std::string_view operation) {
                  // Grants "main" everything and any window window.close, so from "popup"
                  // path.resolve and unknown plugin commands are refused before any lookup.
                  return window == "main" || operation == "window.close";
              },
              plugins_,
              [this](InvokeCall call) {
                  // A false return is what the router turns into "Command … not found", as the
                  // get_nothing case shows.
                  if (call.command != "greet") return false;
                  call.responder->resolve(Json(call.window_label));
                  return true;
              }) {}

    // The operations are run by the test: window.close answers "closed", path.resolve fails.
    static inline const Operation kProvided = [](OperationCall&) -> Result<Json> { return {}; };

    // The answer of one call; `ran_` records the arguments each operation saw.
    CommandResult answer(std::string_view window, std::string command,
                         InvokePayload payload = Json::object()) {
        auto responder = std::make_shared<RecordingResponder>();
        router_.route(window, std::move(command), std::move(payload), responder,
                      [&](const Operation& operation, const Json& args) {
                          ran_.push_back(args);
                          // Compares addresses, so window.close is recognised only if the router
                          // hands the executor the very Operation stored in plugins_; any other
                          // object falls through to the "no" failure.
                          if (&operation == &plugins_[0].operations.at("close")) {
                              return Result<Json>(Json("closed"));
                          }
                          return Result<Json>(failure("no"));
                      });
        // Every route must answer exactly once, access and lookup failures included, which is why
        // wait can be given a zero timeout.
        EXPECT_EQ(responder->answer_count(), 1);
        return *responder->wait(std::chrono::milliseconds(0));
    }

    // Must stay declared before router_: members are initialised in declaration order, and the
    // router is built from plugins_.
    std::vector<Plugin> plugins_;
    Router router_;
    std::vector<Json> ran_;
};

TEST_F(RouterTest, RoutesEachCallToItsAnswer) {
    const struct {
        std::string window;
        std::string command;
        CommandResult expected;
    } cases[] = {
        {"main", "greet", Json("main")},
        {"popup", "greet", Json("popup")},
        {"main", "get_nothing", failure("Command get_nothing not found")},
        {"main", "plugin:window.close", Json("closed")},
        {"popup", "plugin:window.close", Json("closed")},
        {"popup", "plugin:path.resolve", failure("Command plugin:path.resolve not allowed by ACL")},
        {"main", "plugin:path.resolve", failure("no")},
        {"main", "plugin:window.minimize",
         failure("Shell operation plugin:window.minimize is not available")},
        {"main", "plugin:window.maximize",
         failure("Shell operation plugin:window.maximize is not available")},
        {"main", "plugin:window", failure("Shell operation plugin:window is not available")},
        {"popup", "plugin:nothing.here", failure("Command plugin:nothing.here not allowed by ACL")},
    };
    for (const auto& c : cases) {
        const CommandResult got = answer(c.window, c.command);
        // ASSERT on has_value first so the following access to the value or to the error matches
        // what the result holds.
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.window << " " << c.command;
        if (got) {
            EXPECT_EQ(*got, *c.expected) << c.command;
        } else {
            EXPECT_EQ(got.error(), c.expected.error()) << c.command;
        }
    }
}

TEST_F(RouterTest, AnOperationSeesTheCallsArgumentsOrNoneForBytes) {
    ASSERT_TRUE(answer("main", "plugin:window.close", Json{{"label", "main"}}));
    // With a RawBytes payload the operation gets an empty object instead of the bytes, as the
    // check of ran_[1] shows.
    ASSERT_TRUE(answer("main", "plugin:window.close", RawBytes{1, 2, 3}));
    ASSERT_EQ(ran_.size(), 2u);
    EXPECT_EQ(ran_[0], (Json{{"label", "main"}}));
    EXPECT_EQ(ran_[1], Json::object());
}

TEST(AnswerOnceTest, PassesTheFirstAnswerOnlyAndRejectsOneThatNeverCame) {
    auto answered = std::make_shared<RecordingResponder>();
    {
        // The inner scope ends the AnswerOnce before the checks; the reject and second resolve
        // after the first answer are dropped.
        AnswerOnce once(answered);
        once.resolve(Json(1));
        once.reject("late");
        once.resolve(Json(2));
    }
    EXPECT_EQ(answered->answer_count(), 1);
    EXPECT_EQ(answered->wait()->value(), Json(1));

    // Destroyed without any answer, AnswerOnce rejects on its own, so the responder still receives
    // exactly one answer.
    auto dropped = std::make_shared<RecordingResponder>();
    { AnswerOnce once(dropped); }
    EXPECT_EQ(dropped->answer_count(), 1);
    EXPECT_EQ(dropped->wait()->error(), "The call ended without an answer");
}

}  // namespace
}  // namespace wexo::shell
