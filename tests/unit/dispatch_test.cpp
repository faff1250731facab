/*
 * Exercises command dispatch through TestApp. call returns a command's answer directly, while
 * start routes the command and returns a RoutedCall whose wait yields the answer. spawned counts
 * detached tasks, join_tasks waits for them, and events lists what commands emitted. Fake
 * DatabasePools replace the database: CountingPool refuses and counts every statement, so a count
 * of zero proves no body reached it. ThrowingPool throws from every statement, and HeldPool blocks
 * statements until released. The tests cover name matching, the order and wording of argument
 * errors, missing managed state, single answers under concurrency, isolation of the database lane,
 * and bodies that throw.
 */
#include "lib/dispatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "database/database.h"
#include "support/test_app.h"

namespace wexo {
namespace {

using testing::TestApp;

// Counts statements so a test can tell whether a command body reached the database.
class CountingPool : public DatabasePool {
  public:
    // Atomic because command bodies may run on task threads while the test reads the count.
    std::atomic<int> statements{0};

    Result<std::vector<Row>> fetch_all(std::string_view, const std::vector<Param>&) override {
        return refuse();
    }
    Result<std::optional<Row>> fetch_optional(std::string_view,
                                              const std::vector<Param>&) override {
        return refuse();
    }
    Result<Row> fetch_one(std::string_view, const std::vector<Param>&) override { return refuse(); }
    Result<Row> fetch_one(std::string_view, const std::vector<Param>&,
                          std::chrono::steady_clock::time_point) override {
        return refuse();
    }
    Result<std::uint64_t> execute(std::string_view, const std::vector<Param>&) override {
        return refuse();
    }

  private:
    // Every override funnels through here, so each attempted statement is counted exactly once and
    // then fails.
    Unexpected<std::string> refuse() {
        ++statements;
        return failure("no database in unit tests");
    }
};

// Every statement throws, as a body with a programming error would.
class ThrowingPool : public DatabasePool {
  public:
    // raise_ is supplied per case. The values returned after it only matter when it does not
    // throw.
    explicit ThrowingPool(std::function<void()> raise) : raise_(std::move(raise)) {}

    Result<std::vector<Row>> fetch_all(std::string_view, const std::vector<Param>&) override {
        raise_();
        return std::vector<Row>();
    }
    Result<std::optional<Row>> fetch_optional(std::string_view,
                                              const std::vector<Param>&) override {
        raise_();
        return std::optional<Row>();
    }
    Result<Row> fetch_one(std::string_view, const std::vector<Param>&) override {
        raise_();
        return failure("unreachable");
    }
    // The deadline overload forwards to the plain fetch_one, so it throws in the same way.
    Result<Row> fetch_one(std::string_view sql, const std::vector<Param>& params,
                          std::chrono::steady_clock::time_point) override {
        return fetch_one(sql, params);
    }
    Result<std::uint64_t> execute(std::string_view, const std::vector<Param>&) override {
        raise_();
        return std::uint64_t{0};
    }

  private:
    std::function<void()> raise_;
};

class DispatchTest : public ::testing::Test {
  protected:
    // Every test's app gets the counting pool as its database.
    void SetUp() override { app.manage(pool); }

