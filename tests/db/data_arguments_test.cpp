#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/data_fixture.h"

namespace wexo::testing {
namespace {

class DataArgumentsTest : public DataCommandsTest {};

// Arguments are read before the session check: even with a valid token a malformed call runs
// no statement and stores nothing.
TEST_F(DataArgumentsTest, MalformedArgumentsFailBeforeTheSessionCheck) {
    const Account user = sign_up();
    const Json t = user.token;
    const Json u = user.id;
    const struct {
        std::string command;
        Json args;
        std::string expected;
    } cases[] = {
        {"get_notes",
         {{"token", t}, {"userId", 5}},
         "invalid args `userId` for command `get_notes`: invalid type: integer `5`, expected a "
         "string"},
        {"get_tasks",
         {{"userId", u}},
         "invalid args `token` for command `get_tasks`: command get_tasks missing required key "
         "token"},
        {"get_note",
         {{"token", t}, {"userId", u}},
         "invalid args `noteId` for command `get_note`: command get_note missing required key "
         "noteId"},
        {"delete_note",
         {{"token", t}, {"noteId", "1"}, {"userId", u}},
         "invalid args `noteId` for command `delete_note`: invalid type: string \"1\", expected "
         "i32"},
        {"toggle_task_completion",
         {{"token", t}, {"taskId", 2147483648LL}, {"userId", u}},
         "invalid args `taskId` for command `toggle_task_completion`: invalid value: integer "
         "`2147483648`, expected i32"},
        {"delete_task",
         {{"token", t}, {"taskId", 1.5}, {"userId", u}},
         "invalid args `taskId` for command `delete_task`: invalid type: floating point `1.5`, "
         "expected i32"},
        {"create_note",
         {{"token", t}, {"userId", u}, {"request", {{"content", "no title"}}}},
         "invalid args `request` for command `create_note`: missing field `title`"},
        {"create_note",
         {{"token", t}, {"userId", u}, {"request", {{"title", 7}}}},
         "invalid args `request` for command `create_note`: invalid type: integer `7`, expected "
         "a string"},
        {"update_note",
         {{"token", t}, {"userId", u}, {"request", "note"}},
         "invalid args `request` for command `update_note`: invalid type: string \"note\", "
         "expected struct UpdateNoteRequest"},
        {"update_note",
         {{"token", t}, {"userId", u}, {"request", {{"id", 1}, {"tags", {1}}}}},
         "invalid args `request` for command `update_note`: invalid type: integer `1`, expected "
         "a string"},
        {"create_task",
         {{"token", t}, {"userId", u}, {"request", {"a", nullptr, "b", nullptr, nullptr, nullptr}}},
         "invalid args `request` for command `create_task`: invalid length 6, expected struct "
         "CreateTaskRequest with 7 elements"},
        {"create_task",
         {{"token", t}, {"userId", u}, {"request", {{"title", "no status"}}}},
         "invalid args `request` for command `create_task`: missing field `status`"},
        {"create_task",
         {{"token", t},
          {"userId", u},
          {"request", {{"title", "a"}, {"status", "today"}, {"duration_minutes", 20.5}}}},
         "invalid args `request` for command `create_task`: invalid type: floating point `20.5`, "
         "expected i32"},
        {"update_task",
         {{"token", t},
          {"userId", u},
          {"request",
           {1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}}},
         "invalid args `request` for command `update_task`: invalid length 10, expected fewer "
         "elements in array"},
        {"update_task_positions",
         {{"token", t}, {"userId", u}, {"updates", {{{"id", 1}, {"position", 0}}}}},
         "invalid args `updates` for command `update_task_positions`: missing field `status`"},
        {"clear_column_tasks",
         {{"token", t}, {"userId", u}, {"status", nullptr}},
         "invalid args `status` for command `clear_column_tasks`: invalid type: null, expected a "
         "string"},
        {"create_mcp_connection",
         {{"token", t},
          {"userId", u},
          {"request", {{"provider", "github"}, {"provider_user_id", "1"}, {"access_token", "x"}}}},
         "invalid args `request` for command `create_mcp_connection`: missing field "
         "`provider_data`"},
        {"update_mcp_connection",
         {{"token", t}, {"userId", u}, {"provider", "github"}, {"request", {1, 2}}},
         "invalid args `request` for command `update_mcp_connection`: invalid length 2, expected "
         "struct UpdateMcpAuthRequest with 4 elements"},
        {"get_mcp_connection",
         {{"token", t}, {"userId", u}},
         "invalid args `provider` for command `get_mcp_connection`: command get_mcp_connection "
         "missing required key provider"},
        {"test_mcp_connection",
         {{"provider", "github"}},
         "invalid args `accessToken` for command `test_mcp_connection`: command "
         "test_mcp_connection missing required key accessToken"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command + " " + c.args.dump());
        db->clear();
        EXPECT_EQ(error(c.command, c.args), c.expected);
        EXPECT_THAT(db->statements(), ::testing::IsEmpty());
    }
    for (const char* table : {"notes", "tasks", "mcp_auth"})
        EXPECT_EQ(stored(table, user.id), Json::array()) << table;
}

// The request forms the readers accept: by position, with unknown keys, optional nulls.
TEST_F(DataArgumentsTest, RequestsReadByPositionAndWithUnknownKeys) {
    const Account user = sign_up();
    const Json note = ok("create_note", {{"token", user.token},
                                         {"userId", user.id},
                                         {"request", {"by position", "body", {"a"}, nullptr}}});
    EXPECT_EQ(note.at("title"), "by position");
    EXPECT_EQ(note.at("tags"), Json::array({"a"}));
    EXPECT_EQ(note.at("color"), nullptr);

    const Json task =
        ok("create_task",
           {{"token", user.token},
            {"userId", user.id},
            {"request", {{"title", "extra"}, {"status", "today"}, {"column", "ignored"}}}});
    EXPECT_EQ(task.at("status"), "today");
}

}  // namespace
}  // namespace wexo::testing
