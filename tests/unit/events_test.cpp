/*
 * Checks the two note notification commands through a test app. Each call must answer null, record
 * exactly one event whose payload carries the title unchanged, and print an emitting line followed
 * by a success line. When emitting fails, the call's error is the emit failure with a prefix, only
 * the emitting line is printed, and no event is recorded.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/test_app.h"

namespace wexo {
namespace {

using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

TEST(Events, SendTheTitleUnchangedToEveryWindow) {
    struct Case {
        std::string command;
        std::string event;
    };
    const Case commands[] = {{"notify_note_created", "note-created"},
                             {"notify_recording_started", "recording-started"}};
    // The titles are an empty title, one with quotes, escapes and control characters, and one of
    // non-ASCII text; because payloads are compared by their dumps, any difference in escaping
    // would show.
    const std::string titles[] = {"", "Say \"hi\"\n\tthen 'bye'\\", "Заметка 会議 ✅"};
    for (const auto& command : commands) {
        for (const auto& title : titles) {
            // A fresh app for each case keeps events() down to this one call's event.
            testing::TestApp app;
            CaptureStdout();
            auto answer = app.call(command.command, {{"noteTitle", title}});
            auto out = GetCapturedStdout();
            ASSERT_TRUE(answer) << answer.error();
            EXPECT_EQ(*answer, Json(nullptr));
            auto events = app.events();
            ASSERT_EQ(events.size(), 1u);
            EXPECT_EQ(events[0].name, command.event);
            EXPECT_EQ(events[0].payload.dump(), Json({{"noteTitle", title}}).dump());
            EXPECT_EQ(out, "📡 Emitting " + command.event + " event to all windows: " + title +
                               "\n✅ Event emitted successfully\n");
        }
    }
}

TEST(Events, EmitFailureIsTheCallsError) {
    testing::TestApp app;
    app.fail_emits("window main is gone");
    CaptureStdout();
    auto answer = app.call("notify_note_created", {{"noteTitle", "T"}});
    auto out = GetCapturedStdout();
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), "Failed to emit event: window main is gone");
    // The emitting line is printed before the failure, and no success line follows it.
    EXPECT_EQ(out, "📡 Emitting note-created event to all windows: T\n");
    EXPECT_TRUE(app.events().empty());
}

}  // namespace
}  // namespace wexo
