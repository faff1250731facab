/*
 * Tests the MCP connection commands end to end against the database and a local GitHub server that
 * is started once for the whole program. McpConnectionsTest creates, reads, updates and deletes a
 * signed-in user's provider connections, and opens the sealed token columns with the application's
 * TokenCipher to check what was stored. GithubTokenTest drives test_mcp_connection against the
 * shared GithubStandIn, changing how it answers in each test (status, dropped, endless, redirected
 * or held) and restoring answer_with(200) afterwards so later tests meet a normally answering
 * server. UntrustedTlsServer spawns openssl to serve a self-signed certificate for the
 * certificate-refusal test.
 */
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "mcp_auth/token_cipher.h"
#include "support/data_fixture.h"
#include "support/github_stand_in.h"
#include "support/temp_folder.h"
#include "support/tricky_texts.h"

// environ is passed to posix_spawnp below so the spawned openssl server inherits this process's
// environment.
extern char** environ;

namespace wexo::testing {
namespace {

// One stand-in for the whole program: the test applications keep the settings loaded once, and
// with them the API's base URL, so it must listen before any test runs.
GithubStandIn* github = nullptr;

// Starts the GithubStandIn before the first test and publishes its base URL through
// WEXO_GITHUB_API_BASE_URL; the last setenv argument, 1, overwrites any value already in the
// environment.
class GithubEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        stand_in_ = std::make_unique<GithubStandIn>();
        github = stand_in_.get();
        setenv("WEXO_GITHUB_API_BASE_URL", stand_in_->base_url().c_str(), 1);
    }
    // The global pointer is cleared before the server is destroyed, so no teardown step can reach
    // the server through a dangling pointer.
    void TearDown() override {
        github = nullptr;
        stand_in_.reset();
    }

  private:
    std::unique_ptr<GithubStandIn> stand_in_;
};

// Registered during static initialisation, so gtest, which takes ownership of the environment,
// runs SetUp before any test in this program.
const auto* const kGithubEnvironment = ::testing::AddGlobalTestEnvironment(new GithubEnvironment);

const std::string kAccessToken = "ghp-s3cr3t-access";
const std::string kRefreshToken = "ghr-s3cr3t-refresh";

// Connections are made for the signed-in user through args(); calls made for another account pass
// its token and userId themselves.
class McpConnectionsTest : public SignedInTest {
  protected:
    // A complete GitHub create request for one fixed provider account. The expiry carries a +02:00
    // offset so tests can see it normalised to UTC: 12:00 at +02:00 becomes 10:00Z.
    Json github_request(Json provider_data) {
        return {{"provider", "github"},
                {"provider_user_id", "583231"},
                {"provider_username", "ada"},
                {"access_token", kAccessToken},
                {"refresh_token", kRefreshToken},
                {"token_expires_at", "2030-01-01T12:00:00+02:00"},
                {"provider_data", std::move(provider_data)}};
    }
    Json create(Json request) {
        return ok("create_mcp_connection", args({{"request", std::move(request)}}));
    }
    // The cipher is the one held in the application's state, so opening a row checks exactly what
    // the application sealed.
    const mcp_auth::TokenCipher& cipher() { return *app.state().get<mcp_auth::TokenCipher>(); }
    // A stored token column, opened by the application's cipher with the binding of the row it
    // stands in.
    std::string opened(const Json& row, const char* column) {
        // The binding is built from the row's own user_id and provider and from the column name,
        // so a sealed value opens only in the place it was sealed for.
        const auto token =
            cipher().open(row.at(column).get<std::string>(),
                          mcp_auth::token_binding(row.at("user_id").get<std::string>(),
                                                  row.at("provider").get<std::string>(), column));
        // A failed open is recorded as a test failure, and the empty result then makes the
        // caller's comparison fail as well, instead of throwing.
        EXPECT_TRUE(token) << column << ": " << token.error();
        return token ? *token : "";
    }
};

// Key order is not kept by jsonb, so provider data compares as an unordered object.
nlohmann::json unordered(const Json& value) {
    // Dumping and re-parsing into nlohmann::json, whose objects keep their keys sorted, makes
    // equality ignore the order in which the keys came back.
    return nlohmann::json::parse(value.dump());
}