    std::shared_ptr<CountingPool> pool = std::make_shared<CountingPool>();
    TestApp app;
};

TEST_F(DispatchTest, GreetAnswersOnTheCallingThread) {
    auto answer = app.call("greet", {{"name", "Ann"}});
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(*answer, Json("Hello, Ann! You've been greeted from C++!"));
    // Greet spawns no task, so the answer comes straight back from call.
    EXPECT_EQ(app.spawned(), 0);
}

TEST_F(DispatchTest, GreetWithoutNameFails) {
    auto answer = app.call("greet", Json::object());
    ASSERT_FALSE(answer);
    // Argument errors name the key and the command, then give the decoder's own detail after the
    // colon.
    EXPECT_EQ(answer.error(),
              "invalid args `name` for command `greet`: command greet missing required key name");
}

TEST_F(DispatchTest, NamesAreMatchedWholeAndByCase) {
    // Matching is exact: a different case, a trailing space or an empty name is not found.
    for (std::string name : {"Greet", "greet ", "get_notes ", "GET_NOTES", ""}) {
        auto answer = app.call(name, {{"name", "Ann"}});
        ASSERT_FALSE(answer) << name;
        EXPECT_EQ(answer.error(), "Command " + name + " not found");
    }
    // The prefix of the shell's operations keeps a name from the commands.
    auto prefixed = app.call("plugin:greet", {{"name", "Ann"}});
    ASSERT_FALSE(prefixed);
    // The "plugin:" prefix fails the ACL check instead of the lookup, so it reports "not allowed"
    // and not "not found".
    EXPECT_EQ(prefixed.error(), "Command plugin:greet not allowed by ACL");
    EXPECT_EQ(app.spawned(), 0);
}

TEST_F(DispatchTest, TaskCommandsRunDetachedAndAnswerOnce) {
    auto responder = app.start("get_notes", Json{{"token", "t"}, {"userId", "u"}});
    // Unlike greet, get_notes is detached as a task the moment it starts.
    EXPECT_EQ(app.spawned(), 1);
    ASSERT_TRUE(responder->wait());
    app.join_tasks();
    // The counting pool makes the body fail, yet the responder is answered exactly once, even
    // after the task has been joined.
    EXPECT_EQ(responder->answer_count(), 1);
}

struct UnmanagedCase {
    std::string command;
    Json args;
    // field is the name of the missing state the error must report.
    std::string field;
};

// Each value the set-up keeps: a call that needs it and finds none fails with the state text,
// unwrapped, and runs nothing. The session check reads the signer once the arguments are read.
TEST_F(DispatchTest, StateFailureIsNotWrapped) {
    // bare manages nothing, and pool_only manages only the database, so each case lacks exactly
    // the state it names.
    TestApp bare(TestApp::Managed::Nothing);
    TestApp pool_only(TestApp::Managed::Nothing);
    pool_only.manage(pool);
    const Json session = {{"token", "t"}, {"userId", "u"}};
    // login, get_current_user and the MCP commands get no arguments yet fail on state, so their
    // state is checked before their keys.
    const std::vector<std::pair<TestApp*, UnmanagedCase>> cases = {
        {&bare, {"get_notes", session, "db"}},
        {&pool_only, {"get_notes", session, "signer"}},
        {&pool_only, {"login", Json::object(), "signer"}},
        {&pool_only, {"get_current_user", Json::object(), "signer"}},
        {&pool_only, {"create_mcp_connection", Json::object(), "cipher"}},
        {&pool_only, {"update_mcp_connection", Json::object(), "cipher"}},
        {&pool_only, {"test_mcp_connection", Json::object(), "github"}},
    };
    for (const auto& [caller, c] : cases) {
        auto answer = caller->call(c.command, c.args);
        ASSERT_FALSE(answer) << c.command;
        EXPECT_EQ(answer.error(), "state not managed for field `" + c.field + "` on command `" +
                                      c.command +
                                      "`. You must call `.manage()` before using this command");
    }
    // No case reached pool_only's database.
    EXPECT_EQ(pool->statements, 0);
}

TEST_F(DispatchTest, RecorderCommandsAcceptAnyArguments) {
    const std::vector<shell::InvokePayload> payloads = {Json(nullptr), Json::array({1, 2}),
                                                        Json("x"), shell::RawBytes{0x01, 0x02},
                                                        shell::RawBytes{}};
    for (const char* command : {"is_recording", "stop_desktop_recording", "pause_desktop_recording",
                                "resume_desktop_recording"}) {
        for (const auto& payload : payloads) {
            auto answer = app.call(command, payload);
            if (!answer) {
                // rfind with position 0 is a prefix test. Any failure is accepted except an
                // argument error, since these commands read no keys.
                EXPECT_EQ(answer.error().rfind("invalid args", 0), std::string::npos);
            }
        }
    }
}

struct CommandKeys {
    std::string command;
    std::vector<std::string> keys;
};

// Gives each command its keys one by one: the first key not given is the one refused.
TEST_F(DispatchTest, EveryCommandReadsItsKeysInOrder) {
    const std::vector<CommandKeys> table = {
        {"greet", {"name"}},
        {"login", {"request"}},
        {"register", {"request"}},
        {"get_note", {"token", "noteId", "userId"}},
        {"get_notes", {"token", "userId"}},
        {"get_tasks", {"token", "userId"}},
        {"create_note", {"token", "userId", "request"}},
        {"update_note", {"token", "userId", "request"}},
        {"delete_note", {"token", "noteId", "userId"}},
        {"create_task", {"token", "userId", "request"}},
        {"update_task", {"token", "userId", "request"}},
        {"delete_task", {"token", "taskId", "userId"}},
        {"reset_password", {"request"}},
        {"forgot_password", {"request"}},
        {"toggle_favorite", {"token", "noteId", "userId"}},
        {"read_audio_file", {"path"}},
        {"get_current_user", {"token"}},
        {"clear_column_tasks", {"token", "userId", "status"}},
        {"get_mcp_connection", {"token", "userId", "provider"}},
        {"get_mcp_connections", {"token", "userId"}},
        {"test_mcp_connection", {"provider", "accessToken"}},
        {"notify_note_created", {"noteTitle"}},
        {"update_task_positions", {"token", "userId", "updates"}},
        {"create_mcp_connection", {"token", "userId", "request"}},
        {"update_mcp_connection", {"token", "userId", "provider", "request"}},
        {"delete_mcp_connection", {"token", "userId", "provider"}},
        {"toggle_task_completion", {"token", "taskId", "userId"}},
        {"start_desktop_recording", {"outputPath"}},
        {"notify_recording_started", {"noteTitle"}},
    };
    // Each pass calls with the keys given so far, expects a refusal naming the next key, then adds
    // that key. The full set is never sent, so no body runs.
    for (const auto& entry : table) {
        Json given = Json::object();
        for (const auto& key : entry.keys) {
            auto answer = app.call(entry.command, given);
            ASSERT_FALSE(answer) << entry.command;
            EXPECT_EQ(answer.error(), "invalid args `" + key + "` for command `" + entry.command +
                                          "`: command " + entry.command + " missing required key " +
                                          key);
            // noteId and taskId are decoded as i32, so they get a number. The other keys take any
            // string.
            given[key] = key == "noteId" || key == "taskId" ? Json(1) : Json("x");
        }
    }
    // No body ran, so no event was emitted.
    EXPECT_TRUE(app.events().empty());
}

struct RefusedCall {
    std::string command;
    shell::InvokePayload args;
    std::string error;
};

// update overwrites keys already present, so extra can also replace token or userId.
Json notes_args(Json extra) {
    Json args = {{"token", "t"}, {"userId", "u"}};
    args.update(extra);
    return args;
}

// Each call fails at its first bad argument, before its body reaches the database.
TEST_F(DispatchTest, RefusesBadArgumentsBeforeTheBody) {
    // Case order covers integer bounds (2147483648 is one past the i32 maximum, -2147483649 one
    // below the minimum), floats and strings given for i32, null, an array payload read as a
    // missing key, bytes payloads, and struct requests in map form. It also covers array form,
    // where CreateNoteRequest takes 4 elements and CreateTaskRequest 7, and fewer or more fail.
    // Date fields must be RFC 3339 strings.
    const std::vector<RefusedCall> cases = {
        {"get_notes", Json{{"token", "t"}, {"userId", 5}},
         "invalid args `userId` for command `get_notes`: invalid type: integer `5`, expected a "
         "string"},
        {"get_note", Json{{"token", "t"}, {"userId", "u"}},
         "invalid args `noteId` for command `get_note`: command get_note missing required key "
         "noteId"},
        {"get_note", Json::object(),
         "invalid args `token` for command `get_note`: command get_note missing required key "
         "token"},
        {"get_note", notes_args({{"noteId", 2147483648LL}}),
         "invalid args `noteId` for command `get_note`: invalid value: integer `2147483648`, "
         "expected i32"},
        {"get_note", notes_args({{"noteId", -2147483649LL}}),
         "invalid args `noteId` for command `get_note`: invalid value: integer `-2147483649`, "
         "expected i32"},
        {"get_note", notes_args({{"noteId", 1.5}}),
         "invalid args `noteId` for command `get_note`: invalid type: floating point `1.5`, "
         "expected i32"},
        {"delete_task", notes_args({{"taskId", "7"}}),
         "invalid args `taskId` for command `delete_task`: invalid type: string \"7\", expected "
         "i32"},
        {"get_notes", Json{{"token", nullptr}, {"userId", "u"}},
         "invalid args `token` for command `get_notes`: invalid type: null, expected a string"},
        {"get_notes", Json::array({"t", "u"}),
         "invalid args `token` for command `get_notes`: command get_notes missing required key "
         "token"},
        {"get_notes", shell::RawBytes{'{', '}'},
         "invalid args `token` for command `get_notes`: command get_notes expected a value for "
         "key token but the IPC call used a bytes payload"},
        {"greet", shell::RawBytes{},
         "invalid args `name` for command `greet`: command greet expected a value for key name "
         "but the IPC call used a bytes payload"},
        {"notify_note_created", Json{{"noteTitle", Json::array()}},
         "invalid args `noteTitle` for command `notify_note_created`: invalid type: a sequence, "
         "expected a string"},
        {"create_note", notes_args({{"request", 5}}),
         "invalid args `request` for command `create_note`: invalid type: integer `5`, expected "
         "struct CreateNoteRequest"},
        {"create_note", notes_args({{"request", {{"content", "c"}}}}),
         "invalid args `request` for command `create_note`: missing field `title`"},
        {"create_note", notes_args({{"request", Json::array({"t"})}}),
         "invalid args `request` for command `create_note`: invalid length 1, expected struct "
         "CreateNoteRequest with 4 elements"},
        {"create_note", notes_args({{"request", Json::array({"t", nullptr, nullptr, nullptr, 1})}}),
         "invalid args `request` for command `create_note`: invalid length 5, expected fewer "
         "elements in array"},
        {"create_note", notes_args({{"request", {{"title", "t"}, {"tags", {"a", 1}}}}}),
         "invalid args `request` for command `create_note`: invalid type: integer `1`, expected "
         "a string"},
        {"update_note", notes_args({{"request", {{"id", 1}, {"is_favorite", "yes"}}}}),
         "invalid args `request` for command `update_note`: invalid type: string \"yes\", "
         "expected a boolean"},
        {"create_task",
         notes_args({{"request", Json::array({"t", nullptr, "today", nullptr, nullptr, nullptr})}}),
         "invalid args `request` for command `create_task`: invalid length 6, expected struct "
         "CreateTaskRequest with 7 elements"},
        {"create_task", notes_args({{"request", {{"title", "t"}}}}),
         "invalid args `request` for command `create_task`: missing field `status`"},
        {"create_task",
         notes_args({{"request", {{"title", "t"}, {"status", "s"}, {"duration_minutes", 20.5}}}}),
         "invalid args `request` for command `create_task`: invalid type: floating point `20.5`, "
         "expected i32"},
        {"create_task",
         notes_args({{"request", {{"title", "t"}, {"status", "s"}, {"due_date", "tomorrow"}}}}),
         "invalid args `request` for command `create_task`: invalid value: string \"tomorrow\", "
         "expected an RFC 3339 date and time with offset"},
        {"update_task", notes_args({{"request", {{"id", 1}, {"due_date", 1700000000}}}}),
         "invalid args `request` for command `update_task`: invalid type: integer `1700000000`, "
         "expected an RFC 3339 date and time with offset"},
        {"forgot_password", Json{{"request", Json::array()}},
         "invalid args `request` for command `forgot_password`: invalid length 0, expected "
         "struct ForgotPasswordRequest with 1 element"},
        {"register", Json{{"request", {{"username", true}}}},
         "invalid args `request` for command `register`: invalid type: boolean `true`, expected "
         "a string"},
        {"login", Json{{"request", nullptr}},
         "invalid args `request` for command `login`: invalid type: null, expected struct "
         "LoginRequest"},
        {"update_task_positions", notes_args({{"updates", Json::object()}}),
         "invalid args `updates` for command `update_task_positions`: invalid type: a map, "
         "expected a sequence"},
        {"update_task_positions",
         notes_args({{"updates", {{{"id", 1}, {"position", 0}, {"status", "s"}}, {{"id", 2}}}}}),
         "invalid args `updates` for command `update_task_positions`: missing field `position`"},
        {"create_mcp_connection",
         notes_args({{"request",
                      {{"provider", "github"}, {"provider_user_id", "1"}, {"access_token", "a"}}}}),
         "invalid args `request` for command `create_mcp_connection`: missing field "
         "`provider_data`"},
        {"update_mcp_connection", notes_args({{"request", Json::object()}}),
         "invalid args `provider` for command `update_mcp_connection`: command "
         "update_mcp_connection missing required key provider"},
        {"test_mcp_connection", Json{{"provider", "github"}},
         "invalid args `accessToken` for command `test_mcp_connection`: command "
         "test_mcp_connection missing required key accessToken"},
    };
    // ASSERT stops at the first case that wrongly succeeds, since its answer has no error to
    // compare.
    for (const auto& refused : cases) {
        auto answer = app.call(refused.command, refused.args);
        ASSERT_FALSE(answer) << refused.error;
        EXPECT_EQ(answer.error(), refused.error);
    }
    // The join comes first, so a body still running on a task could not raise the statement count
    // after the check.
    app.join_tasks();
    EXPECT_EQ(pool->statements, 0);
    EXPECT_TRUE(app.events().empty());
}

TEST_F(DispatchTest, ConcurrentCallsAreEachAnsweredOnce) {
    std::vector<std::shared_ptr<testing::RoutedCall>> calls;
    ::testing::internal::CaptureStdout();
    for (int index = 0; index < 20; ++index) {
        calls.push_back(
            app.start("notify_note_created", Json{{"noteTitle", std::to_string(index)}}));
    }
    app.join_tasks();
    ::testing::internal::GetCapturedStdout();
    for (const auto& call : calls) {
        ASSERT_TRUE(call->wait());
        EXPECT_EQ(call->answer_count(), 1);
    }
    std::vector<std::string> titles;
    for (const auto& event : app.events()) titles.push_back(event.payload["noteTitle"]);
    // Tasks finish in no fixed order, so both lists are sorted the same way before comparing. The
    // order is textual, with "10" before "2".
    std::sort(titles.begin(), titles.end());
    std::vector<std::string> expected;
    for (int index = 0; index < 20; ++index) expected.push_back(std::to_string(index));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(titles, expected);
}

// Every statement waits until the test lets the database go; counts how many wait at once.
class HeldPool : public CountingPool {
  public:
    // Only fetch_all and fetch_optional hold. Other statements go straight to CountingPool.
    Result<std::vector<Row>> fetch_all(std::string_view sql,
                                       const std::vector<Param>& params) override {
        hold();
        return CountingPool::fetch_all(sql, params);
    }
    Result<std::optional<Row>> fetch_optional(std::string_view sql,
                                              const std::vector<Param>& params) override {
        hold();
        return CountingPool::fetch_optional(sql, params);
    }

