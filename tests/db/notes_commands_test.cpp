/*
 * Tests the note commands against the database as a signed-in user: creation defaults, byte-exact
 * storage, list order and filtering, soft deletion, partial updates, favourite toggling and
 * ownership checks. Stored rows are read directly through stored() and compared with the answers.
 * The last two tests call notes::create_note_within and notes::create_note directly. In one,
 * NotesLock holds the table locked from a separate session so that an insert outlasts its budget;
 * in the other, CallArrival backdates a call so that no time is left before it runs.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <chrono>
#include <memory>

#include "notes/notes.h"
#include "support/data_fixture.h"
#include "support/tricky_texts.h"

namespace wexo::testing {
namespace {

class NotesCommandsTest : public SignedInTest {
  protected:
    Json create(Json request) { return ok("create_note", args({{"request", std::move(request)}})); }
    // Scans the signed-in user's stored rows for the id and answers null when none matches.
    Json stored_note(std::int32_t id) {
        for (const Json& row : stored("notes", user.id))
            if (row.at("id") == id) return row;
        return nullptr;
    }
};

// An is_favorite given at creation is not kept: the note starts unfavourited and unarchived, with
// created_at equal to updated_at in UTC with a Z suffix, and its stored row is not deleted.
TEST_F(NotesCommandsTest, CreateWithTitleOnlyAnswersTheStoredRowWithDefaults) {
    const Json note = create({{"title", "Groceries"}, {"is_favorite", true}});
    EXPECT_THAT(keys_of(note), ::testing::ElementsAre("id", "title", "content", "tags",
                                                      "is_favorite", "is_archived", "color",
                                                      "reminder_at", "created_at", "updated_at"));
    EXPECT_EQ(note.at("title"), "Groceries");
    EXPECT_EQ(note.at("content"), nullptr);
    EXPECT_EQ(note.at("tags"), nullptr);
    EXPECT_EQ(note.at("color"), nullptr);
    EXPECT_EQ(note.at("reminder_at"), nullptr);
    EXPECT_EQ(note.at("is_favorite"), false);
    EXPECT_EQ(note.at("is_archived"), false);
    EXPECT_EQ(note.at("created_at"), note.at("updated_at"));
    EXPECT_THAT(note.at("created_at").get<std::string>(), ::testing::EndsWith("Z"));

    const Json row = stored_note(note.at("id"));
    EXPECT_EQ(row.at("user_id"), user.id);
    EXPECT_EQ(row.at("is_deleted"), false);
    EXPECT_EQ(row.at("deleted_at"), nullptr);
}

TEST_F(NotesCommandsTest, CreateStoresEveryGivenField) {
    const Json note = create(
        {{"title", "Trip"}, {"content", "Pack"}, {"tags", {"b", "a", "b"}}, {"color", "#E5E7EB"}});
    EXPECT_EQ(note.at("content"), "Pack");
    // Tags keep their order and their duplicates.
    EXPECT_EQ(note.at("tags"), Json::array({"b", "a", "b"}));
    EXPECT_EQ(note.at("color"), "#E5E7EB");
    // get_note answers exactly what create answered.
    EXPECT_EQ(ok("get_note", args({{"noteId", note.at("id")}})), note);
}

TEST_F(NotesCommandsTest, TextsAreStoredAndAnsweredByteForByte) {
    for (const std::string& text : tricky_texts()) {
        SCOPED_TRACE(Json(text).dump().substr(0, 60));
        // Every tricky text is kept unchanged in the title, content, each tag and the color, both
        // in the answer and in the stored row.
        const Json note =
            create({{"title", text}, {"content", text}, {"tags", {text, text}}, {"color", text}});
        for (const char* key : {"title", "content", "color"}) EXPECT_EQ(note.at(key), text) << key;
        EXPECT_EQ(note.at("tags"), Json::array({text, text}));
        const Json row = stored_note(note.at("id"));
        EXPECT_EQ(row.at("content"), text);
        EXPECT_EQ(ok("get_note", args({{"noteId", note.at("id")}})), note);
    }
}

// The list holds archived and favourite notes but leaves out the deleted note and another user's
// note. It is ordered by created_at, newest first, not by id.
TEST_F(NotesCommandsTest, ListIsNewestFirstWithFavouritesAndArchivedButNotDeleted) {
    EXPECT_EQ(ok("get_notes", args()), Json::array());
    const Json oldest = create({{"title", "oldest"}});
    const Json archived = create({{"title", "archived"}});
    const Json favourite = create({{"title", "favourite"}});
    const Json deleted = create({{"title", "deleted"}});
    ok("update_note", args({{"request", {{"id", archived.at("id")}, {"is_archived", true}}}}));
    ok("toggle_favorite", args({{"noteId", favourite.at("id")}}));
    ok("delete_note", args({{"noteId", deleted.at("id")}}));
    // Distinct creation times, against the order of the ids.
    const struct {
        const Json& note;
        const char* created_at;
    } times[] = {{oldest, "2025-01-01T00:00:00Z"},
                 {archived, "2025-03-01T00:00:00Z"},
                 {favourite, "2025-02-01T00:00:00Z"}};
    for (const auto& time : times)
        exec("UPDATE notes SET created_at = $1::timestamptz WHERE id = $2",
             {Param::text(std::string(time.created_at)),
              Param::int4(time.note.at("id").get<std::int32_t>())});
    // Created after the rewrite, with the current time, so it lists first.
    create({{"title", "newest"}});
    const Account other = sign_up();
    ok("create_note",
       {{"token", other.token}, {"userId", other.id}, {"request", {{"title", "not mine"}}}});

    std::vector<std::string> titles;
    for (const Json& note : ok("get_notes", args())) titles.push_back(note.at("title"));
    // newest (now), then archived (March), favourite (February), oldest (January).
    EXPECT_THAT(titles, ::testing::ElementsAre("newest", "archived", "favourite", "oldest"));
}

TEST_F(NotesCommandsTest, SoftDeletionHidesTheNoteButKeepsTheRowReachable) {
    const Json note = create({{"title", "to delete"}});
    const Json id = note.at("id");
    EXPECT_EQ(ok("delete_note", args({{"noteId", id}})),
              Json({{"message", "Note deleted successfully"}}));

    const Json row = stored_note(id);
    EXPECT_EQ(row.at("is_deleted"), true);
    EXPECT_NE(row.at("deleted_at"), nullptr);
    // Deleting leaves updated_at as it was, still equal to created_at.
    EXPECT_EQ(row.at("updated_at"), stored_note(id).at("created_at"));
    EXPECT_EQ(error("get_note", args({{"noteId", id}})), "Note not found");
    EXPECT_EQ(ok("get_notes", args()), Json::array());

    // Changes still reach it by id, and deleting again moves deleted_at.
    EXPECT_EQ(
        ok("update_note", args({{"request", {{"id", id}, {"title", "renamed"}}}})).at("title"),
        "renamed");
    EXPECT_EQ(ok("toggle_favorite", args({{"noteId", id}})).at("is_favorite"), true);
    ok("delete_note", args({{"noteId", id}}));
    // The second delete moves deleted_at later; the stored text form orders by time, as the toggle
    // test notes.
    EXPECT_GT(stored_note(id).at("deleted_at").get<std::string>(),
              row.at("deleted_at").get<std::string>());
    EXPECT_EQ(stored_note(id).at("is_deleted"), true);
}

TEST_F(NotesCommandsTest, UpdateSetsGivenValuesAndNeverClearsOne) {
    const Json note =
        create({{"title", "Draft"}, {"content", "Body"}, {"tags", {"keep"}}, {"color", "#111111"}});
    const Json id = note.at("id");

    // An update that carries only the id changes nothing but updated_at.
    const Json only_id = ok("update_note", args({{"request", {{"id", id}}}}));
    Json expected = note;
    expected["updated_at"] = only_id.at("updated_at");
    EXPECT_EQ(only_id, expected);
    EXPECT_NE(only_id.at("updated_at"), note.at("updated_at"));

    // Null values leave their fields as they were, and tags stay unchanged even when a new list is
    // given.
    const Json nulls = ok("update_note", args({{"request",
                                                {{"id", id},
                                                 {"title", nullptr},
                                                 {"content", nullptr},
                                                 {"tags", {"ignored"}},
                                                 {"is_favorite", nullptr},
                                                 {"color", nullptr}}}}));
    EXPECT_EQ(nulls.at("title"), "Draft");
    EXPECT_EQ(nulls.at("content"), "Body");
    EXPECT_EQ(nulls.at("color"), "#111111");
    EXPECT_EQ(nulls.at("tags"), Json::array({"keep"}));

    // An empty content string is a value and is set, unlike null; created_at never moves.
    const Json changed = ok("update_note", args({{"request",
                                                  {{"id", id},
                                                   {"title", "Final"},
                                                   {"content", ""},
                                                   {"is_favorite", true},
                                                   {"is_archived", true},
                                                   {"color", "#222222"}}}}));
    EXPECT_EQ(changed.at("title"), "Final");
    EXPECT_EQ(changed.at("content"), "");
    EXPECT_EQ(changed.at("is_favorite"), true);
    EXPECT_EQ(changed.at("is_archived"), true);
    EXPECT_EQ(changed.at("color"), "#222222");
    EXPECT_EQ(changed.at("tags"), Json::array({"keep"}));
    EXPECT_EQ(changed.at("created_at"), note.at("created_at"));
}

TEST_F(NotesCommandsTest, ToggleFavoriteTwiceRestoresTheFlag) {
    const Json id = create({{"title", "Star"}}).at("id");
    // updated_at is read after each step, so each toggle can be shown to move it forward.
    const std::string created = stored_note(id).at("updated_at");
    EXPECT_EQ(ok("toggle_favorite", args({{"noteId", id}})).at("is_favorite"), true);
    const std::string first = stored_note(id).at("updated_at");
    EXPECT_EQ(ok("toggle_favorite", args({{"noteId", id}})).at("is_favorite"), false);
    // The stored form ("+00:00" after the fraction) orders as text.
    EXPECT_LT(created, first);
    EXPECT_LT(first, stored_note(id).at("updated_at").get<std::string>());
}

// Another user's note and an id at the int32 maximum, 2147483647, fail alike in all four commands,
// and the foreign row stays untouched.
TEST_F(NotesCommandsTest, UnknownAndForeignNotesAreNotFound) {
    const Account other = sign_up();
    const Json foreign =
        ok("create_note",
           {{"token", other.token}, {"userId", other.id}, {"request", {{"title", "theirs"}}}})
            .at("id");
    for (const Json& id : {foreign, Json(2147483647)}) {
        SCOPED_TRACE(id.dump());
        EXPECT_EQ(error("get_note", args({{"noteId", id}})), "Note not found");
        EXPECT_EQ(error("update_note", args({{"request", {{"id", id}, {"title", "x"}}}})),
                  "Note not found");
        EXPECT_EQ(error("toggle_favorite", args({{"noteId", id}})), "Note not found");
        EXPECT_EQ(error("delete_note", args({{"noteId", id}})), "Note not found");
    }
    const Json theirs = stored("notes", other.id).at(0);
    EXPECT_EQ(theirs.at("title"), "theirs");
    EXPECT_EQ(theirs.at("is_favorite"), false);
    EXPECT_EQ(theirs.at("is_deleted"), false);
}

// The notes table held in SHARE mode by a session of the test's own while it lives: inserts into
// it wait meanwhile.
class NotesLock {
  public:
    // Opens a separate libpq connection, begins a transaction and takes a SHARE lock, which
    // conflicts with the ROW EXCLUSIVE lock an INSERT needs. The transaction is never committed,
    // so the lock lasts until PQfinish closes the connection. Failures are recorded with EXPECT
    // and construction goes on.
    NotesLock() : connection_(PQconnectdb(database_url().c_str()), &PQfinish) {
        EXPECT_EQ(PQstatus(connection_.get()), CONNECTION_OK);
        for (const char* sql : {"BEGIN", "LOCK TABLE notes IN SHARE MODE"}) {
            std::unique_ptr<PGresult, decltype(&PQclear)> result(PQexec(connection_.get(), sql),
                                                                 &PQclear);
            EXPECT_EQ(PQresultStatus(result.get()), PGRES_COMMAND_OK)
                << PQerrorMessage(connection_.get());
        }
    }

  private:
    std::unique_ptr<PGconn, decltype(&PQfinish)> connection_;
};

// Inside the lock's scope the insert waits, reaches its 300 ms statement timeout and commits
// nothing. Afterwards the same pooled connection runs a 0.6 s sleep, twice the budget, to the end,
// so the timeout did not outlive the insert.
TEST_F(NotesCommandsTest, InsertHeldPastItsBudgetIsCancelledAndCommitsNothing) {
    using namespace std::chrono_literals;
    constexpr auto kBudget = 300ms;
    // Answers the pid column of a one-row query, or 0 after recording a failure.
    const auto backend = [&](const char* sql) -> std::int32_t {
        auto row = db->fetch_one(sql, {});
        EXPECT_TRUE(row) << row.error();
        return row ? *row->int4("pid") : 0;
    };
    const std::int32_t before = backend("SELECT pg_backend_pid() AS pid");
    // Given a value first so that it can be assigned inside the scope below.
    CommandResult answer = Json();
    {
        NotesLock lock;
        answer = notes::create_note_within(
            *db, user.id, {"held", std::nullopt, std::nullopt, std::nullopt}, kBudget);
    }
    ASSERT_FALSE(answer) << answer->dump();
    EXPECT_EQ(answer.error(),
              "Failed to create note: canceling statement due to statement timeout");
    EXPECT_EQ(count_rows("notes"), 0);
    // The same pooled connection, its limit gone with the insert: a longer statement runs whole.
    EXPECT_EQ(backend("SELECT pg_backend_pid() AS pid, pg_sleep(0.6)"), before);
    EXPECT_EQ(create({{"title", "saved"}}).at("title"), "saved");
}

// A save that waited its turn past its budget is never sent: its page has saved again by then.
TEST_F(NotesCommandsTest, ASaveThatArrivedPastItsBudgetCommitsNothing) {
    CommandResult answer = Json();
    {
        // Dates the call's arrival a full kCreateNoteBudget in the past, so create_note has no
        // time left when it asks the pool for a connection. The backdating applies only while the
        // object lives.
        const CallArrival arrival(std::chrono::steady_clock::now() - notes::kCreateNoteBudget);
        answer =
            notes::create_note(*db, user.id, {"late", std::nullopt, std::nullopt, std::nullopt});
    }
    ASSERT_FALSE(answer) << answer->dump();
    EXPECT_EQ(answer.error(),
              "Failed to create note: pool timed out while waiting for an open connection");
    // The refused save left no row behind.
    EXPECT_EQ(count_rows("notes"), 0);
}

}  // namespace
}  // namespace wexo::testing
