/*
 * Checks how command arguments become typed values: ArgReader pulls single keys from an invoke
 * payload, read_request fills a whole request struct from a JSON object keyed by field name or
 * from a JSON array read by position, read_position_updates reads a list of such entries, and
 * parse_rfc3339 turns date texts into microsecond timestamps. Each reader returns an expected-like
 * result whose error() holds the message text, so failures are checked word for word.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "args/arg_reader.h"
#include "args/requests.h"
#include "args/rfc3339.h"

namespace wexo::args {
namespace {

using std::chrono::microseconds;

// Expected instants are written as plain microsecond counts since the Unix epoch and wrapped into
// the Timestamp type the readers return.
Timestamp at_micros(std::int64_t micros) {
    return Timestamp(microseconds(micros));
}

// The two i32 keys sit at the exact ends of the 32-bit range, and an empty string must come back
// as an empty text, not as absent.
TEST(ArgReader, ReadsTextAndIntegerKeys) {
    shell::InvokePayload payload =
        Json{{"token", ""}, {"low", -2147483648LL}, {"high", 2147483647}, {"name", "Zoë \"x\""}};
    ArgReader reader("get_note", payload);
    EXPECT_EQ(*reader.text("token"), "");
    EXPECT_EQ(*reader.text("name"), "Zoë \"x\"");
    EXPECT_EQ(*reader.i32("low"), -2147483648LL);
    EXPECT_EQ(*reader.i32("high"), 2147483647);
    // A float with no fractional part is still refused for an i32 key; nothing is rounded, and the
    // error names the key, the command and the JSON type seen.
    auto fraction = ArgReader("get_note", Json{{"noteId", 1.0}}).i32("noteId");
    ASSERT_FALSE(fraction);
    EXPECT_EQ(fraction.error(),
              "invalid args `noteId` for command `get_note`: invalid type: floating point `1.0`, "
              "expected i32");
}

TEST(RequestReading, ObjectFormIgnoresUnknownKeysAndTakesNullAsNone) {
    // "extra" is not a request field and must be skipped; content is sent as null and color is
    // left out, and both read as nullopt.
    auto note = read_request<CreateNoteRequest>(Json{{"title", "T"},
                                                     {"content", nullptr},
                                                     {"tags", {"a", "b"}},
                                                     {"is_favorite", false},
                                                     {"extra", {{"deep", 1}}}});
    ASSERT_TRUE(note) << note.error();
    EXPECT_EQ(note->title, "T");
    EXPECT_EQ(note->content, std::nullopt);
    EXPECT_EQ(note->tags, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(note->color, std::nullopt);

    auto user = read_request<RegisterRequest>(
        Json{{"username", "ann"}, {"email", "a@x"}, {"password", "p"}, {"full_name", nullptr}});
    ASSERT_TRUE(user) << user.error();
    EXPECT_EQ(user->full_name, std::nullopt);
}

TEST(RequestReading, ArrayFormReadsByPosition) {
    // Positions fill id, title, description, status, priority, duration_minutes, tags, due_date
    // and position in that order; 10:30 at +01:00 is 09:30 UTC, which the Rfc3339 cases pin to
    // 1738315800000000.
    auto task = read_request<UpdateTaskRequest>(Json::array(
        {7, "T", nullptr, "today", "high", 30, Json::array(), "2025-01-31T10:30:00+01:00", 2}));
    ASSERT_TRUE(task) << task.error();
    EXPECT_EQ(task->id, 7);
    EXPECT_EQ(task->title, "T");
    EXPECT_EQ(task->description, std::nullopt);
    EXPECT_EQ(task->status, "today");
    EXPECT_EQ(task->priority, "high");
    EXPECT_EQ(task->duration_minutes, 30);
    EXPECT_EQ(task->tags, std::vector<std::string>());
    EXPECT_EQ(task->due_date, at_micros(1738315800000000));
    EXPECT_EQ(task->position, 2);

    auto login = read_request<LoginRequest>(Json::array({"ann", "secret"}));
    ASSERT_TRUE(login) << login.error();
    EXPECT_EQ(login->email, "ann");
    EXPECT_EQ(login->password, "secret");
}

// provider_data is read differently by the two requests: on create a null is kept as a JSON null
// value, on update a null reads as nullopt.
TEST(RequestReading, ProviderDataMustBePresentOnCreateAndNullMeansNoneOnUpdate) {
    Json create = {{"provider", "github"},
                   {"provider_user_id", "42"},
                   {"access_token", "ghp"},
                   {"token_expires_at", "2030-01-01T00:00:00Z"},
                   {"provider_data", nullptr}};
    auto created = read_request<CreateMcpAuthRequest>(create);
    ASSERT_TRUE(created) << created.error();
    EXPECT_TRUE(created->provider_data.is_null());
    EXPECT_EQ(created->provider_username, std::nullopt);
    // 2030-01-01T00:00:00Z is 1893456000 seconds after the epoch, times one million.
    EXPECT_EQ(created->token_expires_at, at_micros(1893456000000000));

    create["provider_data"] = {{"login", "ann"}, {"id", 42}};
    EXPECT_EQ(read_request<CreateMcpAuthRequest>(create)->provider_data, create["provider_data"]);

    auto cleared = read_request<UpdateMcpAuthRequest>(Json{{"provider_data", nullptr}});
    ASSERT_TRUE(cleared) << cleared.error();
    EXPECT_EQ(cleared->provider_data, std::nullopt);
    // The fourth array position is provider_data, so 5 arrives as a JSON number.
    auto given = read_request<UpdateMcpAuthRequest>(Json::array({"a", nullptr, nullptr, 5}));
    ASSERT_TRUE(given) << given.error();
    EXPECT_EQ(given->access_token, "a");
    EXPECT_EQ(given->provider_data, Json(5));
}

TEST(RequestReading, PositionUpdates) {
    auto none = read_position_updates(Json::array());
    ASSERT_TRUE(none) << none.error();
    EXPECT_TRUE(none->empty());

    // Object and array entries may be mixed in one list.
    auto two = read_position_updates(
        Json::array({{{"id", 1}, {"position", 0}, {"status", "done"}}, Json::array({2, 1, "x"})}));
    ASSERT_TRUE(two) << two.error();
    ASSERT_EQ(two->size(), 2u);
    EXPECT_EQ((*two)[1].id, 2);
    EXPECT_EQ((*two)[1].position, 1);
    EXPECT_EQ((*two)[1].status, "x");

    // One four-element entry fails the whole list, and the message does not say which entry it
    // was.
    auto third_bad = read_position_updates(Json::array(
        {Json::array({1, 0, "a"}), Json::array({2, 0, "a"}), Json::array({3, 0, "a", 1})}));
    ASSERT_FALSE(third_bad);
    EXPECT_EQ(third_bad.error(), "invalid length 4, expected fewer elements in array");
}

struct DateCase {
    std::string text;
    std::optional<std::int64_t> micros;  // none: refused
};

TEST(Rfc3339, ReadsInstantsAndRefusesMalformedTexts) {
    // Lower-case t and z are accepted, but a z after a numeric offset is not; fractions past six
    // digits are truncated, not rounded; pre-epoch instants are negative; each field must be in
    // range, with no leap second; the offset is required, needs a colon, stays below 24:00, and
    // nothing may follow it.
    const std::vector<DateCase> cases = {
        {"2025-01-31T09:30:00Z", 1738315800000000},
        {"2025-01-31T10:30:00+01:00", 1738315800000000},
        {"2025-01-31t04:00:00-05:30z", std::nullopt},
        {"2025-01-31t04:00:00-05:30", 1738315800000000},
        {"2025-01-31T09:30:00.5z", 1738315800500000},
        {"2025-01-31T09:30:00.123456789Z", 1738315800123456},
        {"1969-12-31T23:59:59.999999Z", -1},
        {"2024-02-29T00:00:00Z", 1709164800000000},
        {"2025-02-29T00:00:00Z", std::nullopt},
        {"2025-13-01T00:00:00Z", std::nullopt},
        {"2025-01-31T24:00:00Z", std::nullopt},
        {"2025-01-31T23:60:00Z", std::nullopt},
        {"2016-12-31T23:59:60Z", std::nullopt},
        {"2025-01-31T09:30:00", std::nullopt},
        {"2025-01-31 09:30:00Z", std::nullopt},
        {"2025-01-31T09:30:00.Z", std::nullopt},
        {"2025-01-31T09:30:00+0100", std::nullopt},
        {"2025-01-31T09:30:00+24:00", std::nullopt},
        {"2025-01-31", std::nullopt},
        {"", std::nullopt},
        {"2025-01-31T09:30:00Z ", std::nullopt},
    };
    for (const auto& date : cases) {
        auto instant = parse_rfc3339(date.text);
        if (date.micros) {
            ASSERT_TRUE(instant) << date.text;
            EXPECT_EQ(instant->time_since_epoch().count(), *date.micros) << date.text;
        } else {
            EXPECT_FALSE(instant) << date.text;
        }
    }
}

}  // namespace
}  // namespace wexo::args