// Checks the whole serialised answer, values included, for either token field name and for
// kSecretMarker.
void expect_no_stored_tokens(const Json& answer) {
    const std::string text = answer.dump();
    EXPECT_THAT(text, ::testing::Not(::testing::HasSubstr("access_token")));
    EXPECT_THAT(text, ::testing::Not(::testing::HasSubstr("refresh_token")));
    EXPECT_THAT(text, ::testing::Not(::testing::HasSubstr(std::string(kSecretMarker))));
}

// Without a row, the reads answer an empty list or null, while update and delete are errors that
// name the provider.
TEST_F(McpConnectionsTest, UserWithoutConnections) {
    EXPECT_EQ(ok("get_mcp_connections", args()), Json::array());
    EXPECT_EQ(ok("get_mcp_connection", args({{"provider", "github"}})), nullptr);
    EXPECT_EQ(error("update_mcp_connection",
                    args({{"provider", "github"}, {"request", {{"access_token", "x"}}}})),
              "MCP connection not found for provider: github");
    EXPECT_EQ(error("delete_mcp_connection", args({{"provider", "github"}})),
              "MCP connection not found for provider: github");
}

// The answer lists exactly these keys in this order and has no token columns. The stored row holds
// sealed tokens that still open to the originals, and the list and single reads answer the same
// object as create.
TEST_F(McpConnectionsTest, CreateAnswersTheConnectionWithoutItsTokens) {
    const Json connection = create(github_request({{"login", "x"}, {"name", "Ada L"}}));
    EXPECT_THAT(
        keys_of(connection),
        ::testing::ElementsAre("id", "user_id", "provider", "provider_user_id", "provider_username",
                               "token_expires_at", "provider_data", "created_at", "updated_at"));
    EXPECT_EQ(connection.at("user_id"), user.id);
    EXPECT_EQ(connection.at("provider"), "github");
    EXPECT_EQ(connection.at("provider_user_id"), "583231");
    EXPECT_EQ(connection.at("provider_username"), "ada");
    // 12:00 at +02:00 is answered as 10:00 in UTC.
    EXPECT_EQ(connection.at("token_expires_at"), "2030-01-01T10:00:00Z");
    expect_no_stored_tokens(connection);

    const Json row = stored("mcp_auth", user.id).at(0);
    // Neither token appears in clear text anywhere in the stored row.
    EXPECT_THAT(row.dump(), ::testing::Not(::testing::HasSubstr(std::string(kSecretMarker))));
    EXPECT_EQ(opened(row, "access_token"), kAccessToken);
    EXPECT_EQ(opened(row, "refresh_token"), kRefreshToken);

    // The list's first element and the single read must each equal the create answer.
    for (const Json& answer : {ok("get_mcp_connections", args()),
                               ok("get_mcp_connection", args({{"provider", "github"}}))}) {
        expect_no_stored_tokens(answer);
        EXPECT_EQ(answer.is_array() ? answer.at(0) : answer, connection);
    }
}