    void let_go() {
        std::lock_guard lock(mutex_);
        held_ = false;
        released_.notify_all();
    }
    int most_waiting() const {
        std::lock_guard lock(mutex_);
        return most_;
    }

  private:
    // The peak is recorded before waiting. The predicate handles spurious wakeups and lets
    // statements arriving after let_go through at once.
    void hold() {
        std::unique_lock lock(mutex_);
        most_ = std::max(most_, ++waiting_);
        released_.wait(lock, [this] { return !held_; });
        --waiting_;
    }

    // Mutable so that most_waiting, a const method, can lock it.
    mutable std::mutex mutex_;
    std::condition_variable released_;
    bool held_ = true;
    int waiting_ = 0;
    int most_ = 0;
};

// With every database call waiting, a flood of them holds only the database lane's few threads;
// the recorder and the other commands are answered at once.
TEST(DispatchLanes, DatabaseCallsThatWaitHoldNoOtherCommand) {
    auto pool = std::make_shared<HeldPool>();
    TestApp app;
    app.manage(pool);
    std::vector<std::shared_ptr<testing::RoutedCall>> flood;
    // The thousand logins all block inside the pool and stay blocked until let_go.
    for (int index = 0; index < 1000; ++index) {
        flood.push_back(
            app.start("login", Json{{"request", {{"email", "ann"}, {"password", "p"}}}}));
    }
    const auto within = [&](const char* command, Json args) {
        const auto asked = std::chrono::steady_clock::now();
        // Each command must be answered within 1 s even though the wait allows 5 s, while the
        // logins still hold the pool.
        auto answer = app.start(command, std::move(args))->wait(std::chrono::seconds(5));
        EXPECT_TRUE(answer.has_value()) << command;
        EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(1)) << command;
        return answer;
    };
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(**within("is_recording", Json::object()), Json(false));
    EXPECT_EQ(**within("get_recording_path", Json::object()), Json(nullptr));
    EXPECT_TRUE(*within("notify_note_created", {{"noteTitle", "meanwhile"}}));
    ::testing::internal::GetCapturedStdout();
    // No more than eight statements ever wait at once, so the database lane runs at most eight
    // threads however many calls are queued.
    EXPECT_LE(pool->most_waiting(), 8);

