/*
 * Drives the task commands as a signed-in user through the fixture's ok and error helpers, which
 * record a test failure when a command does the opposite of what is expected. Each test checks the
 * answered JSON and also the rows stored in tasks, which stored_task reads straight from the
 * database, soft-deleted rows included. args merges the user's token and id into each request, and
 * other accounts send theirs by hand to show that one user never sees or changes another's tasks.
 * RefusedStatus installs a trigger for the lifetime of an object, so that a position update fails
 * either as the row is written or at commit, and the tests can check how far a batch got.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/data_fixture.h"
#include "support/tricky_texts.h"

namespace wexo::testing {
namespace {

class TasksCommandsTest : public SignedInTest {
  protected:
    // Wraps the request under "request" and returns the task that the command answers.
    Json create(Json request) { return ok("create_task", args({{"request", std::move(request)}})); }
    // Scans every stored row of the signed-in user, deleted ones included, and gives a null Json
    // when no row has the id.
    Json stored_task(const Json& id) {
        for (const Json& row : stored("tasks", user.id))
            if (row.at("id") == id) return row;
        return nullptr;
    }
    // Titles in the order that get_tasks answers them.
    std::vector<std::string> listed_titles() {
        std::vector<std::string> titles;
        for (const Json& task : ok("get_tasks", args())) titles.push_back(task.at("title"));
        return titles;
    }
};

TEST_F(TasksCommandsTest, CreateAnswersTheStoredRowAtPositionZero) {
    const Json task = create({{"title", "Write"}, {"status", "today"}, {"duration_minutes", 20}});
    // The expected order is not alphabetical, so the test relies on Json keeping the order in
    // which the answer builds its keys.
    EXPECT_THAT(keys_of(task),
                ::testing::ElementsAre("id", "title", "description", "status", "priority",
                                       "duration_minutes", "tags", "due_date", "completed_at",
                                       "position", "created_at", "updated_at"));
    EXPECT_EQ(task.at("duration_minutes"), 20);
    // The number must be an integer, 20 and not 20.0.
    EXPECT_TRUE(task.at("duration_minutes").is_number_integer());
    for (const char* key : {"description", "priority", "tags", "due_date", "completed_at"})
        EXPECT_EQ(task.at(key), nullptr) << key;
    EXPECT_EQ(task.at("position"), 0);
    EXPECT_EQ(task.at("created_at"), task.at("updated_at"));
    // is_deleted appears only in the stored row, not in the answer.
    EXPECT_EQ(stored_task(task.at("id")).at("is_deleted"), false);
}

TEST_F(TasksCommandsTest, CreateStoresEveryFieldAndTheDueDateInUtc) {
    const Json task = create({{"title", "Ship"},
                              {"description", "v1"},
                              {"status", "backlog"},
                              {"priority", "high"},
                              {"tags", {"x", "y"}},
                              {"due_date", "2025-01-31T10:30:00+01:00"}});
    // 10:30 at +01:00 is 09:30 in UTC, and it is answered with a Z suffix.
    EXPECT_EQ(task.at("due_date"), "2025-01-31T09:30:00Z");
    EXPECT_EQ(task.at("description"), "v1");
    EXPECT_EQ(task.at("priority"), "high");
    EXPECT_EQ(task.at("tags"), Json::array({"x", "y"}));
    EXPECT_EQ(task.at("duration_minutes"), nullptr);
}

TEST_F(TasksCommandsTest, TextsAreStoredAndAnsweredByteForByte) {
    for (const std::string& text : tricky_texts()) {
        // The JSON-escaped form shows control bytes readably, cut to 60 characters so the long
        // text does not flood the trace.
        SCOPED_TRACE(Json(text).dump().substr(0, 60));
        // Status and priority take any text as well, so these fields are stored as given, without
        // any check against a list.
        const Json task = create({{"title", text},
                                  {"description", text},
                                  {"status", text},
                                  {"priority", text},
                                  {"tags", {text}}});
        for (const char* key : {"title", "description", "status", "priority"})
            EXPECT_EQ(task.at(key), text) << key;
        EXPECT_EQ(task.at("tags"), Json::array({text}));
        EXPECT_EQ(stored_task(task.at("id")).at("status"), text);
    }
    // A status full of SQL is still compared as plain text.
    ok("clear_column_tasks", args({{"status", tricky_texts().front()}}));
    // Exactly one task carried that status, so all but one are still listed.
    EXPECT_THAT(listed_titles(), ::testing::SizeIs(tricky_texts().size() - 1));
}

TEST_F(TasksCommandsTest, ListIsByPositionWithoutDeletedOrForeignTasks) {
    // Before any task exists, the list is an empty array, not null.
    EXPECT_EQ(ok("get_tasks", args()), Json::array());
    const Json a = create({{"title", "a"}, {"status", "today"}});
    const Json b = create({{"title", "b"}, {"status", "done"}});
    const Json c = create({{"title", "c"}, {"status", "backlog"}});
    const Json gone = create({{"title", "gone"}, {"status", "today"}});
    // Positions 2, 1 and 3 give the order b, a, c, whatever their statuses are.
    ok("update_task_positions",
       args({{"updates",
              {{{"id", a.at("id")}, {"position", 2}, {"status", "today"}},
               {{"id", b.at("id")}, {"position", 1}, {"status", "done"}},
               {{"id", c.at("id")}, {"position", 3}, {"status", "backlog"}}}}}));
    ok("delete_task", args({{"taskId", gone.at("id")}}));
    const Account other = sign_up();
    // The second account sends its own token and id, since args would fill in the signed-in
    // user's.
    ok("create_task", {{"token", other.token},
                       {"userId", other.id},
                       {"request", {{"title", "theirs"}, {"status", "today"}}}});
    EXPECT_THAT(listed_titles(), ::testing::ElementsAre("b", "a", "c"));
}

TEST_F(TasksCommandsTest, TasksOfEqualPositionKeepOneOrderNewestFirst) {
    // Every task is created at position 0, so only "placed" leaves the tie, moved to 1; the list
    // sorts by position and breaks ties newest first, which gives c, b, a and then placed.
    const Json a = create({{"title", "a"}, {"status", "today"}});
    const Json placed = create({{"title", "placed"}, {"status", "today"}});
    ok("update_task_positions",
       args({{"updates", {{{"id", placed.at("id")}, {"position", 1}, {"status", "today"}}}}}));
    create({{"title", "b"}, {"status", "today"}});
    create({{"title", "c"}, {"status", "today"}});
    // Rewriting a row moves it to the end of the table's storage.
    ok("toggle_task_completion", args({{"taskId", a.at("id")}}));
    ok("toggle_task_completion", args({{"taskId", a.at("id")}}));
    // Three reads must give the same order, even though the two toggles moved a's row in storage.
    for (int load = 0; load < 3; ++load)
        EXPECT_THAT(listed_titles(), ::testing::ElementsAre("c", "b", "a", "placed"));
}

TEST_F(TasksCommandsTest, UpdateSetsGivenValuesAndNeverClearsOne) {
    const Json task = create({{"title", "Plan"},
                              {"description", "d"},
                              {"status", "backlog"},
                              {"priority", "low"},
                              {"duration_minutes", 30},
                              {"tags", {"t"}},
                              {"due_date", "2025-05-05T05:05:05Z"}});
    const Json id = task.at("id");

    // With only the id given, nothing changes except updated_at.
    const Json only_id = ok("update_task", args({{"request", {{"id", id}}}}));
    Json expected = task;
    expected["updated_at"] = only_id.at("updated_at");
    EXPECT_EQ(only_id, expected);
    EXPECT_NE(only_id.at("updated_at"), task.at("updated_at"));

    // An explicit null means "keep the value", so this update must leave every field as it was.
    Json nulls = {{"id", id}};
    for (const char* key : {"title", "description", "status", "priority", "duration_minutes",
                            "tags", "due_date", "position"})
        nulls[key] = nullptr;
    Json kept = ok("update_task", args({{"request", nulls}}));
    // updated_at moves again on this update, so it is left out of the comparison.
    kept.erase("updated_at");
    expected.erase("updated_at");
    EXPECT_EQ(kept, expected);

    // An empty string, an empty array, a negative duration and a millisecond fraction are all
    // stored as given, not treated as "unset".
    const Json changed = ok("update_task", args({{"request",
                                                  {{"id", id},
                                                   {"title", "Done plan"},
                                                   {"description", ""},
                                                   {"status", "done"},
                                                   {"priority", "high"},
                                                   {"duration_minutes", -5},
                                                   {"tags", Json::array()},
                                                   {"due_date", "2025-06-01T00:00:00.120Z"},
                                                   {"position", 9}}}}));
    EXPECT_EQ(changed.at("title"), "Done plan");
    EXPECT_EQ(changed.at("description"), "");
    EXPECT_EQ(changed.at("status"), "done");
    EXPECT_EQ(changed.at("priority"), "high");
    EXPECT_EQ(changed.at("duration_minutes"), -5);
    EXPECT_EQ(changed.at("tags"), Json::array());
    EXPECT_EQ(changed.at("due_date"), "2025-06-01T00:00:00.120Z");
    EXPECT_EQ(changed.at("position"), 9);
}

TEST_F(TasksCommandsTest, SoftDeletionHidesTheTaskButKeepsTheRowReachable) {
    const Json task = create({{"title", "Old"}, {"status", "today"}});
    const Json id = task.at("id");
    const Json message = {{"message", "Task deleted successfully"}};
    // Deleting twice answers the same message both times, so deletion is idempotent.
    EXPECT_EQ(ok("delete_task", args({{"taskId", id}})), message);
    EXPECT_EQ(ok("delete_task", args({{"taskId", id}})), message);
    const Json row = stored_task(id);
    EXPECT_EQ(row.at("is_deleted"), true);
    // A soft deletion leaves updated_at untouched.
    EXPECT_EQ(row.at("updated_at"), row.at("created_at"));
    EXPECT_THAT(listed_titles(), ::testing::IsEmpty());

    // The deleted task can still be updated and toggled, and neither brings it back.
    EXPECT_EQ(ok("update_task", args({{"request", {{"id", id}, {"title", "Still"}}}})).at("title"),
              "Still");
    EXPECT_NE(ok("toggle_task_completion", args({{"taskId", id}})).at("completed_at"), nullptr);
    EXPECT_EQ(stored_task(id).at("is_deleted"), true);
}

TEST_F(TasksCommandsTest, ToggleCompletionTwiceReturnsToOpenAndKeepsTheStatus) {
    const Json id = create({{"title", "Run"}, {"status", "this_week"}}).at("id");
    const Json done = ok("toggle_task_completion", args({{"taskId", id}}));
    EXPECT_NE(done.at("completed_at"), nullptr);
    EXPECT_EQ(done.at("status"), "this_week");
    // Completion keeps the status and does not move the task.
    EXPECT_EQ(done.at("position"), 0);
    const Json open = ok("toggle_task_completion", args({{"taskId", id}}));
    EXPECT_EQ(open.at("completed_at"), nullptr);
    EXPECT_EQ(open.at("status"), "this_week");
}

TEST_F(TasksCommandsTest, UnknownAndForeignTasksAreNotFound) {
    const Account other = sign_up();
    const Json foreign =
        ok("create_task", {{"token", other.token},
                           {"userId", other.id},
                           {"request", {{"title", "theirs"}, {"status", "today"}}}})
            .at("id");
    // 2147483647 is the largest int4 and matches no task, so an unknown id fails just as another
    // user's id does.
    for (const Json& id : {foreign, Json(2147483647)}) {
        SCOPED_TRACE(id.dump());
        EXPECT_EQ(error("update_task", args({{"request", {{"id", id}, {"title", "x"}}}})),
                  "Task not found");
        EXPECT_EQ(error("delete_task", args({{"taskId", id}})), "Task not found");
        EXPECT_EQ(error("toggle_task_completion", args({{"taskId", id}})), "Task not found");
    }
    // Position updates and clearing match nothing of another user, and say so by no error.
    ok("update_task_positions",
       args({{"updates", {{{"id", foreign}, {"position", 5}, {"status", "done"}}}}}));
    ok("clear_column_tasks", args({{"status", "today"}}));
    // The other user's row shows no trace of the position update or the clearing.
    const Json theirs = stored("tasks", other.id).at(0);
    EXPECT_EQ(theirs.at("title"), "theirs");
    EXPECT_EQ(theirs.at("status"), "today");
    EXPECT_EQ(theirs.at("position"), 0);
    EXPECT_EQ(theirs.at("completed_at"), nullptr);
    EXPECT_EQ(theirs.at("is_deleted"), false);
}

// Refuses, while it exists, every task update that writes the status "refused": as the row is
// written, or only when its transaction commits.
class RefusedStatus {
  public:
    // Written uses a BEFORE UPDATE row trigger, which raises while the statement runs. Committed
    // uses a deferred constraint trigger, which raises only at commit.
    enum class When { Written, Committed };

    RefusedStatus(DatabasePool& db, When when) : db_(db) {
        // The function has to exist before the trigger that calls it.
        run("CREATE FUNCTION refuse_status() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
            "IF NEW.status = 'refused' THEN RAISE EXCEPTION 'status refused'; END IF; "
            "RETURN NEW; END $$");
        run(when == When::Written
                ? "CREATE TRIGGER refuse_status BEFORE UPDATE ON tasks FOR EACH ROW "
                  "EXECUTE FUNCTION refuse_status()"
                : "CREATE CONSTRAINT TRIGGER refuse_status AFTER UPDATE ON tasks "
                  "DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION refuse_status()");
    }
    // The trigger is dropped first, because the function cannot be dropped while a trigger depends
    // on it.
    ~RefusedStatus() {
        run("DROP TRIGGER refuse_status ON tasks");
        run("DROP FUNCTION refuse_status()");
    }

  private:
    // Failures are non-fatal expectations, so the destructor still tries to drop the function
    // after a failed trigger drop.
    void run(std::string_view sql) {
        auto done = db_.execute(sql, {});
        EXPECT_TRUE(done) << sql << ": " << done.error();
    }

    // Only a reference is held, so the pool must outlive this object.
    DatabasePool& db_;
};

// The elements run in order, each committed on its own: those before a failing one stay
// applied, it and those after it are not, whether the client, the row or the commit refuses it.
TEST_F(TasksCommandsTest, PositionUpdatesStopAtTheFirstFailingElement) {
    // An empty list succeeds with the usual message.
    EXPECT_EQ(ok("update_task_positions", args({{"updates", Json::array()}})),
              Json({{"message", "Task positions updated successfully"}}));
    const struct {
        const char* refused_by;
        std::string status;
        std::optional<RefusedStatus::When> trigger;
        std::string cause;
    } cases[] = {
        // A NUL cannot be stored in a text column.
        {"client", std::string("do\0ne", 5), std::nullopt,
         "text parameter contains a NUL character, which PostgreSQL text cannot hold"},
        {"row", "refused", RefusedStatus::When::Written, "status refused"},
        {"commit", "refused", RefusedStatus::When::Committed, "status refused"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refused_by);
        // The client case installs no trigger, and the trigger of each other case is dropped when
        // refusal goes out of scope at the end of the iteration, before the next case creates its
        // own.
        std::optional<RefusedStatus> refusal;
        if (c.trigger) refusal.emplace(admin(), *c.trigger);
        std::vector<Json> ids;
        // Each case creates five fresh tasks, all at position 0 in backlog.
        for (const char* title : {"one", "two", "three", "four", "five"})
            ids.push_back(create({{"title", title}, {"status", "backlog"}}).at("id"));
        // Task i moves to position 10 + i, e.g. 12 for "three".
        const auto place = [&](std::size_t i, const std::string& status) {
            return Json{{"id", ids[i]}, {"position", 10 + static_cast<int>(i)}, {"status", status}};
        };

        // The element of "three" fails, after an element that matches no task.
        Json updates = {{{"id", 2147483647}, {"position", 1}, {"status", "done"}}};
        for (std::size_t i = 0; i < ids.size(); ++i)
            updates.push_back(place(i, i == 2 ? c.status : "done"));
        EXPECT_EQ(error("update_task_positions", args({{"updates", updates}})),
                  "Failed to update task position: " + c.cause);
        for (std::size_t i = 0; i < ids.size(); ++i) {
            SCOPED_TRACE(i);
            const Json row = stored_task(ids[i]);
            // Only "one" and "two" were applied, at 10 and 11; "three" and those after it keep
            // position 0 and backlog.
            EXPECT_EQ(row.at("position"), i < 2 ? 10 + static_cast<int>(i) : 0);
            EXPECT_EQ(row.at("status"), i < 2 ? "done" : "backlog");
        }

        // The next call is served, and each of its elements is a transaction of its own.
        updates = Json::array();
        for (std::size_t i = 0; i < ids.size(); ++i) updates.push_back(place(i, "today"));
        ok("update_task_positions", args({{"updates", updates}}));
        for (std::size_t i = 0; i < ids.size(); ++i)
            EXPECT_EQ(stored_task(ids[i]).at("status"), "today") << i;
        // xmin names the transaction that last wrote a row, so five distinct values mean that each
        // of the five updates committed on its own.
        const auto transactions =
            query("SELECT count(DISTINCT xmin::text)::int4 AS n FROM tasks WHERE id >= $1",
                  {Param::int4(ids.front().get<std::int32_t>())});
        ASSERT_EQ(transactions.size(), 1u);
        EXPECT_EQ(*transactions.front().int4("n"), 5);
    }
}

TEST_F(TasksCommandsTest, ClearColumnDeletesExactlyThatStatus) {
    // Statuses differing only in case or in a trailing space must survive the clearing of "today".
    for (const char* status : {"today", "Today", "today ", "done"})
        create({{"title", status}, {"status", status}});
    const Json message = {{"message", "Tasks cleared successfully"}};
    EXPECT_EQ(ok("clear_column_tasks", args({{"status", "today"}})), message);
    // Clearing a status that no task has still succeeds with the same message.
    EXPECT_EQ(ok("clear_column_tasks", args({{"status", "nobody has this"}})), message);
    EXPECT_THAT(listed_titles(), ::testing::UnorderedElementsAre("Today", "today ", "done"));
    // Clearing leaves updated_at untouched, on the cleared rows as on the others.
    for (const Json& row : stored("tasks", user.id))
        EXPECT_EQ(row.at("updated_at"), row.at("created_at"));
}

}  // namespace
}  // namespace wexo::testing
