#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "common/json.h"
#include "database/database.h"
#include "support/db_fixture.h"
#include "support/test_app.h"

namespace wexo::testing {

// The real pool, keeping the text of every statement that passes through, so that a test can
// tell that a refused call ran none. It can also break statements from a given one on: fail
// them as a lost connection would, or run them and hand back rows with no columns, which no
// record decodes.
class StatementLog : public DatabasePool {
  public:
    explicit StatementLog(std::shared_ptr<DatabasePool> inner) : inner_(std::move(inner)) {}

    Result<std::vector<Row>> fetch_all(std::string_view sql,
                                       const std::vector<Param>& params) override;
    Result<std::optional<Row>> fetch_optional(std::string_view sql,
                                              const std::vector<Param>& params) override;
    Result<Row> fetch_one(std::string_view sql, const std::vector<Param>& params) override;
    Result<Row> fetch_one(std::string_view sql, const std::vector<Param>& params,
                          std::chrono::steady_clock::time_point deadline) override;
    Result<std::uint64_t> execute(std::string_view sql, const std::vector<Param>& params) override;
    // Each parameter list counts as one statement of the log.
    Status<> execute_each(std::string_view sql,
                          const std::vector<std::vector<Param>>& param_lists) override;

    std::vector<std::string> statements() const;
    void clear();
    // Statement number `index` (counted from the last clear) and every later one fail with
    // the text instead of running.
    void fail_from(std::size_t index, std::string text);
    // Statement number `index` and every later one run, but their rows come back empty.
    void empty_rows_from(std::size_t index);

  private:
    enum class Break { None, Fail, EmptyRows };
    // Logs the statement and tells how it is to be broken.
    Break log(std::string_view sql);
    // One row of the inner pool's `fetch`, broken as the log says.
    Result<Row> one_row(std::string_view sql, const std::function<Result<Row>()>& fetch);

    std::shared_ptr<DatabasePool> inner_;
    mutable std::mutex mutex_;
    std::vector<std::string> statements_;
    Break break_ = Break::None;
    std::size_t break_from_ = 0;
    std::string failure_text_;
};

struct Account {
    std::string id;
    std::string email;
    std::string token;
};

// Data commands called through `dispatch_command`, JSON in and JSON out, against the real
// PostgreSQL of DATABASE_URL, the tables emptied before each test.
class DataCommandsTest : public DbTest {
  protected:
    void SetUp() override;

    Account sign_up();
    // The command's answer; a failed call fails the test.
    Json ok(std::string_view command, Json args);
    // The command's error text; a call that succeeds fails the test.
    std::string error(std::string_view command, Json args);

    // One stored table's rows of the user as JSON objects, ordered by id, read past the log.
    Json stored(std::string_view table, const std::string& user_id);

    TestApp app;
    std::shared_ptr<StatementLog> db;
};

// Data commands of one freshly signed-up user.
class SignedInTest : public DataCommandsTest {
  protected:
    void SetUp() override;
    // The user's token and id followed by the command's own arguments.
    Json args(Json own = Json::object());

    Account user;
};

// The keys of a JSON object in their written order.
std::vector<std::string> keys_of(const Json& object);

// The secrets of the tests carry this marker, so that a search of the suite's output finds them.
inline constexpr std::string_view kSecretMarker = "s3cr3t";

}  // namespace wexo::testing