    pool->let_go();
    for (const auto& call : flood) {
        auto answer = call->wait();
        ASSERT_TRUE(answer);
        // Once released, each login fails, because the counting pool refuses its statement, but it
        // is still answered.
        EXPECT_FALSE(*answer);
    }
    app.join_tasks();
    // 1000 logins and 1000 statements: each login made exactly one statement.
    EXPECT_EQ(pool->statements, 1000);
}

struct ThrowingBody {
    std::function<void()> raise;
    std::string error;
};

TEST(DispatchFailures, ABodyThatThrowsStillAnswersItsCall) {
    // The cases are a standard exception, a JSON library exception and a non-exception value. The
    // first two report their what() text, and the last reports "unknown exception".
    const std::vector<ThrowingBody> cases = {
        {[] { throw std::bad_alloc(); }, "Command login failed: std::bad_alloc"},
        {[] { (void)Json("text").get<int>(); },
         "Command login failed: [json.exception.type_error.302] type must be number, but is "
         "string"},
        {[] { throw 42; }, "Command login failed: unknown exception"},
    };
    for (const auto& body : cases) {
        // A fresh app per case, because the pool is fixed when the app is managed.
        TestApp app;
        app.manage(std::make_shared<ThrowingPool>(body.raise));
        auto responder =
            app.start("login", Json{{"request", {{"email", "ann"}, {"password", "p"}}}});
        auto answer = responder->wait();
        ASSERT_TRUE(answer) << body.error;
        // The call itself is answered, and that answer is the failure carrying the body's error
        // text.
        ASSERT_FALSE(*answer) << body.error;
        EXPECT_EQ(answer->error(), body.error);
        app.join_tasks();
        EXPECT_EQ(responder->answer_count(), 1);
    }
}

}  // namespace
}  // namespace wexo
