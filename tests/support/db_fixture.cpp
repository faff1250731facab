#include "support/db_fixture.h"

#include <cstdlib>

namespace wexo::testing {

namespace {

std::shared_ptr<DatabasePool> shared_pool() {
    static const std::shared_ptr<DatabasePool> pool = [] {
        auto connected = DatabasePool::connect(database_url());
        if (!connected)
            ADD_FAILURE() << "cannot connect to the test database: " << connected.error();
        return connected ? *connected : nullptr;
    }();
    return pool;
}

}  // namespace

std::string database_url() {
    const char* url = std::getenv("DATABASE_URL");
    if (!url)
        ADD_FAILURE() << "DATABASE_URL is not set: run the tests under tests/support/services.sh";
    return url ? url : "";
}

void DbTest::SetUp() {
    pool_ = shared_pool();
    ASSERT_NE(pool_, nullptr);
    exec("TRUNCATE users, notes, tasks, mcp_auth RESTART IDENTITY CASCADE");
}

std::uint64_t DbTest::exec(std::string_view sql, const std::vector<Param>& params) {
    auto affected = pool_->execute(sql, params);
    EXPECT_TRUE(affected) << sql << ": " << affected.error();
    return affected ? *affected : 0;
}

std::vector<Row> DbTest::query(std::string_view sql, const std::vector<Param>& params) {
    auto rows = pool_->fetch_all(sql, params);
    EXPECT_TRUE(rows) << sql << ": " << rows.error();
    return rows ? std::move(*rows) : std::vector<Row>{};
}

std::int64_t DbTest::count_rows(std::string_view table) {
    auto rows = query("SELECT count(*)::int4 AS n FROM " + std::string(table));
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
