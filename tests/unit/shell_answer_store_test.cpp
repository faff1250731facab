/*
 * Tests AnswerStore, which keeps an answer text under a number together with the view it was put
 * for. take hands it out only to the same view and number, and only once. Numbers are positive and
 * at most 2^53 - 1, so a page script's numbers hold them exactly.
 */
#include <gtest/gtest.h>

#include <set>

#include "platform/shell/answer_store.h"

namespace wexo::shell {
namespace {

// Views are only compared, never used.
WebKitWebView* view(std::uintptr_t n) {
    // Integers stand in for views since the store only compares the pointers.
    return reinterpret_cast<WebKitWebView*>(n);
}

TEST(AnswerStore, AnAnswerGoesOnceToTheViewThatCalled) {
    AnswerStore answers;
    const auto number = answers.put(view(1), "{\"ok\":true,\"value\":1}");
    EXPECT_EQ(answers.take(view(2), number), std::nullopt);
    // A wrong view or a wrong number leaves the answer in place, so the right pair still gets it
    // afterwards.
    EXPECT_EQ(answers.take(view(1), number + 1), std::nullopt);
    EXPECT_EQ(answers.take(view(1), number), "{\"ok\":true,\"value\":1}");
    EXPECT_EQ(answers.take(view(1), number), std::nullopt);
}

TEST(AnswerStore, NumbersAreDistinctAndExactInAPageScript) {
    AnswerStore answers;
    std::set<std::uint64_t> seen;
    for (int i = 0; i < 1000; ++i) {
        const auto number = answers.put(view(1), std::to_string(i));
        EXPECT_GT(number, 0u);
        EXPECT_LE(number, (std::uint64_t{1} << 53) - 1);
        seen.insert(number);
    }
    EXPECT_EQ(seen.size(), 1000u);
    for (const auto number : seen) EXPECT_TRUE(answers.take(view(1), number));
}

}  // namespace
}  // namespace wexo::shell
