#include <gtest/gtest.h>

#include <cstdlib>

#include "lib/lib.h"
#include "support/db_fixture.h"
#include "support/test_app.h"

namespace wexo {
namespace {

// setup_hook reads DATABASE_URL; each test names its own and the services' value comes back.
class SetupHookTest : public ::testing::Test {
  protected:
    void TearDown() override { ::setenv("DATABASE_URL", testing::database_url().c_str(), 1); }
};

TEST_F(SetupHookTest, KeepsTheConnectedPoolInManagedState) {
    ::setenv("DATABASE_URL", testing::database_url().c_str(), 1);
    testing::TestApp app;
    ASSERT_TRUE(setup_hook(app, settings()));
    auto pool = app.state().get<DatabasePool>();
    ASSERT_NE(pool, nullptr);
    auto row = pool->fetch_one("SELECT 1 AS one", {});
    ASSERT_TRUE(row) << row.error();
}

TEST_F(SetupHookTest, AFailedConnectionIsReportedAndKeepsNoPool) {
    ::setenv("DATABASE_URL", "", 1);
    testing::TestApp app;
    ::testing::internal::CaptureStderr();
    auto done = setup_hook(app, settings());
    const std::string written = ::testing::internal::GetCapturedStderr();
    ASSERT_FALSE(done);
    const std::string prefix = "Database initialization failed: Failed to connect to database: ";
    ASSERT_EQ(done.error().rfind(prefix, 0), 0u) << done.error();
    const std::string cause =
        done.error().substr(std::string("Database initialization failed: ").size());
    EXPECT_EQ(written, "Failed to initialize database: " + cause + "\n");
    EXPECT_EQ(app.state().get<DatabasePool>(), nullptr);
}

}  // namespace
}  // namespace wexo