// Only email, login and name survive. login always comes from provider_username, never from
// provider_data, so "x" becomes "ada". Data that is not an object (null, an array, a number)
// leaves email and name null, while non-string values of the kept keys are stored unchanged.
TEST_F(McpConnectionsTest, ProviderDataIsReducedToEmailLoginAndName) {
    const struct {
        Json provider_username;
        Json provider_data;
        Json stored;
    } cases[] = {
        {"ada",
         {{"login", "x"}, {"name", "N"}, {"email", nullptr}, {"avatar_url", "u"}, {"id", 1}},
         {{"email", nullptr}, {"login", "ada"}, {"name", "N"}}},
        {nullptr,
         {{"email", "a@b.c"}, {"name", "N"}},
         {{"email", "a@b.c"}, {"login", nullptr}, {"name", "N"}}},
        {"ada", nullptr, {{"email", nullptr}, {"login", "ada"}, {"name", nullptr}}},
        {"ada", {"a", "b"}, {{"email", nullptr}, {"login", "ada"}, {"name", nullptr}}},
        {"ada", 5, {{"email", nullptr}, {"login", "ada"}, {"name", nullptr}}},
        {"ada",
         {{"email", 7}, {"name", {{"first", "A"}}}},
         {{"email", 7}, {"login", "ada"}, {"name", {{"first", "A"}}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.provider_data.dump());
        // A fresh owner for each case, so the one-connection-per-provider rule never refuses a
        // later case.
        const Account owner = sign_up();
        Json request = github_request(c.provider_data);
        // A null provider_username in a case means the field is left out of the request, which
        // stores login as null.
        if (c.provider_username.is_null()) request.erase("provider_username");
        const Json connection =
            ok("create_mcp_connection",
               {{"token", owner.token}, {"userId", owner.id}, {"request", request}});
        // Both the answer and the stored jsonb column must hold the reduced object.
        EXPECT_EQ(unordered(connection.at("provider_data")), unordered(c.stored));
        EXPECT_EQ(unordered(stored("mcp_auth", owner.id).at(0).at("provider_data")),
                  unordered(c.stored));
    }
}

// A second create for the same user and provider fails, even with a different token, and leaves
// the stored row untouched. Another user may still connect the same provider.
TEST_F(McpConnectionsTest, SecondConnectionOfAProviderIsRefused) {
    create(github_request(nullptr));
    const Json before = stored("mcp_auth", user.id);
    Json again = github_request(nullptr);
    again["access_token"] = "ghp-s3cr3t-other";
    EXPECT_EQ(error("create_mcp_connection", args({{"request", again}})),
              "Connection for github already exists");
    EXPECT_EQ(stored("mcp_auth", user.id), before);

    const Account other = sign_up();
    ok("create_mcp_connection",
       {{"token", other.token}, {"userId", other.id}, {"request", github_request(nullptr)}});
}

TEST_F(McpConnectionsTest, UpdateReplacesOnlyTheGivenFields) {
    const Json created = create(github_request({{"name", "Ada"}}));
    const Json before = stored("mcp_auth", user.id).at(0);

    // An empty request and a request whose every field is null both count as no change: the answer
    // equals the create answer, and the row, updated_at included, stays identical.
    for (const Json& nothing : {Json::object(), Json({{"access_token", nullptr},
                                                      {"refresh_token", nullptr},
                                                      {"token_expires_at", nullptr},
                                                      {"provider_data", nullptr}})}) {
        EXPECT_EQ(ok("update_mcp_connection", args({{"provider", "github"}, {"request", nothing}})),
                  created);
        EXPECT_EQ(stored("mcp_auth", user.id).at(0), before);
    }

    // Changing only the access token re-seals that column and leaves every other column,
    // updated_at included, as it was.
    const Json token_only =
        ok("update_mcp_connection",
           args({{"provider", "github"}, {"request", {{"access_token", "ghp-s3cr3t-new"}}}}));
    expect_no_stored_tokens(token_only);
    Json row = stored("mcp_auth", user.id).at(0);
    EXPECT_EQ(opened(row, "access_token"), "ghp-s3cr3t-new");
    for (const char* key : {"refresh_token", "token_expires_at", "provider_data", "updated_at"})
        EXPECT_EQ(row.at(key), before.at(key)) << key;

    // The request here is a four-element array rather than an object. The answer shows its values
    // applied as access token, refresh token, expiry and provider data, in that order.
    // provider_data is kept whole rather than reduced, and updated_at still holds the creation
    // value.
    const Json all = ok("update_mcp_connection", args({{"provider", "github"},
                                                       {"request",
                                                        {"ghp-s3cr3t-newer",
                                                         "ghr-s3cr3t-newer",
                                                         "2031-02-03T04:05:06Z",
                                                         {{"anything", true}}}}}));
    EXPECT_EQ(all.at("token_expires_at"), "2031-02-03T04:05:06Z");
    EXPECT_EQ(all.at("provider_data"), Json({{"anything", true}}));
    EXPECT_EQ(all.at("updated_at"), created.at("updated_at"));
    row = stored("mcp_auth", user.id).at(0);
    EXPECT_EQ(opened(row, "access_token"), "ghp-s3cr3t-newer");
    EXPECT_EQ(opened(row, "refresh_token"), "ghr-s3cr3t-newer");
}

// A refresh token left out of the request is stored as null, and sealed values carry a v1: prefix
// that no answer ever shows.
TEST_F(McpConnectionsTest, StoredTokensAreSealedForTheirOwnRow) {
    Json request = github_request(nullptr);
    request.erase("refresh_token");
    const Json created = create(request);
    const Json first = stored("mcp_auth", user.id).at(0);
    EXPECT_THAT(first.at("access_token").get<std::string>(), ::testing::StartsWith("v1:"));
    EXPECT_EQ(first.at("refresh_token"), nullptr);

    const Json updated =
        ok("update_mcp_connection",
           args({{"provider", "github"}, {"request", {{"refresh_token", "ghr-s3cr3t-only"}}}}));
    const Json row = stored("mcp_auth", user.id).at(0);
    // Updating only the refresh token leaves the sealed access token byte for byte as it was.
    EXPECT_EQ(row.at("access_token"), first.at("access_token"));
    EXPECT_EQ(opened(row, "refresh_token"), "ghr-s3cr3t-only");
    for (const Json& answer : {created, updated}) {
        expect_no_stored_tokens(answer);
        EXPECT_THAT(answer.dump(), ::testing::Not(::testing::HasSubstr("v1:")));
    }

    // The same token of another user is sealed apart, and neither row's value opens in the
    // other's place.
    const Account other = sign_up();
    ok("create_mcp_connection",
       {{"token", other.token}, {"userId", other.id}, {"request", github_request(nullptr)}});
    const Json others = stored("mcp_auth", other.id).at(0);
    // The same plaintext token seals to different stored text for each user.
    EXPECT_NE(others.at("access_token"), row.at("access_token"));
    // Copies the first user's sealed access token into the other user's row; opening it with the
    // other user's binding must then fail.
    exec("UPDATE mcp_auth SET access_token = $1 WHERE user_id = $2",
         {Param::text(row.at("access_token").get<std::string>()), Param::text(other.id)});
    const Json moved = stored("mcp_auth", other.id).at(0);
    EXPECT_FALSE(cipher().open(moved.at("access_token").get<std::string>(),
                               mcp_auth::token_binding(other.id, "github", "access_token")));
}

TEST_F(McpConnectionsTest, DeleteRemovesTheRow) {
    // Delete answers a message, removes the row, and a second delete is then not found.
    create(github_request(nullptr));
    EXPECT_EQ(ok("delete_mcp_connection", args({{"provider", "github"}})),
              "MCP connection for github deleted successfully");
    EXPECT_EQ(stored("mcp_auth", user.id), Json::array());
    EXPECT_EQ(error("delete_mcp_connection", args({{"provider", "github"}})),
              "MCP connection not found for provider: github");
}

TEST_F(McpConnectionsTest, ListIsNewestFirst) {
    // Created in an order that matches neither their names nor their rewritten created_at, so the
    // list order can come only from the timestamps set below.
    for (const char* provider : {"older", "newer", "oldest"}) {
        Json request = github_request(nullptr);
        request["provider"] = provider;
        create(request);
    }
    // Gives each row a distinct created_at: oldest 2020, older 2021, newer 2022. Newest first is
    // then newer, older, oldest.
    exec(
        "UPDATE mcp_auth SET created_at = CASE provider WHEN 'oldest' THEN "
        "'2020-01-01'::timestamptz WHEN 'older' THEN '2021-01-01'::timestamptz ELSE "
        "'2022-01-01'::timestamptz END WHERE user_id = $1",
        {Param::text(user.id)});
    std::vector<std::string> providers;
    for (const Json& connection : ok("get_mcp_connections", args()))
        providers.push_back(connection.at("provider"));
    EXPECT_THAT(providers, ::testing::ElementsAre("newer", "older", "oldest"));
}

// Another client may store provider data nested far deeper than the program could copy or
// write (the server parses it only with a larger stack). Every command that reads the row fails
// with its own text naming the column, nothing is written, and the next calls are answered.
TEST_F(McpConnectionsTest, StoredValueNestedTooDeepFailsNamingTheColumn) {
    create(github_request(nullptr));
    // set_config with true applies only within this statement's transaction, and left(..., 0)
    // keeps its result out of the text, so only its effect on the stack limit remains. The
    // 50000-deep array is then cast to jsonb.
    exec(
        "UPDATE mcp_auth SET provider_data = (left(set_config('max_stack_depth', '7680', true), 0) "
        "|| repeat('[', 50000) || repeat(']', 50000))::jsonb WHERE user_id = $1",
        {Param::text(user.id)});
    // The rows as the server writes them, since the program reads no such value.
    const auto table_text = [this] {
        // Renders every row to text on the server, which can print the deep value that the program
        // refuses to decode.
        return *query("SELECT string_agg(t::text, ',') AS rows FROM mcp_auth t").at(0).text("rows");
    };
    const std::string stored_before = table_text();
    // The program refuses provider_data nested deeper than 256 levels, and each command puts its
    // own prefix before this same cause.
    const std::string cause =
        R"(error decoding column "provider_data": invalid jsonb value: nested deeper than 256 )"
        "levels";
    EXPECT_EQ(error("get_mcp_connections", args()), "Failed to fetch MCP connections: " + cause);
    EXPECT_EQ(error("get_mcp_connection", args({{"provider", "github"}})),
              "Failed to fetch MCP connection: " + cause);
    // Create fails while it looks for an existing connection, so its error is a fetch failure.
    EXPECT_EQ(error("create_mcp_connection", args({{"request", github_request(nullptr)}})),
              "Failed to fetch MCP connection: " + cause);
    // No failed call wrote anything.
    EXPECT_EQ(table_text(), stored_before);

    // Delete still removes the row, and afterwards both connection and note commands answer
    // normally.
    EXPECT_EQ(ok("delete_mcp_connection", args({{"provider", "github"}})),
              "MCP connection for github deleted successfully");
    EXPECT_EQ(ok("get_mcp_connections", args()), Json::array());
    EXPECT_EQ(ok("get_notes", args()), Json::array());
}

// The provider itself is the tricky text, so get and delete find the row by it. Deleting at the
// end of each pass lets the next pass create again without the one-per-provider refusal.
TEST_F(McpConnectionsTest, TextsAreStoredAndAnsweredByteForByte) {
    for (const std::string& text : tricky_texts()) {
        // The trace shows the first 60 characters of the JSON-escaped form, so control bytes stay
        // readable.
        SCOPED_TRACE(Json(text).dump().substr(0, 60));
        Json request = github_request({{"name", text}});
        request["provider"] = text;
        request["provider_user_id"] = text;
        request["provider_username"] = text;
        request["access_token"] = text;
        const Json connection = create(request);
        for (const char* key : {"provider", "provider_user_id", "provider_username"})
            EXPECT_EQ(connection.at(key), text) << key;
        EXPECT_EQ(connection.at("provider_data").at("name"), text);
        EXPECT_EQ(opened(stored("mcp_auth", user.id).at(0), "access_token"), text);
        EXPECT_EQ(ok("get_mcp_connection", args({{"provider", text}})), connection);
        EXPECT_EQ(ok("delete_mcp_connection", args({{"provider", text}})),
                  "MCP connection for " + text + " deleted successfully");
    }
}

// Calls test_mcp_connection with only provider and accessToken against the shared server.
class GithubTokenTest : public DataCommandsTest {
  protected:
    CommandResult test_token(const std::string& provider, const std::string& token) {
        return app.call("test_mcp_connection", {{"provider", provider}, {"accessToken", token}});
    }
    // Snapshot of the shared server's request log taken when the fixture is built. The log spans
    // every test, so request counts are compared against this value.
    std::size_t requests_before = github->requests().size();
};

// Every 2xx status answers true and every other status answers false, as a result rather than an
// error. Each request is a GET of /user with a Bearer token and the wexo-ai User-Agent, and
// carries no header beyond the four allowed.
TEST_F(GithubTokenTest, StatusDecidesAndTheRequestCarriesBothHeaders) {
    const struct {
        int status;
        bool works;
    } cases[] = {{200, true}, {204, true}, {401, false}, {403, false}, {500, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        github->answer_with(c.status);
        const CommandResult answer = test_token("github", kAccessToken);
        ASSERT_TRUE(answer) << answer.error();
        EXPECT_EQ(*answer, c.works);

        const auto request = github->requests().back();
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.path, "/user");
        EXPECT_EQ(request.header("Authorization"), "Bearer " + kAccessToken);
        EXPECT_EQ(request.header("User-Agent"), "wexo-ai");
        // Any header name outside these four fails the case.
        for (const auto& [name, value] : request.headers)
            EXPECT_THAT(name, ::testing::AnyOf("Host", "Accept", "Authorization", "User-Agent"));
    }
    // Testing a token runs no database statement.
    EXPECT_TRUE(db->statements().empty());
}

TEST_F(GithubTokenTest, DroppedConnectionIsATransportFailure) {
    github->drop_connections();
    const CommandResult answer = test_token("github", kAccessToken);
    // Normal answering is restored before the assertions, so a failed ASSERT cannot leave the
    // shared server dropping connections for later tests.
    github->answer_with(200);
    ASSERT_FALSE(answer);
    EXPECT_THAT(answer.error(), ::testing::StartsWith("Failed to test GitHub connection: "));
    // The prefix must be followed by some cause text.
    EXPECT_GT(answer.error().size(), std::string("Failed to test GitHub connection: ").size());
}

// The status alone decides the result, even when the body never ends. A header of 2 * 1024 * 1024
// bytes (2 MiB) instead fails the call with its own text.
TEST_F(GithubTokenTest, AnEndlessBodyIsNotReadAndAHugeHeaderIsNamed) {
    for (const auto& [status, works] : {std::pair{200, true}, std::pair{401, false}}) {
        github->answer_endlessly(status);
        const CommandResult answer = test_token("github", kAccessToken);
        ASSERT_TRUE(answer) << answer.error();
        EXPECT_EQ(*answer, works) << status;
    }
    github->answer_with_header_of(2 * 1024 * 1024);
    const CommandResult answer = test_token("github", kAccessToken);
    github->answer_with(200);
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), "Failed to test GitHub connection: reply header too large");
}

