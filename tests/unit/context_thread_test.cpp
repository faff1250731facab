/*
 * Checks that build_on_context_thread runs its builder on a separate thread named "shell-context"
 * with an 8 MiB stack, and hands back the builder's Result. A failure's text comes back as is, and
 * so does the message of a thrown exception. The fixture lowers the process-wide default stack to
 * 1 MiB for the test and restores it afterwards, so an 8 MiB reading can only come from a size set
 * explicitly.
 */
#include "lib/context_thread.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <stdexcept>
#include <string>
#include <thread>

namespace wexo {
namespace {

constexpr std::size_t kMiB = 1024 * 1024;

// Threads started without attributes get this much, so only an explicit size shows as 8 MiB.
class SmallDefaultStack : public ::testing::Test {
  protected:
    void SetUp() override {
        // The saved default is restored in TearDown, so later tests run with the usual default.
        pthread_getattr_default_np(&saved_);
        pthread_attr_t small;
        pthread_attr_init(&small);
        pthread_attr_setstacksize(&small, kMiB);
        pthread_setattr_default_np(&small);
        pthread_attr_destroy(&small);
    }
    void TearDown() override {
        pthread_setattr_default_np(&saved_);
        pthread_attr_destroy(&saved_);
    }

  private:
    pthread_attr_t saved_;
};

TEST_F(SmallDefaultStack, TheContextIsBuiltOnANamedThreadWithAnEightMebibyteStack) {
    std::size_t stack = 0;
    std::string name;
    std::thread::id builder;
    auto context = build_on_context_thread([&]() -> Result<ShellContext> {
        pthread_attr_t attributes;
        pthread_getattr_np(pthread_self(), &attributes);
        pthread_attr_getstacksize(&attributes, &stack);
        pthread_attr_destroy(&attributes);
        // Thread names are limited to 16 bytes including the terminator, so this buffer holds any
        // name.
        char thread_name[16] = {};
        pthread_getname_np(pthread_self(), thread_name, sizeof thread_name);
        name = thread_name;
        builder = std::this_thread::get_id();
        return build_shell_context();
    });
    ASSERT_TRUE(context) << context.error();
    EXPECT_EQ(context->windows.at(0).label, "main");
    // The range accepts a reported size slightly above 8 MiB but rules out both the 1 MiB default
    // and anything near 9 MiB.
    EXPECT_GE(stack, 8 * kMiB);
    EXPECT_LT(stack, 9 * kMiB);
    EXPECT_EQ(name, "shell-context");
    EXPECT_NE(builder, std::this_thread::get_id());
}

TEST(ContextThread, AFailedBuildComesBackWithItsText) {
    auto failed = build_on_context_thread([]() -> Result<ShellContext> { return failure("no"); });
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "no");
    auto thrown = build_on_context_thread(
        []() -> Result<ShellContext> { throw std::runtime_error("out of memory"); });
    ASSERT_FALSE(thrown);
    EXPECT_EQ(thrown.error(), "out of memory");
}

}  // namespace
}  // namespace wexo
