/*
 * Decodes rows of the notes, tasks, mcp_auth and users tables into records and checks the exact
 * JSON each response builder writes, including key order and null for absent optional values.
 * RecordsTest seeds one user before every test. Its only helper runs a query expected to return
 * one row and decodes that row with decode_rows and the given decoder. Timestamps are checked
 * across the column's whole finite range, both as written text and through a round trip as a
 * parameter. The user decoder is shown to find columns by name and to name the column it cannot
 * read.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "records/mcp_auth.h"
#include "records/note.h"
#include "records/responses.h"
#include "records/row_reader.h"
#include "records/task.h"
#include "records/user.h"
#include "support/db_fixture.h"

namespace wexo {
namespace {

using testing::DbTest;

class RecordsTest : public DbTest {
  protected:
    void SetUp() override {
        DbTest::SetUp();
        // Stops before inserting when the base fixture's setup failed, so the insert is not tried
        // on an unready database.
        if (HasFatalFailure()) return;
        insert_user("user_0a1b2c", "ann@example.com", "ann");
    }

    // Expects exactly one row; on a failed decode or no rows it records the failure and returns a
    // default-constructed Record, so the test carries on with empty fields.
    template <class Record>
    Record only(std::string_view sql, Result<Record> (*decode)(const Row&)) {
        const std::vector<Row> rows = query(sql);
        EXPECT_EQ(rows.size(), 1u) << sql;
        Result<std::vector<Record>> records = decode_rows(rows, decode);
        EXPECT_TRUE(records) << records.error();
        return records && !records->empty() ? records->front() : Record{};
    }
};

TEST_F(RecordsTest, NoteWithoutOptionalValuesKeepsEveryKeyAsNull) {
    exec(
        "INSERT INTO notes (user_id, title, created_at, updated_at) VALUES ('user_0a1b2c', "
        "'Plain', '2025-03-01 09:05:00+00', '2025-03-01 10:05:00.12+01')");
    const Note note = only("SELECT * FROM notes", &decode_note);
    EXPECT_EQ(note.user_id, "user_0a1b2c");
    // updated_at was stored at +01 and comes out in UTC as 09:05:00.120Z; whole seconds get no
    // fraction and hundredths are padded to milliseconds.
    EXPECT_EQ(note_response(note).dump(),
              R"({"id":1,"title":"Plain","content":null,"tags":null,"is_favorite":false,)"
              R"("is_archived":false,"color":null,"reminder_at":null,)"
              R"("created_at":"2025-03-01T09:05:00Z","updated_at":"2025-03-01T09:05:00.120Z"})");
}

TEST_F(RecordsTest, NoteWithValuesWritesThemInOrder) {
    exec(
        "INSERT INTO notes (user_id, title, content, tags, is_favorite, color, reminder_at, "
        "is_deleted, deleted_at, created_at, updated_at) VALUES ('user_0a1b2c', 'Full', "
        "'body \"quoted\"', ARRAY['b','a'], true, '#E5E7EB', '2025-03-01 09:05:00.123456+00', "
        "true, '2025-03-02 00:00:00+00', '2025-03-01 09:05:00+00', '2025-03-01 09:05:00+00')");
    const Note note = only("SELECT * FROM notes", &decode_note);
    // is_deleted and deleted_at are read into the record but, as the expected JSON shows, are not
    // written in the response.
    EXPECT_TRUE(note.is_deleted);
    EXPECT_TRUE(note.deleted_at.has_value());
    // Tags keep their stored order b, a; the quotes in content are escaped; and a microsecond
    // reminder keeps all six digits.
    EXPECT_EQ(note_response(note).dump(),
              R"({"id":1,"title":"Full","content":"body \"quoted\"","tags":["b","a"],)"
              R"("is_favorite":true,"is_archived":false,"color":"#E5E7EB",)"
              R"("reminder_at":"2025-03-01T09:05:00.123456Z",)"
              R"("created_at":"2025-03-01T09:05:00Z","updated_at":"2025-03-01T09:05:00Z"})");
}

// Every finite time the column holds, from 4714 BC to 294276 AD, is read and written back
// exactly; years outside 0..9999 carry a sign, 1 BC being year 0.
TEST_F(RecordsTest, TimesOfTheColumnsWholeRangeAreReadAndWrittenExactly) {
    const struct {
        const char* stored;
        const char* text;
    } cases[] = {
        {"2025-03-01 09:05:00+00", "2025-03-01T09:05:00Z"},
        {"1969-12-31 23:59:59.5+00", "1969-12-31T23:59:59.500Z"},
        {"9999-12-31 23:59:59.999999+00", "9999-12-31T23:59:59.999999Z"},
        {"10000-01-01 00:00:00+00", "+10000-01-01T00:00:00Z"},
        {"32767-12-31 23:59:59+00", "+32767-12-31T23:59:59Z"},
        {"32768-01-01 00:00:00+00", "+32768-01-01T00:00:00Z"},
        {"32768-02-29 12:00:00.000001+00", "+32768-02-29T12:00:00.000001Z"},
        {"65536-01-01 00:00:00+00", "+65536-01-01T00:00:00Z"},
        {"294247-01-10 04:00:54.775808+00", "+294247-01-10T04:00:54.775808Z"},
        {"294276-12-31 23:59:59.999999+00", "+294276-12-31T23:59:59.999999Z"},
        {"0001-01-01 00:00:00+00", "0001-01-01T00:00:00Z"},
        {"0001-12-31 23:59:59+00 BC", "0000-12-31T23:59:59Z"},
        {"0002-06-15 12:00:00+00 BC", "-0001-06-15T12:00:00Z"},
        {"4714-11-24 00:00:00+00 BC", "-4713-11-24T00:00:00Z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        exec("DELETE FROM notes");
        // Passing text cast to timestamptz lets the server parse the BC dates and the five- and
        // six-digit years itself.
        exec(
            "INSERT INTO notes (user_id, title, created_at, updated_at) VALUES ('user_0a1b2c', "
            "'Far', $1::text::timestamptz, now())",
            {Param::text(c.stored)});
        const Note note = only("SELECT * FROM notes", &decode_note);
        // Examples: 10000-01-01 gains a leading plus, 0001-12-31 BC becomes year 0000, and 0002 BC
        // becomes -0001.
        EXPECT_EQ(note_response(note).at("created_at"), c.text);

        // Writes the decoded value back as a timestamptz parameter; equality in SQL shows no
        // microsecond was lost in either direction.
        exec("UPDATE notes SET updated_at = $1", {Param::timestamptz(note.created_at)});
        const std::vector<Row> same = query("SELECT created_at = updated_at AS same FROM notes");
        const Result<bool> equal = same.at(0).boolean("same");
        ASSERT_TRUE(equal) << equal.error();
        EXPECT_TRUE(*equal);
    }

    // Infinite values have no finite time to decode to, so decoding must fail and name both the
    // column and the text it held.
    for (const char* infinite : {"infinity", "-infinity"}) {
        exec("DELETE FROM notes");
        exec(
            "INSERT INTO notes (user_id, title, created_at, updated_at) VALUES ('user_0a1b2c', "
            "'Endless', $1::text::timestamptz, now())",
            {Param::text(infinite)});
        const auto notes = decode_rows(query("SELECT * FROM notes"), &decode_note);
        ASSERT_FALSE(notes);
        EXPECT_EQ(notes.error(), std::string("error decoding column \"created_at\": invalid "
                                             "timestamptz value \"") +
                                     infinite + "\"");
    }
}

TEST_F(RecordsTest, TaskWritesDurationAsANumberOrNull) {
    exec(
        "INSERT INTO tasks (user_id, title, status, position, duration_minutes, tags, due_date, "
        "created_at, updated_at) VALUES ('user_0a1b2c', 'Timed', 'today', 2, 20, '{}', "
        "'2025-03-01 09:05:00.5+00', '2025-03-01 09:05:00+00', '2025-03-01 09:05:00+00'), "
        "('user_0a1b2c', 'Open', 'backlog', 0, NULL, NULL, NULL, '2025-03-01 09:05:00+00', "
        "'2025-03-01 09:05:00+00')");
    // ORDER BY id keeps the two tasks in insertion order so the indexes below match.
    const std::vector<Row> rows = query("SELECT * FROM tasks ORDER BY id");
    Result<std::vector<Task>> tasks = decode_rows(rows, &decode_task);
    ASSERT_TRUE(tasks) << tasks.error();
    ASSERT_EQ(tasks->size(), 2u);
    // A stored empty array is written as [], a 0.5 s due_date as .500Z, and duration_minutes as a
    // plain number.
    EXPECT_EQ(task_response((*tasks)[0]).dump(),
              R"({"id":1,"title":"Timed","description":null,"status":"today","priority":null,)"
              R"("duration_minutes":20,"tags":[],"due_date":"2025-03-01T09:05:00.500Z",)"
              R"("completed_at":null,"position":2,"created_at":"2025-03-01T09:05:00Z",)"
              R"("updated_at":"2025-03-01T09:05:00Z"})");
    // NULL tags and duration are written as null rather than left out.
    EXPECT_EQ(task_response((*tasks)[1]).dump(),
              R"({"id":2,"title":"Open","description":null,"status":"backlog","priority":null,)"
              R"("duration_minutes":null,"tags":null,"due_date":null,"completed_at":null,)"
              R"("position":0,"created_at":"2025-03-01T09:05:00Z",)"
              R"("updated_at":"2025-03-01T09:05:00Z"})");
}

TEST_F(RecordsTest, ConnectionFormLeavesOutTheStoredTokens) {
    exec(
        "INSERT INTO mcp_auth (user_id, provider, provider_user_id, provider_username, "
        "access_token, refresh_token, provider_data, created_at, updated_at) VALUES "
        "('user_0a1b2c', 'github', '42', 'octo', 'ghp_secret', 'refresh_secret', "
        "'{\"login\":\"octo\",\"public_repos\":3}', '2025-03-01 09:05:00+00', "
        "'2025-03-01 09:05:00+00')");
    const McpAuth connection = only("SELECT * FROM mcp_auth", &decode_mcp_auth);
    // The decoded record keeps both stored tokens, but the response leaves them out and writes
    // provider_data as nested JSON, not as a string.
    EXPECT_EQ(connection.access_token, "ghp_secret");
    EXPECT_EQ(connection.refresh_token, "refresh_secret");
    EXPECT_EQ(mcp_auth_response(connection).dump(),
              R"({"id":1,"user_id":"user_0a1b2c","provider":"github","provider_user_id":"42",)"
              R"("provider_username":"octo","token_expires_at":null,)"
              R"("provider_data":{"login":"octo","public_repos":3},)"
              R"("created_at":"2025-03-01T09:05:00Z","updated_at":"2025-03-01T09:05:00Z"})");
}

TEST_F(RecordsTest, UserReadsTheSameInAnyColumnOrderWithExtraColumns) {
    const User plain = only("SELECT * FROM users", &decode_user);
    // The columns come in reverse order with an extra column at each end; decode_user must find
    // each by name and ignore the rest.
    const User shuffled = only(
        "SELECT 42 AS extra, last_login_at, updated_at, created_at, is_active, is_verified, "
        "avatar_url, full_name, password, username, email, id, 'x' AS other FROM users",
        &decode_user);
    EXPECT_EQ(to_json(user_response(shuffled)), to_json(user_response(plain)));
    // password stays in the record even though user_response leaves it out.
    EXPECT_EQ(shuffled.password, "hash");
    EXPECT_EQ(shuffled.created_at, plain.created_at);
    EXPECT_EQ(to_json(user_response(plain)).dump(),
              R"({"id":"user_0a1b2c","email":"ann@example.com","username":"ann",)"
              R"("full_name":null,"avatar_url":null,"is_verified":false,"is_active":true})");
}

TEST_F(RecordsTest, AuthAndMessageFormsKeepTheirKeyOrder) {
    const User user = only("SELECT * FROM users", &decode_user);
    // auth_response writes token before the nested user object.
    EXPECT_EQ(auth_response("t.o.k", user_response(user)).dump(),
              R"({"token":"t.o.k","user":{"id":"user_0a1b2c","email":"ann@example.com",)"
              R"("username":"ann","full_name":null,"avatar_url":null,"is_verified":false,)"
              R"("is_active":true}})");
    EXPECT_EQ(message_response("Done").dump(), R"({"message":"Done"})");
}

// A user row the decoder must reject: a case name, the select list, and text the error is expected
// to contain.
struct DecodeFailure {
    const char* name;
    const char* select_list;  // in place of the users columns
    const char* failing_column;
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const DecodeFailure& c, std::ostream* out) {
    *out << c.name;
}

class UserDecodeFailureTest : public RecordsTest,
                              public ::testing::WithParamInterface<DecodeFailure> {};

TEST_P(UserDecodeFailureTest, NamesTheFirstFailingColumn) {
    const std::vector<Row> rows =
        query(std::string("SELECT ") + GetParam().select_list + " FROM users");
    ASSERT_EQ(rows.size(), 1u);
    Result<User> user = decode_user(rows[0]);
    ASSERT_FALSE(user);
    // Only checks that the error mentions the column, not its full wording.
    EXPECT_NE(user.error().find(GetParam().failing_column), std::string::npos) << user.error();
}

constexpr const char* kAllButEmail =
    "id, username, password, full_name, avatar_url, is_verified, is_active, created_at, "
    "updated_at, last_login_at";

// ColumnOfAnotherType returns an integer for id. FirstOfTwoFailures both lacks email and has a
// NULL is_active, and expecting email shows the error names email rather than is_active.
INSTANTIATE_TEST_SUITE_P(
    Cases, UserDecodeFailureTest,
    ::testing::Values(
        DecodeFailure{"MissingColumn", kAllButEmail, "email"},
        DecodeFailure{"NullInRequiredColumn",
                      "id, email, username, password, full_name, avatar_url, "
                      "NULL::boolean AS is_verified, is_active, created_at, updated_at, "
                      "last_login_at",
                      "is_verified"},
        DecodeFailure{"ColumnOfAnotherType",
                      "7 AS id, email, username, password, full_name, avatar_url, is_verified, "
                      "is_active, created_at, updated_at, last_login_at",
                      "id"},
        DecodeFailure{"TimeAsText",
                      "id, email, username, password, full_name, avatar_url, is_verified, "
                      "is_active, created_at::text AS created_at, updated_at, last_login_at",
                      "created_at"},
        DecodeFailure{"FirstOfTwoFailures",
                      "id, username, password, full_name, avatar_url, is_verified, "
                      "NULL::boolean AS is_active, created_at, updated_at, last_login_at",
                      "email"}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace wexo
