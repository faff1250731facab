/*
 * Sets up the shared database fixture. Each test program opens two pools only once, one from the
 * program's connection URL and one from the administrative URL, both read from the environment.
 * Every test's SetUp shares those pools and empties the four tables through the administrative
 * one. The helpers run their statements through the administrative pool and report failures as
 * non-fatal test failures, then return zero, an empty vector or -1 so the test can go on.
 */
#include "support/db_fixture.h"

#include <cstdlib>

namespace wexo::testing {

namespace {

std::string url_of(const char* variable) {
    const char* url = std::getenv(variable);
    if (!url)
        ADD_FAILURE() << variable << " is not set: run the tests under tests/support/services.sh";
    // An unset variable yields an empty URL once the failure is recorded.
    return url ? url : "";
}

std::shared_ptr<DatabasePool> open_pool(const std::string& url) {
    auto connected = DatabasePool::connect(url);
    if (!connected) ADD_FAILURE() << "cannot connect to the test database: " << connected.error();
    return connected ? *connected : nullptr;
}

}  // namespace

std::string database_url() {
    return url_of("DATABASE_URL");
}

std::string admin_database_url() {
    return url_of("WEXO_ADMIN_DATABASE_URL");
}

void DbTest::SetUp() {
    // Function-local statics connect on the first test only. A failed connect leaves nullptr for
    // every later test, and the assertions below stop each of those tests.
    static const std::shared_ptr<DatabasePool> program = open_pool(database_url());
    static const std::shared_ptr<DatabasePool> administrator = open_pool(admin_database_url());
    pool_ = program;
    admin_ = administrator;
    ASSERT_NE(pool_, nullptr);
    ASSERT_NE(admin_, nullptr);
    // RESTART IDENTITY resets the tables' sequences so ids start afresh. CASCADE also empties any
    // table that references these four.
    exec("TRUNCATE users, notes, tasks, mcp_auth RESTART IDENTITY CASCADE");
}

std::uint64_t DbTest::exec(std::string_view sql, const std::vector<Param>& params) {
    auto affected = admin_->execute(sql, params);
    EXPECT_TRUE(affected) << sql << ": " << affected.error();
    return affected ? *affected : 0;
}

std::vector<Row> DbTest::query(std::string_view sql, const std::vector<Param>& params) {
    auto rows = admin_->fetch_all(sql, params);
    EXPECT_TRUE(rows) << sql << ": " << rows.error();
    return rows ? std::move(*rows) : std::vector<Row>{};
}

std::int64_t DbTest::count_rows(std::string_view table) {
    auto rows = query("SELECT count(*)::int4 AS n FROM " + std::string(table));
    // Any result but exactly one row gives -1, as does an unreadable count, so a failed query
    // never reads as an empty table.
    if (rows.size() != 1) return -1;
    auto n = rows.front().int4("n");
    EXPECT_TRUE(n) << n.error();
    return n ? *n : -1;
}

void DbTest::insert_user(const std::string& id, const std::string& email,
                         const std::string& username) {
    exec(
        "INSERT INTO users (id, email, username, password, is_verified, is_active) "
        "VALUES ($1, $2, $3, 'hash', false, true)",
        {Param::text(id), Param::text(email), Param::text(username)});
}

}  // namespace wexo::testing
