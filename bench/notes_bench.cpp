#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "auth/auth.h"
#include "database/database.h"
#include "database_urls.h"
#include "inline_app.h"
#include "lib/dispatch.h"
#include "plain_libpq_notes.h"
#include "platform/shell/bridge.h"
#include "turns.h"

// get_notes for a user with 1,000 notes, through dispatch_command and the pool, beside the
// same statement through plain libpq with the rows written as JSON; and create_note beside the
// same INSERT through plain libpq. Needs DATABASE_URL (run
// under tests/support/services.sh).
namespace wexo {
namespace {

constexpr int kNotes = 1000;

using bench::admin_database_url;
using bench::database_url;

struct Fixture {
    InlineApp app;
    std::shared_ptr<DatabasePool> pool;
    std::string user_id = "user_be0001";
    std::string token;

    Fixture() {
        auto connected = DatabasePool::connect(database_url());
        if (!connected) throw std::runtime_error(connected.error());
        pool = *connected;
        const auto must = [](auto result) {
            if (!result) throw std::runtime_error(result.error());
        };
        {
            auto admin = DatabasePool::connect(admin_database_url());
            if (!admin) throw std::runtime_error(admin.error());
            must((*admin)->execute("DELETE FROM notes WHERE user_id = $1", {Param::text(user_id)}));
            must((*admin)->execute("DELETE FROM users WHERE id = $1", {Param::text(user_id)}));
        }
        must(pool->execute(
            "INSERT INTO users (id, email, username, password, is_verified, is_active) "
            "VALUES ($1, 'bench@example.com', 'bench', 'unused', false, true)",
            {Param::text(user_id)}));
        must(pool->execute(
            "INSERT INTO notes (user_id, title, content, tags, color, created_at) "
            "SELECT $1, 'Note ' || n, repeat('Meeting notes and follow-ups. ', 8), "
            "ARRAY['work', 'q' || (n % 4)], '#E5E7EB', now() - n * interval '1 minute' "
            "FROM generate_series(1, $2) AS n",
            {Param::text(user_id), Param::int4(kNotes)}));
        auto issued = app.state().get<auth::TokenSigner>()->create(user_id, "bench@example.com");
        if (!issued) throw std::runtime_error(issued.error());
        token = *issued;
        app.state().manage(pool);
    }
};

Fixture& fixture() {
    static Fixture shared;
    return shared;
}

// Takes the answer as the shell does: moved out, then written as the text the page reads.
class WritingResponder : public shell::Responder {
  public:
    void resolve(Json value) override { text = shell::value_answer(value); }
    void reject(std::string error) override { text = shell::error_answer(error); }
    std::string text;
};

// The command through dispatch_command, in turns with its floor on a plain libpq connection kept
// open; the floor tells whether its statement did what the command's does.
void in_turns_with_floor(benchmark::State& state, std::string command, const Json& args,
                         const std::function<bool(PGconn*)>& floor) {
    Fixture& f = fixture();
    std::unique_ptr<PGconn, decltype(&PQfinish)> connection(PQconnectdb(database_url().c_str()),
                                                            &PQfinish);
    if (PQstatus(connection.get()) != CONNECTION_OK) {
        state.SkipWithError("libpq cannot connect");
        return;
    }
    auto responder = std::make_shared<WritingResponder>();
    bench::Turns turns;
    turns.add("dispatch", [&] {
        dispatch_command(f.app, {command, args, "main", responder});
        if (!responder->text.starts_with(R"({"ok":true)")) {
            state.SkipWithError(responder->text.c_str());
        }
        benchmark::DoNotOptimize(responder->text);
    });
    turns.add("libpq", [&] {
        if (!floor(connection.get())) state.SkipWithError("the plain statement failed");
    });
    for (auto _ : state) turns.run_each();
    turns.report(state);
}

void BM_GetNotes(benchmark::State& state) {
    Fixture& f = fixture();
    in_turns_with_floor(
        state, "get_notes", {{"token", f.token}, {"userId", f.user_id}}, [&](PGconn* connection) {
            std::string json = bench::notes_through_plain_libpq(connection, f.user_id, kNotes);
            benchmark::DoNotOptimize(json);
            return !json.empty();
        });
}
BENCHMARK(BM_GetNotes)->Unit(benchmark::kMillisecond)->Iterations(150);

// Registered after BM_GetNotes, so the notes it adds (removed by the next run's fixture) do not
// change the list measured there.
void BM_CreateNote(benchmark::State& state) {
    Fixture& f = fixture();
    const Json request = {{"title", "Saved"},
                          {"content", "Line one\nLine two"},
                          {"tags", {"bench"}},
                          {"color", "#E0F2FE"}};
    in_turns_with_floor(
        state, "create_note", {{"token", f.token}, {"userId", f.user_id}, {"request", request}},
        [&](PGconn* connection) {
            const char* values[] = {f.user_id.c_str(), "Saved", "Line one\nLine two", "{bench}",
                                    "#E0F2FE"};
            std::unique_ptr<PGresult, decltype(&PQclear)> result(
                PQexecParams(connection,
                             "INSERT INTO notes (user_id, title, content, tags, color) "
                             "VALUES ($1, $2, $3, $4, $5) RETURNING *",
                             5, nullptr, values, nullptr, nullptr, 0),
                &PQclear);
            return PQresultStatus(result.get()) == PGRES_TUPLES_OK;
        });
}
BENCHMARK(BM_CreateNote)->Unit(benchmark::kMillisecond)->Iterations(300);

}  // namespace
}  // namespace wexo
