#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "support/data_fixture.h"
#include "support/session_tokens.h"

namespace wexo::testing {
namespace {

// What the calls below act on: the user's own records.
struct Target {
    std::string token;
    std::string user_id;
    std::int32_t note_id = 0;
    std::int32_t task_id = 0;
};

struct DataCommand {
    std::string name;
    std::function<Json(const Target&)> args;
};

// The 18 commands that act for a signed-in user, each with arguments that would change or
// read the target's records.
const std::vector<DataCommand>& data_commands() {
    static const std::vector<DataCommand> commands = {
        {"get_notes",
         [](const Target& t) {
             return Json{{"token", t.token}, {"userId", t.user_id}};
         }},
        {"get_note",
         [](const Target& t) {
             return Json{{"token", t.token}, {"noteId", t.note_id}, {"userId", t.user_id}};
         }},
        {"create_note",
         [](const Target& t) {
             return Json{
                 {"token", t.token}, {"userId", t.user_id}, {"request", {{"title", "new"}}}};
         }},
        {"update_note",
         [](const Target& t) {
             return Json{{"token", t.token},
                         {"userId", t.user_id},
                         {"request", {{"id", t.note_id}, {"title", "changed"}}}};
         }},
        {"delete_note",
         [](const Target& t) {
             return Json{{"token", t.token}, {"noteId", t.note_id}, {"userId", t.user_id}};
         }},
        {"toggle_favorite",
         [](const Target& t) {
             return Json{{"token", t.token}, {"noteId", t.note_id}, {"userId", t.user_id}};
         }},
        {"get_tasks",
         [](const Target& t) {
             return Json{{"token", t.token}, {"userId", t.user_id}};
         }},
        {"create_task",
         [](const Target& t) {
             return Json{{"token", t.token},
                         {"userId", t.user_id},
                         {"request", {{"title", "new"}, {"status", "today"}}}};
         }},
        {"update_task",
         [](const Target& t) {
             return Json{{"token", t.token},
                         {"userId", t.user_id},
                         {"request", {{"id", t.task_id}, {"title", "changed"}}}};
         }},
        {"delete_task",
         [](const Target& t) {
             return Json{{"token", t.token}, {"taskId", t.task_id}, {"userId", t.user_id}};
         }},
        {"toggle_task_completion",
         [](const Target& t) {
             return Json{{"token", t.token}, {"taskId", t.task_id}, {"userId", t.user_id}};
         }},
        {"update_task_positions",
         [](const Target& t) {
             return Json{{"token", t.token},
                         {"userId", t.user_id},
                         {"updates", {{{"id", t.task_id}, {"position", 7}, {"status", "done"}}}}};
         }},
        {"clear_column_tasks",
         [](const Target& t) {
             return Json{{"token", t.token}, {"userId", t.user_id}, {"status", "today"}};
         }},
        {"get_mcp_connections",
         [](const Target& t) {
             return Json{{"token", t.token}, {"userId", t.user_id}};
         }},
        {"get_mcp_connection",
         [](const Target& t) {
             return Json{{"token", t.token}, {"userId", t.user_id}, {"provider", "github"}};
         }},
        {"create_mcp_connection",
         [](const Target& t) {
             return Json{{"token", t.token},
                         {"userId", t.user_id},
                         {"request",
                          {{"provider", "gitlab"},
                           {"provider_user_id", "9"},
                           {"access_token", "glpat-s3cr3t-new"},
                           {"provider_data", nullptr}}}};
         }},
        {"update_mcp_connection",
         [](const Target& t) {
             return Json{{"token", t.token},
                         {"userId", t.user_id},
                         {"provider", "github"},
                         {"request", {{"access_token", "ghp-s3cr3t-changed"}}}};
         }},
        {"delete_mcp_connection",
         [](const Target& t) {
             return Json{{"token", t.token}, {"userId", t.user_id}, {"provider", "github"}};
         }},
    };
    return commands;
}

class DataSessionTest : public DataCommandsTest {
  protected:
    // A user holding one note, one task due today and one GitHub connection.
    Target user_with_records() {
        const Account account = sign_up();
        Target target{account.token, account.id};
        target.note_id =
            ok("create_note",
               {{"token", account.token}, {"userId", account.id}, {"request", {{"title", "kept"}}}})
                .at("id");
        target.task_id = ok("create_task", {{"token", account.token},
                                            {"userId", account.id},
                                            {"request", {{"title", "kept"}, {"status", "today"}}}})
                             .at("id");
        ok("create_mcp_connection", {{"token", account.token},
                                     {"userId", account.id},
                                     {"request",
                                      {{"provider", "github"},
                                       {"provider_user_id", "1"},
                                       {"access_token", "ghp-s3cr3t-kept"},
                                       {"provider_data", nullptr}}}});
        return target;
    }