TEST_F(GithubTokenTest, RedirectTakesTheTokenToNoOtherHostAndNoOtherScheme) {
    GithubStandIn other;
    other.answer_with(200);
    const std::string elsewhere = "http://localhost:" + other.base_url().substr(17) + "/user";
    github->redirect_to(elsewhere);
    const CommandResult followed = test_token("github", kAccessToken);
    ASSERT_TRUE(followed) << followed.error();
    EXPECT_EQ(*followed, true);
    // Exactly one request reached the other server, and it carried the User-Agent but no
    // Authorization header.
    ASSERT_EQ(other.requests().size(), 1u);
    EXPECT_EQ(other.requests()[0].header("Authorization"), "");
    EXPECT_EQ(other.requests()[0].header("User-Agent"), "wexo-ai");

    // Redirects to the ftp or file scheme fail the call instead of being followed.
    for (const char* location : {"ftp://127.0.0.1:1/user", "file:///etc/passwd"}) {
        github->redirect_to(location);
        const CommandResult refused = test_token("github", kAccessToken);
        ASSERT_FALSE(refused) << location;
        EXPECT_THAT(refused.error(), ::testing::StartsWith("Failed to test GitHub connection: "));
    }
    // Restores the shared server's normal answer for later tests.
    github->answer_with(200);
}

