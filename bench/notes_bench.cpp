#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include "auth/auth.h"
#include "database/database.h"
#include "inline_app.h"
#include "lib/dispatch.h"
#include "plain_libpq_notes.h"
#include "platform/shell/bridge.h"
#include "turns.h"

// get_notes for a user with 1,000 notes, through dispatch_command and the pool, beside the
// same statement through plain libpq with the rows written as JSON. Needs DATABASE_URL (run
// under tests/support/services.sh).
namespace wexo {
namespace {

constexpr int kNotes = 1000;

std::string database_url() {
    const char* url = std::getenv("DATABASE_URL");
    if (!url) throw std::runtime_error("DATABASE_URL is not set");
    return url;
}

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
        must(pool->execute("DELETE FROM notes WHERE user_id = $1", {Param::text(user_id)}));
        must(pool->execute("DELETE FROM users WHERE id = $1", {Param::text(user_id)}));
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

// The call through dispatch_command, in turns with the floor.
void BM_GetNotes(benchmark::State& state) {
    Fixture& f = fixture();
    std::unique_ptr<PGconn, decltype(&PQfinish)> connection(PQconnectdb(database_url().c_str()),
                                                            &PQfinish);
    if (PQstatus(connection.get()) != CONNECTION_OK) {
        state.SkipWithError("libpq cannot connect");
        return;
    }
    const Json args = {{"token", f.token}, {"userId", f.user_id}};
    auto responder = std::make_shared<WritingResponder>();
    bench::Turns turns;
    turns.add("dispatch", [&] {
        dispatch_command(f.app, {"get_notes", args, "main", responder});
        if (!responder->text.starts_with(R"({"ok":true)")) {
            state.SkipWithError(responder->text.c_str());
        }
        benchmark::DoNotOptimize(responder->text);
    });
    turns.add("libpq", [&] {
        std::string json = bench::notes_through_plain_libpq(connection.get(), f.user_id, kNotes);
        if (json.empty()) state.SkipWithError("select failed");
        benchmark::DoNotOptimize(json);
    });
    for (auto _ : state) turns.run_each();
    turns.report(state);
}
BENCHMARK(BM_GetNotes)->Unit(benchmark::kMillisecond)->Iterations(150);

}  // namespace
}  // namespace wexo