    Json everything_of(const std::string& user_id) {
        return Json{stored("notes", user_id), stored("tasks", user_id),
                    stored("mcp_auth", user_id)};
    }
};

TEST_F(DataSessionTest, RefusedSessionReadsAndChangesNothing) {
    const Target victim = user_with_records();
    const Account intruder = sign_up();
    const Json before = everything_of(victim.user_id);

    const struct {
        std::string token;
        std::string expected;
    } refusals[] = {
        {intruder.token, "Invalid token"},
        {expired_token(victim.user_id), "JWT error: ExpiredSignature"},
        {foreign_key_token(victim.user_id), "JWT error: InvalidSignature"},
        {hs512_token(victim.user_id), "JWT error: InvalidAlgorithm"},
        {"not-a-token", "JWT error: InvalidToken"},
    };
    for (const auto& refusal : refusals) {
        for (const DataCommand& command : data_commands()) {
            SCOPED_TRACE(command.name + " refused with " + refusal.expected);
            Target target = victim;
            target.token = refusal.token;
            db->clear();
            EXPECT_EQ(error(command.name, command.args(target)), refusal.expected);
            EXPECT_THAT(db->statements(), ::testing::IsEmpty());
        }
    }
    EXPECT_EQ(everything_of(victim.user_id), before);
}

// The owner's own session runs the command, and no answer carries a password or a token.
TEST_F(DataSessionTest, OwnSessionIsAcceptedAndAnswersNoSecret) {
    for (const DataCommand& command : data_commands()) {
        SCOPED_TRACE(command.name);
        const Target owner = user_with_records();
        db->clear();
        const std::string answer = ok(command.name, command.args(owner)).dump();
        EXPECT_THAT(db->statements(), ::testing::Not(::testing::IsEmpty()));
        const std::vector<std::string> secrets = {"password", "access_token", "refresh_token",
                                                  std::string(kSecretMarker), owner.token};
        for (const std::string& secret : secrets)
            EXPECT_THAT(answer, ::testing::Not(::testing::HasSubstr(secret)));
    }
}

// A broken statement fails the command with its own prefix and the cause: a statement that
// fails, and one whose rows no record decodes (every column missing, so the cause names the
// first column read).
TEST_F(DataSessionTest, BrokenStatementsFailWithTheCommandsPrefix) {
    const struct {
        std::string command;
        std::size_t statement;
        std::string prefix;
        bool decodes_rows;
    } cases[] = {
        {"get_notes", 0, "Failed to fetch notes: ", true},
        {"get_note", 0, "Failed to fetch note: ", true},
        {"create_note", 0, "Failed to create note: ", true},
        {"update_note", 0, "Failed to update note: ", true},
        {"delete_note", 0, "Failed to delete note: ", false},
        {"toggle_favorite", 0, "Failed to toggle favorite: ", true},
        {"get_tasks", 0, "Failed to fetch tasks: ", true},
        {"create_task", 0, "Failed to create task: ", true},
        {"update_task", 0, "Failed to update task: ", true},
        {"delete_task", 0, "Failed to delete task: ", false},
        {"toggle_task_completion", 0, "Failed to fetch task: ", true},
        {"toggle_task_completion", 1, "Failed to toggle task completion: ", true},
        {"update_task_positions", 0, "Failed to update task position: ", false},
        {"clear_column_tasks", 0, "Failed to clear tasks: ", false},
        {"get_mcp_connections", 0, "Failed to fetch MCP connections: ", true},
        {"get_mcp_connection", 0, "Failed to fetch MCP connection: ", true},
        {"create_mcp_connection", 0, "Failed to fetch MCP connection: ", false},
        {"create_mcp_connection", 1, "Failed to create MCP connection: ", true},
        {"update_mcp_connection", 0, "Failed to update MCP connection: ", true},
        {"delete_mcp_connection", 0, "Failed to delete MCP connection: ", false},
    };
    const Target owner = user_with_records();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command + " statement " + std::to_string(c.statement));
        const auto& command = *std::ranges::find(data_commands(), c.command, &DataCommand::name);
        db->clear();
        db->fail_from(c.statement, "connection lost");
        EXPECT_EQ(error(command.name, command.args(owner)), c.prefix + "connection lost");
        if (!c.decodes_rows) continue;
        db->clear();
        db->empty_rows_from(c.statement);
        EXPECT_THAT(
            error(command.name, command.args(owner)),
            ::testing::AllOf(::testing::StartsWith(c.prefix), ::testing::HasSubstr("\"id\"")));
    }
}

}  // namespace
}  // namespace wexo::testing
