/*
 * Tests, against a live database, that statement parameters and row decoders carry every supported
 * type through unchanged. The covered types are texts with quoting and control bytes, integers at
 * their limits, booleans, jsonb, timestamptz, text arrays and NULLs that keep their type. Rows are
 * read by column name through accessors that return results, and the tests compare the error texts
 * of those results word for word. Other tests check the failure texts of execute, fetch_one and
 * fetch_optional, affected-row counts, and that execute_each runs many parameter lists in order
 * and fails as execute does. The last two check the version boundary of chains_commits and that
 * the test server lies on the pipeline side of it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "database/connection.h"
#include "support/db_fixture.h"

namespace wexo {
namespace {

using namespace std::chrono;
using testing::DbTest;

// Adds nothing to DbTest: it gives the suite its name, and db(), exec, query, insert_user and
// count_rows all come from the base fixture.
class StatementTest : public DbTest {};

// Texts that a naive quoting or a C-string hand-over would change.
std::vector<std::string> tricky_texts() {
    // Each piece is 23 bytes of UTF-8 (8 for the first word, 5 for the emoji, 10 for the three CJK
    // characters, spaces included), so 2000 copies make a 46000-byte value of multibyte
    // characters.
    std::string long_unicode;
    for (int i = 0; i < 2000; ++i) long_unicode += "Grüße 🎉 日本語 ";
    // The explicit length keeps all 7 control bytes, "NULL" and "null" must stay texts rather than
    // become SQL NULL, and the first and last entries are used as title and content in
    // StoredRowsKeepTextsAndTags.
    return {"'; DROP TABLE users; --",
            "say \"hi\" and \\back\\slash\\",
            std::string("\x01\x02\t\n\r\x1b\x7f", 7),
            "NULL",
            "null",
            "",
            "  spaced  ",
            "{braces},commas,\"{\"",
            "$1 ::text",
            long_unicode};
}

TEST_F(StatementTest, TextsRoundTripByteForByteAsTextAndArrayElements) {
    const auto texts = tricky_texts();
    for (const auto& text : texts) {
        // The server counts the bytes, so a change made on the way in and undone on the way out
        // would still fail the length check, e.g. 46000 for the long text.
        auto row = db().fetch_one("SELECT $1 AS v, octet_length($1) AS n", {Param::text(text)});
        ASSERT_TRUE(row) << row.error();
        EXPECT_EQ(*row->text("v"), text);
        EXPECT_EQ(*row->int4("n"), static_cast<std::int32_t>(text.size()));
    }
    // The server must see each element as sent (unnest hands them back as plain texts), and
    // the array must decode back to the same list.
    auto elements = db().fetch_all("SELECT unnest($1) AS e", {Param::text_array(texts)});
    ASSERT_TRUE(elements) << elements.error();
    ASSERT_EQ(elements->size(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(*(*elements)[i].text("e"), texts[i]);
    // Here the array itself is decoded from the result, where the query above only checked what
    // the server saw of each element.
    auto array = db().fetch_one("SELECT $1 AS a", {Param::text_array(texts)});
    ASSERT_TRUE(array) << array.error();
    EXPECT_EQ(*array->text_array("a"), texts);
}

// The texts go into real columns, and the row is read back by a second query, so the stored form
// is checked and not only what RETURNING echoes.
TEST_F(StatementTest, StoredRowsKeepTextsAndTags) {
    insert_user("user_abc123", "a@example.com", "alice");
    const auto texts = tricky_texts();
    auto note = db().fetch_one(
        "INSERT INTO notes (user_id, title, content, tags) VALUES ($1, $2, $3, $4) RETURNING *",
        {Param::text("user_abc123"), Param::text(texts[0]), Param::text(texts.back()),
         Param::text_array(texts)});
    ASSERT_TRUE(note) << note.error();
    auto stored =
        db().fetch_one("SELECT * FROM notes WHERE id = $1", {Param::int4(*note->int4("id"))});
    ASSERT_TRUE(stored) << stored.error();
    EXPECT_EQ(*stored->text("title"), texts[0]);
    // The optional accessors give a Result holding an optional: one dereference reaches the
    // optional, and nullopt means the column was NULL.
    EXPECT_EQ(*stored->optional_text("content"), texts.back());
    EXPECT_EQ(*stored->optional_text_array("tags"), texts);
    // color and reminder_at are not in the INSERT, so they hold NULL, which the optional accessors
    // answer with nullopt instead of an error.
    EXPECT_EQ(*stored->optional_text("color"), std::nullopt);
    EXPECT_EQ(*stored->optional_timestamptz("reminder_at"), std::nullopt);
}

TEST_F(StatementTest, TypedValuesRoundTrip) {
    for (std::int32_t value : {0, -1, 20, INT32_MIN, INT32_MAX}) {
        auto row = db().fetch_one("SELECT $1 AS v", {Param::int4(value)});
        ASSERT_TRUE(row) << row.error();
        EXPECT_EQ(*row->int4("v"), value);
    }
    // The value goes in as text and the server casts it, so only the int8 decoder is tested, at
    // both of its limits.
    for (std::int64_t value : {std::int64_t{0}, std::int64_t{INT64_MIN}, std::int64_t{INT64_MAX}}) {
        auto row =
            db().fetch_one("SELECT $1::text::int8 AS v", {Param::text(std::to_string(value))});
        ASSERT_TRUE(row) << row.error();
        EXPECT_EQ(*row->int8("v"), value);
    }
    for (bool value : {true, false}) {
        auto row = db().fetch_one("SELECT $1 AS v", {Param::boolean(value)});
        ASSERT_TRUE(row) << row.error();
        EXPECT_EQ(*row->boolean("v"), value);
    }
    // The escaped quote, the non-ASCII text and the null and true inside a nested list all have to
    // survive the encoding.
    const Json json = {{"login", "octo\"cat"},
                       {"id", 42},
                       {"name", "Grüße 🎉"},
                       {"nested", {{"list", {1, nullptr, true}}}}};
    // ->> makes the server parse the parameter as jsonb and hand back the login unescaped, which
    // proves it arrived as a JSON value and not as a quoted string.
    auto json_row = db().fetch_one("SELECT $1 AS v, $1->>'login' AS login", {Param::jsonb(json)});
    ASSERT_TRUE(json_row) << json_row.error();
    // jsonb keeps its own key order; the content must be the same.
    EXPECT_EQ(nlohmann::json::parse(json_row->jsonb("v")->dump()),
              nlohmann::json::parse(json.dump()));
    EXPECT_EQ(*json_row->text("login"), "octo\"cat");
    // In order: whole minutes, a microsecond fraction, one microsecond before the epoch (a
    // negative value), year zero, and a five-digit year.
    const std::vector<Timestamp> times{
        Timestamp(sys_days(2025y / March / 1) + 9h + 5min),
        Timestamp(sys_days(2025y / March / 1) + 9h + 5min + 123456us),
        Timestamp(sys_days(1969y / December / 31) + 23h + 59min + 59s + 999999us),
        Timestamp(sys_days(year(0) / January / 1) + 12h),
        Timestamp(sys_days(year(12345) / June / 30) + 1s),
    };
    for (const auto& time : times) {
        auto row = db().fetch_one("SELECT $1 AS v", {Param::timestamptz(time)});
        ASSERT_TRUE(row) << row.error();
        EXPECT_EQ(*row->timestamptz("v"), time);
    }
    // An empty list must come back as an empty vector, not as NULL or an error.
    auto empty = db().fetch_one("SELECT $1 AS v", {Param::text_array(std::vector<std::string>{})});
    ASSERT_TRUE(empty) << empty.error();
    EXPECT_TRUE(empty->text_array("v")->empty());
}

TEST_F(StatementTest, TypedNullsKeepTheirType) {
    // Each NULL is built from an empty optional, yet it must reach the server with its type, as
    // pg_typeof spells it, so that $1 resolves without any cast.
    const std::vector<std::pair<Param, std::string>> cases{
        {Param::text(std::optional<std::string>()), "text"},
        {Param::int4(std::optional<std::int32_t>()), "integer"},
        {Param::boolean(std::optional<bool>()), "boolean"},
        {Param::text_array(std::optional<std::vector<std::string>>()), "text[]"},
        {Param::jsonb(std::optional<Json>()), "jsonb"},
        {Param::timestamptz(std::optional<Timestamp>()), "timestamp with time zone"},
    };
    for (const auto& [param, type] : cases) {
        auto row =
            db().fetch_one("SELECT $1 AS v, pg_typeof($1)::text AS t, $1 IS NULL AS n", {param});
        ASSERT_TRUE(row) << type << ": " << row.error();
        EXPECT_EQ(*row->text("t"), type);
        EXPECT_TRUE(*row->boolean("n")) << type;
    }
    // All six typed NULLs in one statement, read back through the optional accessors, each of
    // which answers nullopt.
    auto row = db().fetch_one("SELECT $1 AS t, $2 AS i, $3 AS b, $4 AS a, $5 AS j, $6 AS z",
                              {cases[0].first, cases[1].first, cases[2].first, cases[3].first,
                               cases[4].first, cases[5].first});
    ASSERT_TRUE(row) << row.error();
    EXPECT_EQ(*row->optional_text("t"), std::nullopt);
    EXPECT_EQ(*row->optional_int4("i"), std::nullopt);
    EXPECT_EQ(*row->optional_boolean("b"), std::nullopt);
    EXPECT_EQ(*row->optional_text_array("a"), std::nullopt);
    EXPECT_EQ(*row->optional_jsonb("j"), std::nullopt);
    EXPECT_EQ(*row->optional_timestamptz("z"), std::nullopt);
}

TEST_F(StatementTest, TimesDecodeInAnySessionTimeZone) {
    // Offsets with minutes and, for old local mean times, seconds.
    auto pool = DatabasePool::connect(testing::database_url() +
                                      "?options=-c%20TimeZone%3DEurope%2FAmsterdam");
    ASSERT_TRUE(pool) << pool.error();
    const std::vector<Timestamp> times{
        Timestamp(sys_days(1900y / January / 1) + 12h + 250ms),
        Timestamp(sys_days(2025y / July / 1) + 23h + 30min),
    };
    for (const auto& time : times) {
        auto row =
            (*pool)->fetch_one("SELECT $1 AS v, $1::text AS shown", {Param::timestamptz(time)});
        ASSERT_TRUE(row) << row.error();
        // The server's own text form is printed on failure, to show which offset it applied.
        EXPECT_EQ(*row->timestamptz("v"), time) << *row->text("shown");
    }
}

TEST_F(StatementTest, RowsAreReadByColumnNameInAnyOrder) {
    // The columns are read in another order than selected, and the extra column is never read,
    // which must not disturb the others.
    auto row = db().fetch_one("SELECT 7 AS extra, 'x' AS b, 3::int4 AS a, true AS c", {});
    ASSERT_TRUE(row) << row.error();
    EXPECT_EQ(*row->boolean("c"), true);
    EXPECT_EQ(*row->int4("a"), 3);
    EXPECT_EQ(*row->text("b"), "x");
}

TEST_F(StatementTest, TextLikeColumnTypesDecodeAsText) {
    // citext is an extension, so it is created if missing before its type can be used.
    exec("CREATE EXTENSION IF NOT EXISTS citext");
    auto row = db().fetch_one(
        "SELECT 'a'::varchar AS v, 'b'::char(3) AS c, 'n'::name AS n, 'Ci'::citext AS ci", {});
    ASSERT_TRUE(row) << row.error();
    EXPECT_EQ(*row->text("v"), "a");
    // char(3) pads to its width, so the two trailing spaces are part of the expected value.
    EXPECT_EQ(*row->text("c"), "b  ");
    EXPECT_EQ(*row->text("n"), "n");
    EXPECT_EQ(*row->text("ci"), "Ci");
}

// Every decoding error has the form error decoding column "<name>": <cause>, and the mismatched
// types in it are the server's type names.
TEST_F(StatementTest, DecodingFailuresNameTheColumn) {
    auto row = db().fetch_one(
        "SELECT NULL::text AS nothing, 5 AS num, 'x' AS word, 'infinity'::timestamptz AS forever, "
        "ARRAY['a', NULL] AS holes, ARRAY[['a'], ['b']] AS grid, now()::timestamp AS local",
        {});
    ASSERT_TRUE(row) << row.error();
    struct Case {
        std::string error;
        std::string expected;
    };
    // The causes covered: a missing column, NULL given to a non-optional accessor, int4 not
    // widened to int8, timestamp without time zone refused as timestamptz, an infinite value, a
    // NULL element, and a two-dimensional array.
    const std::vector<Case> failures{
        {row->text("missing").error(), "error decoding column \"missing\": no such column"},
        {row->text("nothing").error(), "error decoding column \"nothing\": unexpected NULL"},
        {row->text("num").error(), "error decoding column \"num\": type int4 is not text"},
        {row->int4("word").error(), "error decoding column \"word\": type text is not int4"},
        {row->int8("num").error(), "error decoding column \"num\": type int4 is not int8"},
        {row->timestamptz("local").error(),
         "error decoding column \"local\": type timestamp is not timestamptz"},
        {row->timestamptz("forever").error(),
         "error decoding column \"forever\": invalid timestamptz value \"infinity\""},
        {row->text_array("holes").error(),
         "error decoding column \"holes\": text[] value holds a NULL element"},
        {row->text_array("grid").error(),
         "error decoding column \"grid\": multi-dimensional text[] value"},
    };
    for (const auto& [error, expected] : failures) EXPECT_EQ(error, expected);
    // The same NULL column that text refuses is accepted by optional_text.
    EXPECT_EQ(*row->optional_text("nothing"), std::nullopt);
}

TEST_F(StatementTest, FailuresCarryTheClientText) {
    // The server's failure gives its own message text, while a NUL in a text or in an array
    // element, or jsonb that cannot be serialized, fails on the client with the fixed texts shown.
    const std::vector<std::pair<Result<std::uint64_t>, std::string>> cases{
        {db().execute("SELECT * FROM no_such_table", {}),
         "relation \"no_such_table\" does not exist"},
        {db().execute("SELECT $1", {Param::text(std::string("a\0b", 3))}),
         "text parameter contains a NUL character, which PostgreSQL text cannot hold"},
        {db().execute("SELECT $1",
                      {Param::text_array(std::vector<std::string>{std::string(1, '\0')})}),
         "text parameter contains a NUL character, which PostgreSQL text cannot hold"},
        {db().execute("SELECT $1", {Param::jsonb(Json("\xff"))}),
         "jsonb parameter cannot be written: [json.exception.type_error.316] invalid UTF-8 byte "
         "at index 0: 0xFF"},
    };
    for (const auto& [result, expected] : cases) {
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), expected);
    }
    // With no rows, fetch_one fails, while fetch_optional succeeds with an empty optional.
    auto none = db().fetch_one("SELECT 1 WHERE false", {});
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error(), "the statement returned no rows");
    auto optional = db().fetch_optional("SELECT 1 WHERE false", {});
    ASSERT_TRUE(optional) << optional.error();
    EXPECT_FALSE(*optional);
}

TEST_F(StatementTest, ExecuteCountsAffectedRows) {
    insert_user("user_000001", "a@example.com", "a");
    insert_user("user_000002", "b@example.com", "b");
    // The UPDATE has no WHERE, so it touches both users and answers 2, and the DELETE matches
    // nobody and answers 0.
    EXPECT_EQ(exec("UPDATE users SET full_name = $1", {Param::text("Name")}), 2u);
    EXPECT_EQ(exec("DELETE FROM users WHERE id = $1", {Param::text("user_none")}), 0u);
    EXPECT_EQ(count_rows("users"), 2);
}

// Thousands of statements with long texts, far more than the socket buffers hold, go out on
// one connection and run in order: of the updates of one row, the last wins.
TEST_F(StatementTest, ExecuteEachRunsEveryStatementInOrder) {
    insert_user("user_000001", "a@example.com", "a");
    insert_user("user_000002", "b@example.com", "b");
    const std::string padding(1000, 'x');
    std::vector<std::vector<Param>> lists;
    // Even i go to user_000001 and odd i to user_000002, so the last writes are i = 4998 and i =
    // 4999, and rows sorted by id put user_000001 first.
    for (int i = 0; i < 5000; ++i) {
        lists.push_back({Param::text(std::to_string(i) + padding),
                         Param::text(i % 2 ? "user_000002" : "user_000001")});
    }
    // 5000 lists, each carrying more than 1000 bytes of text, amount to about 5 MB sent on one
    // connection.
    const auto run = db().execute_each("UPDATE users SET full_name = $1 WHERE id = $2", lists);
    ASSERT_TRUE(run) << run.error();
    const auto rows = query("SELECT full_name FROM users ORDER BY id");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(*rows[0].text("full_name"), "4998" + padding);
    EXPECT_EQ(*rows[1].text("full_name"), "4999" + padding);
}

// Statements run one by one or among others answer alike: a statement that answers neither
// rows nor that it ran (an empty one) fails, with the same text.
TEST_F(StatementTest, ExecuteEachRefusesWhatExecuteRefuses) {
    insert_user("user_000001", "a@example.com", "a");
    const struct {
        const char* sql;
        // The failure text has to be the same whether the statement runs alone or through
        // execute_each.
        const char* failure;  // or null for success
    } cases[] = {
        {"UPDATE users SET full_name = 'x'", nullptr},
        {"SELECT 1", nullptr},
        {"", "unexpected answer: PGRES_EMPTY_QUERY"},
        {"SELECT 1/0", "division by zero"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        const auto alone = db().execute(c.sql, {});
        // The same SQL runs three times, once for each empty parameter list.
        const auto among_others = db().execute_each(c.sql, {{}, {}, {}});
        ASSERT_EQ(alone.has_value(), c.failure == nullptr);
        ASSERT_EQ(among_others.has_value(), c.failure == nullptr);
        if (c.failure) {
            EXPECT_EQ(alone.error(), c.failure);
            EXPECT_EQ(among_others.error(), c.failure);
        }
    }
}

// Servers before PostgreSQL 12 know no "COMMIT AND CHAIN": their statements run one by one.
TEST(ServerVersion, OnlyServersThatChainCommitsTakeThePipeline) {
    const struct {
        int version;
        bool chains;
    } cases[] = {{0, false},     {90624, false}, {100023, false}, {110022, false}, {119999, false},
                 {120000, true}, {120022, true}, {150010, true},  {170002, true}};
    for (const auto& c : cases) EXPECT_EQ(chains_commits(c.version), c.chains) << c.version;
}

TEST_F(StatementTest, TheTestServerTakesThePipeline) {
    // The version number is read from the server itself, so the test fails if the test database
    // cannot take the pipeline.
    const auto version = query("SELECT current_setting('server_version_num')::int4 AS v");
    EXPECT_TRUE(chains_commits(*version.at(0).int4("v")));
}

}  // namespace
}  // namespace wexo
