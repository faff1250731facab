/*
 * Tests TokenSigner::check_session, which verifies a token and then requires its user to match the
 * given one exactly. Verifier failures pass through with a "JWT error: " prefix, while a valid
 * token of another user gives "Invalid token".
 */
#include <gtest/gtest.h>

#include <string>

#include "auth/token_codec.h"
#include "auth/token_signer.h"

namespace wexo::auth {
namespace {

// One signer shared by every test; tokens it creates verify only under this key.
const TokenSigner kSigner("test signing key");

TEST(SessionTest, AcceptsATokenOfTheSameUser) {
    const std::string token = kSigner.create("user_0a1b2c", "ann@example.com").value();
    EXPECT_TRUE(kSigner.check_session(token, "user_0a1b2c"));
}

TEST(SessionTest, RefusesATokenOfAnotherUser) {
    const std::string token = kSigner.create("user_0a1b2c", "ann@example.com").value();
    // Each other user differs by one character, by letter case, by being empty or by a trailing
    // space, so the match is exact.
    for (const char* other : {"user_0a1b2d", "user_0A1B2C", "", "user_0a1b2c "}) {
        Status<> checked = kSigner.check_session(token, other);
        ASSERT_FALSE(checked) << other;
        EXPECT_EQ(checked.error(), "Invalid token");
    }
}

TEST(SessionTest, PassesTheVerifierFailureOn) {
    Status<> malformed = kSigner.check_session("not a token", "user_0a1b2c");
    ASSERT_FALSE(malformed);
    EXPECT_EQ(malformed.error(), "JWT error: InvalidToken");

    const std::string foreign =
        sign_claims({"user_0a1b2c", "ann@example.com", 4'000'000'000}, "another key").value();
    Status<> forged = kSigner.check_session(foreign, "user_0a1b2c");
    ASSERT_FALSE(forged);
    EXPECT_EQ(forged.error(), "JWT error: InvalidSignature");
    // The same token passes under the key that signed it, so the failure above comes from the key
    // alone.
    EXPECT_TRUE(TokenSigner("another key").check_session(foreign, "user_0a1b2c"));
}

}  // namespace
}  // namespace wexo::auth
