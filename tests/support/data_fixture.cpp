/*
 * Support for data-command tests. StatementLog wraps the database pool, records the SQL of each
 * statement, and from a chosen statement count on either fails statements with a set text or runs
 * them but answers blank rows. DataCommandsTest wraps the fixture's pool in that log and hands it
 * to the app, so every command goes through it, and it adds helpers to call commands, sign
 * accounts up and read a user's stored rows as JSON. SignedInTest signs one user up before each
 * test, and its args fills that user's credentials into each call.
 */
#include "support/data_fixture.h"

#include <atomic>
#include <random>

namespace wexo::testing {
namespace {

// Unique across the processes of one run, which share the database.
std::string fresh_name() {
    // The random number is drawn once per process and the counter counts up within it, giving
    // names such as "u<run>n0", "u<run>n1".
    static const std::string run = std::to_string(std::random_device{}());
    static std::atomic<int> count{0};
    return "u" + run + "n" + std::to_string(count++);
}

}  // namespace

StatementLog::Break StatementLog::log(std::string_view sql) {
    std::lock_guard lock(mutex_);
    statements_.emplace_back(sql);
    // Breaks once more than break_from_ statements are logged: after fail_from(2), the first two
    // run and the third and later break.
    return statements_.size() > break_from_ ? break_ : Break::None;
}

Result<std::vector<Row>> StatementLog::fetch_all(std::string_view sql,
                                                 const std::vector<Param>& params) {
    const Break broken = log(sql);
    // Fail returns before the inner pool is reached, so the statement never runs.
    if (broken == Break::Fail) return failure(failure_text_);
    auto rows = inner_->fetch_all(sql, params);
    // EmptyRows runs the statement but swaps each row for a blank one, keeping the count, so that
    // every column read fails.
    if (rows && broken == Break::EmptyRows) return std::vector<Row>(rows->size(), Row({}));
    return rows;
}

Result<std::optional<Row>> StatementLog::fetch_optional(std::string_view sql,
                                                        const std::vector<Param>& params) {
    const Break broken = log(sql);
    if (broken == Break::Fail) return failure(failure_text_);
    auto row = inner_->fetch_optional(sql, params);
    if (row && *row && broken == Break::EmptyRows) return std::optional<Row>(Row({}));
    return row;
}

// Shared by both fetch_one overloads; fetch makes the inner call, with or without a deadline.
Result<Row> StatementLog::one_row(std::string_view sql, const std::function<Result<Row>()>& fetch) {
    const Break broken = log(sql);
    if (broken == Break::Fail) return failure(failure_text_);
    auto row = fetch();
    if (row && broken == Break::EmptyRows) return Row({});
    return row;
}

Result<Row> StatementLog::fetch_one(std::string_view sql, const std::vector<Param>& params) {
    return one_row(sql, [&] { return inner_->fetch_one(sql, params); });
}

Result<Row> StatementLog::fetch_one(std::string_view sql, const std::vector<Param>& params,
                                    std::chrono::steady_clock::time_point deadline) {
    return one_row(sql, [&] { return inner_->fetch_one(sql, params, deadline); });
}

Result<std::uint64_t> StatementLog::execute(std::string_view sql,
                                            const std::vector<Param>& params) {
    // Only Fail changes execute; the counts of affected rows pass through.
    if (log(sql) == Break::Fail) return failure(failure_text_);
    return inner_->execute(sql, params);
}

Status<> StatementLog::execute_each(std::string_view sql,
                                    const std::vector<std::vector<Param>>& param_lists) {
    // The statements before a broken one run, together, as the pool runs them.
    auto end = param_lists.begin();
    while (end != param_lists.end() && log(sql) != Break::Fail) ++end;
    // A failure of the inner pool is returned first, ahead of the injected one.
    if (auto run = inner_->execute_each(sql, {param_lists.begin(), end}); !run) return run;
    if (end != param_lists.end()) return failure(failure_text_);
    return Ok{};
}

std::vector<std::string> StatementLog::statements() const {
    std::lock_guard lock(mutex_);
    return statements_;
}

void StatementLog::clear() {
    std::lock_guard lock(mutex_);
    statements_.clear();
    // The index and failure text stay set, but with break_ reset to None no statement breaks until
    // fail_from or empty_rows_from is called again.
    break_ = Break::None;
}

void StatementLog::fail_from(std::size_t index, std::string text) {
    std::lock_guard lock(mutex_);
    break_ = Break::Fail;
    break_from_ = index;
    failure_text_ = std::move(text);
}

void StatementLog::empty_rows_from(std::size_t index) {
    std::lock_guard lock(mutex_);
    break_ = Break::EmptyRows;
    break_from_ = index;
}

void DataCommandsTest::SetUp() {
    DbTest::SetUp();
    // The log wraps the fixture's pool, and the app is given it as a DatabasePool, so commands
    // cannot bypass it.
    db = std::make_shared<StatementLog>(pool());
    app.manage(std::static_pointer_cast<DatabasePool>(db));
}

Account DataCommandsTest::sign_up() {
    const std::string name = fresh_name();
    const std::string email = name + "@example.com";
    const Json answer =
        ok("register", {{"request",
                         {{"username", name},
                          {"email", email},
                          {"password", "pw-" + std::string(kSecretMarker) + "-" + name}}}});
    // Returns the id and token that register answers, along with the email it was sent.
    return {answer.at("user").at("id"), email, answer.at("token")};
}

Json DataCommandsTest::ok(std::string_view command, Json args) {
    CommandResult answer = app.call(command, std::move(args));
    if (!answer) {
        ADD_FAILURE() << command << " failed: " << answer.error();
        // A null Json lets the test go on after recording the failure.
        return nullptr;
    }
    return std::move(*answer);
}

std::string DataCommandsTest::error(std::string_view command, Json args) {
    CommandResult answer = app.call(command, std::move(args));
    if (answer) {
        ADD_FAILURE() << command << " answered " << answer->dump() << " instead of failing";
        return {};
    }
    return std::move(answer.error());
}

Json DataCommandsTest::stored(std::string_view table, const std::string& user_id) {
    const auto rows =
        query("SELECT coalesce(jsonb_agg(to_jsonb(t) ORDER BY id), '[]') AS rows FROM " +
                  std::string(table) + " t WHERE user_id = $1",
              {Param::text(user_id)});
    if (rows.size() != 1) return nullptr;
    auto stored_rows = rows.front().jsonb("rows");
    EXPECT_TRUE(stored_rows) << stored_rows.error();
    return stored_rows ? std::move(*stored_rows) : nullptr;
}

void SignedInTest::SetUp() {
    DataCommandsTest::SetUp();
    user = sign_up();
}

Json SignedInTest::args(Json own) {
    Json all = {{"token", user.token}, {"userId", user.id}};
    // update overwrites existing keys, so an own token or userId takes precedence over the
    // signed-in user's.
    all.update(own);
    return all;
}

std::vector<std::string> keys_of(const Json& object) {
    std::vector<std::string> keys;
    // Keys come in the order that items() walks the object.
    for (const auto& [key, value] : object.items()) keys.push_back(key);
    return keys;
}

}  // namespace wexo::testing
