/*
 * Times the board's position save three ways against one real database. A static Board is built on
 * first use: it clears and recreates a test user with 500 tasks, signs a token, and gives its pool
 * to an in-process app. Each iteration pauses the clock to build fresh arguments: a JSON request
 * for dispatch_command, and plain text parameters for libpq. It then has bench::Turns run
 * dispatch, the libpq pipeline and one libpq statement in that order. CheckingResponder catches
 * the dispatch reply, and any failing way ends the run with SkipWithError.
 */
#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "auth/auth.h"
#include "database/database.h"
#include "database_urls.h"
#include "inline_app.h"
#include "lib/dispatch.h"
#include "turns.h"

// The board's save, update_task_positions with every card of a board of 500, through
// dispatch_command and the pool, in turns with libpq alone: the same 500 statements in one
// pipeline with one sync (one round trip and their execution), and one of them on its own (one
// statement's round trip). Needs DATABASE_URL (run under tests/support/services.sh).
namespace wexo {
namespace {

constexpr int kCards = 500;
// Parameters go in order $1 position, $2 status, $3 id, $4 user_id; send_plain and one_plain build
// their value arrays in this same order.
constexpr const char* kUpdate =
    "UPDATE tasks SET position = $1, status = $2, updated_at = CURRENT_TIMESTAMP "
    "WHERE id = $3 AND user_id = $4";
constexpr const char* kStatuses[] = {"backlog", "this_week", "today", "done"};

using bench::admin_database_url;
using bench::database_url;

// Holds everything the timed ways share: the app, its pool, the test user, that user's token, and
// the task ids in the order the insert returned them.
struct Board {
    InlineApp app;
    std::shared_ptr<DatabasePool> pool;
    std::string user_id = "user_be0002";
    std::string token;
    std::vector<std::int32_t> task_ids;

    Board() {
        auto connected = DatabasePool::connect(database_url());
        if (!connected) throw std::runtime_error(connected.error());
        pool = *connected;
        // must turns a failed Result into an exception carrying its error text, and otherwise
        // unwraps the value.
        const auto must = [](auto result) {
            if (!result) throw std::runtime_error(result.error());
            return std::move(*result);
        };
        {
            // The admin connection lives only in this block. It deletes whatever an earlier run
            // left for the same user id, so each run starts from a fresh user with no tasks.
            auto admin = DatabasePool::connect(admin_database_url());
            if (!admin) throw std::runtime_error(admin.error());
            must((*admin)->execute("DELETE FROM tasks WHERE user_id = $1", {Param::text(user_id)}));
            must((*admin)->execute("DELETE FROM users WHERE id = $1", {Param::text(user_id)}));
        }
        must(pool->execute(
            "INSERT INTO users (id, email, username, password, is_verified, is_active) "
            "VALUES ($1, 'board@example.com', 'board', 'unused', false, true)",
            {Param::text(user_id)}));
        // generate_series(1, 500) makes tasks titled "Card 1" to "Card 500" with positions 1 to
        // 500, all in backlog. RETURNING hands back their ids.
        const auto rows = must(pool->fetch_all(
            "INSERT INTO tasks (user_id, title, status, position) "
            "SELECT $1, 'Card ' || n, 'backlog', n FROM generate_series(1, $2) AS n "
            "RETURNING id",
            {Param::text(user_id), Param::int4(kCards)}));
        for (const Row& row : rows) task_ids.push_back(must(row.int4("id")));
        // The token is signed by the app's own TokenSigner, so dispatch can check it.
        token = must(app.state().get<auth::TokenSigner>()->create(user_id, "board@example.com"));
        // The pool is handed to the app only after setup, so dispatched commands use the same
        // database as the libpq ways.
        app.state().manage(pool);
    }