// A TLS server whose certificate no authority signed: `openssl s_server` answering every GET.
class UntrustedTlsServer {
  public:
    explicit UntrustedTlsServer(const TempFolder& folder) {
        const std::string cert = (folder / "cert.pem").string();
        const std::string key = (folder / "key.pem").string();
        if (std::system(("openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
                         "-addext subjectAltName=IP:127.0.0.1 -keyout '" +
                         key + "' -out '" + cert + "' 2>/dev/null")
                            .c_str()) != 0)
            return;
        port_ = free_port();
        const std::string accept = std::to_string(port_);
        const char* argv[] = {"openssl", "s_server",     "-quiet", "-www",
                              "-accept", accept.c_str(), "-cert",  cert.c_str(),
                              "-key",    key.c_str(),    nullptr};
        if (posix_spawnp(&pid_, "openssl", nullptr, nullptr, const_cast<char**>(argv), environ) !=
            0)
            pid_ = -1;
    }
    // Stops and reaps the spawned server; there is nothing to do when it never started.
    ~UntrustedTlsServer() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }

    // Waits until it accepts connections.
    bool listening() const {
        // Probes up to 100 times, 50 ms apart, so for about 5 seconds at most; it answers false at
        // once when no server was started.
        for (int i = 0; pid_ > 0 && i < 100; ++i) {
            const int probe = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address = loopback(port_);
            const bool connected =
                connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
            close(probe);
            if (connected) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    int port() const { return port_; }

  private:
    // The address and port are converted to network byte order, as sockaddr_in requires.
    static sockaddr_in loopback(int port) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        return address;
    }
    // Binding to port 0 lets the kernel pick an unused port, which getsockname reads back. The
    // socket is closed before openssl binds the same number.
    static int free_port() {
        const int listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = loopback(0);
        socklen_t length = sizeof address;
        bind(listener, reinterpret_cast<sockaddr*>(&address), length);
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        close(listener);
        return ntohs(address.sin_port);
    }

    int port_ = 0;
    pid_t pid_ = -1;
};

