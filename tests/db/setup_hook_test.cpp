/*
 * Runs setup_hook on a test app and checks what it leaves in the app's managed state when
 * DATABASE_URL is valid. With valid settings it leaves a connected DatabasePool, a token signer, a
 * token cipher and a GitHub API client, each built from the given settings. With an empty URL it
 * leaves no pool, only an error and a stderr message. Each test sets DATABASE_URL itself, and the
 * fixture restores the services' value afterwards so later tests see the usual database.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "auth/token_codec.h"
#include "lib/lib.h"
#include "mcp_auth/github.h"
#include "mcp_auth/token_cipher.h"
#include "support/db_fixture.h"
#include "support/program_settings.h"
#include "support/test_app.h"

namespace wexo {
namespace {

using testing::TestApp;

// setup_hook reads DATABASE_URL; each test names its own and the services' value comes back.
class SetupHookTest : public ::testing::Test {
  protected:
    // Saves the services' URL before a test overwrites the environment variable.
    void SetUp() override { services_url_ = testing::database_url(); }
    // The final 1 makes setenv replace whatever value the test left.
    void TearDown() override { ::setenv("DATABASE_URL", services_url_.c_str(), 1); }

    std::string services_url_;
};

TEST_F(SetupHookTest, KeepsTheConnectedPoolInManagedState) {
    ::setenv("DATABASE_URL", testing::database_url().c_str(), 1);
    TestApp app(TestApp::Managed::Nothing);
    ASSERT_TRUE(setup_hook(app, testing::program_settings()));
    auto pool = app.state().get<DatabasePool>();
    ASSERT_NE(pool, nullptr);
    auto row = pool->fetch_one("SELECT 1 AS one", {});
    ASSERT_TRUE(row) << row.error();
}

// Each value works under its own setting: tokens signed with the signing key, tokens sealed
// with the encryption key, requests to the API's base address.
TEST_F(SetupHookTest, KeepsWhatTheCommandsNeedOfTheSettings) {
    ::setenv("DATABASE_URL", testing::database_url().c_str(), 1);
    Settings settings = testing::program_settings();
    settings.token_signing_key = "signing-s3cr3t";
    settings.token_encryption_key = "encryption-s3cr3t";
    settings.github_api_base_url = "http://127.0.0.1:1/api";
    TestApp app(TestApp::Managed::Nothing);
    ASSERT_TRUE(setup_hook(app, settings));

    auto signer = app.state().get<auth::TokenSigner>();
    ASSERT_NE(signer, nullptr);
    const auto token = signer->create("user_0a1b2c", "ann@example.com");
    ASSERT_TRUE(token) << token.error();
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    // verify_token_with checks the token against the signing key at the current Unix time in
    // seconds.
    EXPECT_TRUE(auth::verify_token_with(*token, "signing-s3cr3t", now));

    auto cipher = app.state().get<mcp_auth::TokenCipher>();
    ASSERT_NE(cipher, nullptr);
    const auto sealed = cipher->seal("ghp-s3cr3t", "binding");
    ASSERT_TRUE(sealed) << sealed.error();
    // A separate cipher built from the same key opens the sealed value under the same binding, so
    // the stored cipher uses the encryption key.
    EXPECT_EQ(mcp_auth::TokenCipher("encryption-s3cr3t").open(*sealed, "binding").value(),
              "ghp-s3cr3t");

    auto github = app.state().get<mcp_auth::GithubApi>();
    ASSERT_NE(github, nullptr);
    // Only the stored base address is compared; no request is made to the loopback port.
    EXPECT_EQ(github->base_url(), "http://127.0.0.1:1/api");
}

TEST_F(SetupHookTest, AFailedConnectionIsReportedAndKeepsNoPool) {
    ::setenv("DATABASE_URL", "", 1);
    TestApp app(TestApp::Managed::Nothing);
    ::testing::internal::CaptureStderr();
    auto done = setup_hook(app, testing::program_settings());
    const std::string written = ::testing::internal::GetCapturedStderr();
    ASSERT_FALSE(done);
    const std::string prefix = "Database initialization failed: Failed to connect to database: ";
    // rfind starting at position 0 can only match at the start, so this is a starts-with check.
    ASSERT_EQ(done.error().rfind(prefix, 0), 0u) << done.error();
    const std::string cause =
        done.error().substr(std::string("Database initialization failed: ").size());
    // The stderr line carries the same cause under its own prefix, without the outer "Database
    // initialization failed: " part.
    EXPECT_EQ(written, "Failed to initialize database: " + cause + "\n");
    EXPECT_EQ(app.state().get<DatabasePool>(), nullptr);
}

}  // namespace
}  // namespace wexo
