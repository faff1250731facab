#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "database/database.h"

namespace wexo::testing {

// $DATABASE_URL, the program's role, as the test services export it; fails the test when it is
// unset.
std::string database_url();
// $WEXO_ADMIN_DATABASE_URL, the administrative role of the same database.
std::string admin_database_url();

// A test against the real database: one pool per test program connected as the program's role
// ($DATABASE_URL), which the commands under test use, and one as the administrative role, which
// the fixture's own statements use; the four tables are emptied (ids restarted) before each test.
class DbTest : public ::testing::Test {
  protected:
    void SetUp() override;

    DatabasePool& db() { return *pool_; }
    const std::shared_ptr<DatabasePool>& pool() { return pool_; }
    // For what the program may not do, such as changing the schema.
    DatabasePool& admin() { return *admin_; }

    // Runs a statement that must succeed; the number of rows it affected.
    std::uint64_t exec(std::string_view sql, const std::vector<Param>& params = {});
    // The rows of a query that must succeed.
    std::vector<Row> query(std::string_view sql, const std::vector<Param>& params = {});
    std::int64_t count_rows(std::string_view table);

    // A users row with the given id, e-mail and user name (password hash "hash").
    void insert_user(const std::string& id, const std::string& email, const std::string& username);

  private:
    std::shared_ptr<DatabasePool> pool_;
    std::shared_ptr<DatabasePool> admin_;
};

}  // namespace wexo::testing