// The shared server redirects to an https server whose certificate no authority signed. The call
// must fail with text that mentions the certificate.
TEST_F(GithubTokenTest, ServerWithAnUntrustedCertificateIsRefused) {
    TempFolder folder("wexo-tls");
    UntrustedTlsServer server(folder);
    ASSERT_TRUE(server.listening());
    github->redirect_to("https://127.0.0.1:" + std::to_string(server.port()) + "/user");
    const CommandResult refused = test_token("github", kAccessToken);
    github->answer_with(200);
    ASSERT_FALSE(refused);
    EXPECT_THAT(refused.error(), ::testing::StartsWith("Failed to test GitHub connection: "));
    EXPECT_THAT(refused.error(), ::testing::HasSubstr("certificate"));
}

// Token tests whose server never answers are all in flight at once and hold no worker: the
// commands of the database and the recorder are answered meanwhile, and each test ends with the
// client's text once its time is up.
TEST_F(GithubTokenTest, ServerThatNeverAnswersHoldsNoWorkerOtherCommandsNeed) {
    constexpr std::size_t kTests = 16;
    const Account account = sign_up();
    github->hold_connections();
    std::vector<std::shared_ptr<RoutedCall>> tests;
    for (std::size_t i = 0; i < kTests; ++i) {
        tests.push_back(app.start("test_mcp_connection",
                                  Json{{"provider", "github"}, {"accessToken", kAccessToken}}));
    }
    // Waits until all 16 requests have reached the held server, so every token test is in flight
    // before the other commands start.
    while (github->requests().size() < requests_before + kTests) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    // The recorder command, a note read and forgot_password must all be answered while the 16
    // token tests still wait.
    const std::shared_ptr<RoutedCall> others[] = {
        app.start("is_recording", Json::object()),
        app.start("get_notes", Json{{"token", account.token}, {"userId", account.id}}),
        app.start("forgot_password", Json{{"request", {{"email", "a@b.c"}}}}),
    };
    for (const auto& other : others) {
        const auto answered = other->wait();
        ASSERT_TRUE(answered);
        EXPECT_TRUE(*answered) << answered->error();
    }
    // A zero-length wait that yields nothing shows that each token test is still unanswered.
    for (const auto& test : tests) EXPECT_FALSE(test->wait(std::chrono::milliseconds(0)));

    // This only restores the shared server for later tests; the held requests still end in the
    // client's timeout error.
    github->answer_with(200);
    for (const auto& test : tests) {
        const auto answer = test->wait();
        ASSERT_TRUE(answer);
        ASSERT_FALSE(*answer);
        EXPECT_THAT(answer->error(), ::testing::StartsWith("Failed to test GitHub connection: "));
        // Each call is answered exactly once.
        EXPECT_EQ(test->answer_count(), 1);
    }
    // No token test sent a second request.
    EXPECT_EQ(github->requests().size(), requests_before + kTests);
}

