/*
 * Checks that the role the program connects with is refused running a server program, dropping a
 * table and creating tables, each with the server's exact error. It also checks that the seeded
 * user and the empty notes table are unchanged afterwards. Each case goes through the DbTest
 * fixture's db() pool, and SCOPED_TRACE labels any failure with its SQL.
 */
#include <gtest/gtest.h>

#include "support/db_fixture.h"

namespace wexo {
namespace {

using ProgramRoleTest = testing::DbTest;

// The program's role runs nothing on the server's machine and changes no schema; the tables
// stay as they were.
TEST_F(ProgramRoleTest, RefusesWhatOnlyTheAdministratorMay) {
    const struct {
        const char* sql;
        const char* refusal;
    } cases[] = {
        {"COPY (SELECT 1) TO PROGRAM 'id'",
         "must be superuser or have privileges of the pg_execute_server_program role to COPY to "
         "or from an external program"},
        {"DROP TABLE notes", "must be owner of table notes"},
        {"CREATE TABLE x ()", "permission denied for schema public"},
        {"CREATE TEMPORARY TABLE x ()",
         "permission denied to create temporary tables in database \"postgres\""},
    };
    insert_user("user_000001", "a@example.com", "a");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        const auto done = db().execute(c.sql, {});
        ASSERT_FALSE(done);
        EXPECT_EQ(done.error(), c.refusal);
    }
    EXPECT_EQ(count_rows("users"), 1);
    EXPECT_EQ(count_rows("notes"), 0);
    // to_regclass yields NULL when no relation named x exists, so neither CREATE left a table
    // behind.
    EXPECT_EQ(*query("SELECT to_regclass('x') IS NULL AS none").at(0).boolean("none"), true);
}

}  // namespace
}  // namespace wexo
