#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include "settings/settings.h"
#include "support/db_fixture.h"
#include "support/program_settings.h"

namespace wexo {
namespace {

using namespace std::chrono_literals;

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

  private:
    const char* name_;
    std::optional<std::string> old_;
};

// A loopback port whose connections the kernel accepts but nobody ever answers.
class SilentServer {
  public:
    SilentServer() : socket_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(socket_, 16) != 0 ||
            ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            ADD_FAILURE() << "cannot listen on loopback";
        }
        port_ = ntohs(address.sin_port);
    }
    ~SilentServer() { ::close(socket_); }
    std::string url() const {
        return "postgresql://postgres@127.0.0.1:" + std::to_string(port_) + "/x";
    }

  private:
    int socket_;
    int port_ = 0;
};

struct Start {
    Result<std::shared_ptr<DatabasePool>> pool;
    std::string out;
};

Start start(PoolOptions options = {},
            const std::string& default_url = testing::program_settings().default_database_url) {
    ::testing::internal::CaptureStdout();
    auto pool = init_database(default_url, options);
    return {std::move(pool), ::testing::internal::GetCapturedStdout()};
}

constexpr std::string_view kSuccessLines =
    "Connecting to database...\n"
    "Database connected successfully!\n"
    "Database schema already exists. Skipping migrations.\n";

TEST(InitDatabase, ConnectsAndWritesTheStartLines) {
    ScopedEnv url("DATABASE_URL", testing::database_url().c_str());
    auto started = start();
    ASSERT_TRUE(started.pool) << started.pool.error();
    EXPECT_EQ(started.out, kSuccessLines);
    auto row = (*started.pool)->fetch_one("SELECT current_database() AS name", {});
    ASSERT_TRUE(row) << row.error();
}

// The configured default names the test database; a default that names nothing is refused.
TEST(InitDatabase, UnsetOrNonUnicodeUrlUsesTheConfiguredDefault) {
    ScopedEnv fallback("WEXO_DEFAULT_DATABASE_URL", testing::database_url().c_str());
    const Settings settings = load_settings();
    for (const char* value : {static_cast<const char*>(nullptr), "postgresql://\xff\xfe"}) {
        ScopedEnv url("DATABASE_URL", value);
        auto started = start({}, settings.default_database_url);
        ASSERT_TRUE(started.pool) << started.pool.error();
        EXPECT_EQ(started.out, kSuccessLines);
        auto refused = start({}, "postgresql://postgres@127.0.0.1:1/x");
        ASSERT_FALSE(refused.pool);
        EXPECT_TRUE(refused.pool.error().starts_with("Failed to connect to database: "))
            << refused.pool.error();
        EXPECT_EQ(refused.out, "Connecting to database...\n");
    }
}

TEST(InitDatabase, FailuresCarryTheClientText) {
    const std::string refused = "postgresql://postgres@127.0.0.1:1/x";
    const std::string unknown_database = testing::database_url() + "_missing";
    const std::vector<std::pair<std::string, std::string>> cases{
        {"", "Failed to connect to database: invalid connection URL: empty"},
        {"mysql://root@localhost/x",
         "Failed to connect to database: invalid connection URL: the scheme must be "
         "postgresql:// or postgres://"},
        {"postgresql://localhost/x?nonsense=1",
         "Failed to connect to database: invalid connection URL: invalid URI query parameter: "
         "\"nonsense\""},
        {refused,
         "Failed to connect to database: connection to server at \"127.0.0.1\", port 1 "
         "failed: Connection refused"},
        {unknown_database, "Failed to connect to database: "},
    };
    for (const auto& [value, expected] : cases) {
        ScopedEnv url("DATABASE_URL", value.c_str());
        auto started = start();
        ASSERT_FALSE(started.pool) << value;
        EXPECT_TRUE(started.pool.error().starts_with(expected)) << started.pool.error();
        EXPECT_EQ(started.out, "Connecting to database...\n");
    }
}

// libpq quotes what it cannot read of a URL; the start's failure text goes to standard error.
TEST(InitDatabase, AnUnreadableUrlNeverShowsItsPassword) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"postgresql://ann:s3cret@[::1/db",
         "invalid connection URL: end of string reached when looking for matching \"]\" in IPv6 "
         "host address in URI: \"postgresql://ann:********@[::1/db\""},
        {"postgresql://ann:s3%zzcret@localhost/db",
         "invalid connection URL: invalid percent-encoded token: \"********\""},
        {"postgresql://ann@localhost/db?password=s3%00cret",
         "invalid connection URL: forbidden value %00 in percent-encoded value: \"********\""},
        {"postgresql://ann:s3cret@[::1]x/db?password=s3cret&x=1",
         "invalid connection URL: unexpected character \"x\" at position 30 in URI (expected \":\" "
         "or \"/\"): \"postgresql://ann:********@[::1]x/db?password=********&x=1\""},
    };
    for (const auto& [value, expected] : cases) {
        ScopedEnv url("DATABASE_URL", value.c_str());
        auto started = start();
        ASSERT_FALSE(started.pool) << value;
        EXPECT_EQ(started.pool.error(), "Failed to connect to database: " + expected);
    }
}

TEST(InitDatabase, AServerThatNeverAnswersTimesOut) {
    SilentServer server;
    ScopedEnv url("DATABASE_URL", server.url().c_str());
    auto started = start({.acquire_timeout = 500ms});
    ASSERT_FALSE(started.pool);
    EXPECT_EQ(started.pool.error(),
              "Failed to connect to database: pool timed out while waiting for an open connection");
    EXPECT_EQ(started.out, "Connecting to database...\n");
}

TEST(InitDatabase, TheFirstConnectionWaitsTheFullAcquireTimeout) {
    SilentServer server;
    ScopedEnv url("DATABASE_URL", server.url().c_str());
    const auto began = std::chrono::steady_clock::now();
    auto started = start();
    ASSERT_FALSE(started.pool);
    EXPECT_EQ(started.pool.error(),
              "Failed to connect to database: pool timed out while waiting for an open connection");
    EXPECT_GE(std::chrono::steady_clock::now() - began, 30s);
}

}  // namespace
}  // namespace wexo