TEST_F(GithubTokenTest, OtherProvidersAreUnsupportedAndSendNothing) {
    // The name must be exactly github: GitHub, gitlab and the empty name each fail with an error
    // naming the provider, and no request is sent.
    for (const char* provider : {"GitHub", "gitlab", ""}) {
        const CommandResult answer = test_token(provider, kAccessToken);
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error(), std::string("Unsupported provider: ") + provider);
    }
    EXPECT_EQ(github->requests().size(), requests_before);
}

// A line break would add headers of the token's own; a NUL would cut the header short and
// test another token than the one given.
TEST_F(GithubTokenTest, TokenThatCannotTravelInAHeaderIsNeverSent) {
    github->answer_with(200);
    // Each token holds a carriage return, a line feed or a NUL. The last is built with an explicit
    // length of 15 (10 characters, the NUL, then 4) so the NUL and its tail stay in the string.
    for (const std::string& token :
         {std::string("ghp-s3cr3t\r\nX-Test: 1"), std::string("ghp-s3cr3t\nX-Test: 1"),
          std::string("a\rb"), std::string("ghp-s3cr3t\0tail", 15)}) {
        const CommandResult answer = test_token("github", token);
        ASSERT_TRUE(answer) << answer.error();
        // Such a token answers false as an ordinary result rather than an error.
        EXPECT_EQ(*answer, false);
    }
    EXPECT_EQ(github->requests().size(), requests_before);
}

}  // namespace
}  // namespace wexo::testing