    // Every card's place after a drop: spread over the four columns, shifted by `turn`.
    Json updates(int turn) const {
        // Positions are a rotation, so each value from 0 to 499 appears exactly once. For example,
        // with turn 3, card 0 gets position 3 and kStatuses[3] ("done"), and card 498 gets (501 %
        // 500) = 1 and kStatuses[501 % 4] ("this_week").
        Json list = Json::array();
        for (int at = 0; at < kCards; ++at) {
            list.push_back({{"id", task_ids[static_cast<std::size_t>(at)]},
                            {"position", (at + turn) % kCards},
                            {"status", kStatuses[(at + turn) % 4]}});
        }
        return list;
    }
};

// Keeps the last reply in answer: the resolved JSON, or the error text stored as a JSON string.
// The dispatch way reads answer as soon as dispatch_command returns.
class CheckingResponder : public shell::Responder {
  public:
    void resolve(Json value) override { answer = std::move(value); }
    void reject(std::string error) override { answer = std::move(error); }
    Json answer;
};

// Parameters are kept as text, because the libpq calls below send every parameter in text format.
struct PlainStatement {
    std::string position, id;
    std::string status;
};

// Json::at throws when an update lacks a key, so only well-formed updates, such as Board::updates
// produces, reach here.
std::vector<PlainStatement> plain_statements(const Json& updates) {
    std::vector<PlainStatement> statements;
    for (const Json& update : updates) {
        statements.push_back({std::to_string(update.at("position").get<int>()),
                              std::to_string(update.at("id").get<int>()),
                              update.at("status").get<std::string>()});
    }
    return statements;
}

bool send_plain(PGconn* connection, const PlainStatement& statement, const std::string& user) {
    const char* values[] = {statement.position.c_str(), statement.status.c_str(),
                            statement.id.c_str(), user.c_str()};
    // Null types, lengths and formats mean text parameters with types inferred by the server; the
    // final 0 asks for text results. A return of 1 only means the statement was queued.
    return PQsendQueryParams(connection, kUpdate, 4, nullptr, values, nullptr, nullptr, 0) == 1;
}

bool pipelined_plain(PGconn* connection, const std::vector<PlainStatement>& statements,
                     const std::string& user) {
    // Every statement is queued first and one sync follows, so all 500 go in one round trip. After
    // a failed send the && stops further sends.
    if (!PQenterPipelineMode(connection)) return false;
    bool ok = true;
    for (const PlainStatement& statement : statements)
        ok = ok && send_plain(connection, statement, user);
    ok = ok && PQpipelineSync(connection) == 1;
    // Results are read until the sync marker; the first result whose status is not COMMAND_OK ends
    // the reading.
    while (ok) {
        PGresult* result = PQgetResult(connection);
        // In pipeline mode a null result marks the end of one statement's results, not the end of
        // the pipeline, so reading goes on.
        if (!result) continue;
        const auto status = PQresultStatus(result);
        PQclear(result);
        if (status == PGRES_PIPELINE_SYNC) break;
        ok = status == PGRES_COMMAND_OK;
    }
    // Leaving pipeline mode is attempted even after a failure. The same connection then serves
    // libpq_one in ordinary mode.
    return PQexitPipelineMode(connection) == 1 && ok;
}

bool one_plain(PGconn* connection, const PlainStatement& statement, const std::string& user) {
    const char* values[] = {statement.position.c_str(), statement.status.c_str(),
                            statement.id.c_str(), user.c_str()};
    // PQexecParams blocks for one full round trip; a null result reports PGRES_FATAL_ERROR through
    // PQresultStatus, so ok is false then.
    PGresult* result = PQexecParams(connection, kUpdate, 4, nullptr, values, nullptr, nullptr, 0);
    const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
    PQclear(result);
    return ok;
}

void BM_UpdateTaskPositions(benchmark::State& state) {
    // Being static, the board and its database rows are built once and reused by every run of this
    // benchmark.
    static Board board;
    // The unique_ptr closes the connection with PQfinish on every return, including the skip
    // below.
    std::unique_ptr<PGconn, decltype(&PQfinish)> connection(PQconnectdb(database_url().c_str()),
                                                            &PQfinish);
    if (PQstatus(connection.get()) != CONNECTION_OK) {
        state.SkipWithError("libpq cannot connect");
        return;
    }
    auto responder = std::make_shared<CheckingResponder>();
    int turn = 0;
    Json args;
    std::vector<PlainStatement> plain;
    bench::Turns turns;
    // The three lambdas capture args, plain, responder and turn by reference, so each iteration's
    // refill is what they use.
    turns.add("dispatch", [&] {
        dispatch_command(board.app, {"update_task_positions", args, "main", responder});
        if (!responder->answer.is_object()) {
            state.SkipWithError(responder->answer.get<std::string>().c_str());
        }
    });
    turns.add("libpq_pipeline", [&] {
        if (!pipelined_plain(connection.get(), plain, board.user_id)) {
            state.SkipWithError("the pipeline failed");
        }
    });
    turns.add("libpq_one", [&] {
        if (!one_plain(connection.get(), plain.front(), board.user_id)) {
            state.SkipWithError("the statement failed");
        }
    });
    for (auto _ : state) {
        state.PauseTiming();
        // The two ways get successive turns. In the first iteration dispatch writes turn 1's
        // layout and libpq writes turn 2's.
        const Json updates = board.updates(++turn);
        args = {{"token", board.token}, {"userId", board.user_id}, {"updates", updates}};
        plain = plain_statements(board.updates(++turn));
        state.ResumeTiming();
        // Only run_each is timed. It runs dispatch, then the pipeline, then the single statement,
        // in the order they were added.
        turns.run_each();
    }
    turns.report(state);
}
// Each way is timed 40 times; after sorting, the reported median is element 20.
BENCHMARK(BM_UpdateTaskPositions)->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace
}  // namespace wexo
