#pragma once

// One PostgreSQL connection and its statements.

#include <libpq-fe.h>

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "database/database.h"

namespace wexo {

using SteadyClock = std::chrono::steady_clock;

struct PgResultDeleter {
    void operator()(PGresult* result) const { PQclear(result); }
};
using PgResult = std::unique_ptr<PGresult, PgResultDeleter>;

// Checks that a connection URL parses, without connecting; libpq itself would take an empty
// text as "use the defaults".
Status<> validate_connection_url(const std::string& url);

// Whether a server of this version (in PQserverVersion's form, 0 when unknown) ends a transaction
// and begins the next in one statement, "COMMIT AND CHAIN" (PostgreSQL 12 and later), on which
// the one-round-trip run of Connection::exec_each rests.
bool chains_commits(int server_version);

// One libpq connection.
class Connection {
  public:
    // Takes ownership of the libpq connection.
    explicit Connection(PGconn* conn) : conn_(conn), opened_at_(SteadyClock::now()) {}

    // Connects without blocking past the deadline; a server that accepts the socket and never
    // answers ends in kPoolTimedOut.
    static Result<std::unique_ptr<Connection>> open(const std::string& url,
                                                    SteadyClock::time_point deadline);

    // An empty query answered by the server before the deadline.
    bool ping(SteadyClock::time_point deadline);

    // A successful result, or the server's or the client's error text.
    Result<PgResult> exec(std::string_view sql, const std::vector<Param>& params);

    // Like exec, for a statement that must end by the deadline: it runs in a transaction of its
    // own whose statement time-out is the time left, so that the server cancels it, and nothing
    // is committed, once that runs out; the setting ends with the transaction. One round trip
    // (one more to end a transaction that failed). Fails with kPoolTimedOut, unsent, when no
    // time is left.
    Result<PgResult> exec_before(std::string_view sql, const std::vector<Param>& params,
                                 SteadyClock::time_point deadline);

    // Runs the statement once for each parameter list, in order, each committed on its own as
    // if autocommitted: all sent at once in one pipeline, or one by one on a server before
    // PostgreSQL 12. The first that fails, by the rule of exec, ends the run: those before it
    // stay committed, it and those after it are not applied. Gives the first failure's text.
    Status<> exec_each(std::string_view sql, const std::vector<std::vector<Param>>& param_lists);

    // The connection no longer talks to the server, or was left in a transaction or a
    // pipeline, and must not be reused.
    bool broken() const;
    SteadyClock::time_point opened_at() const { return opened_at_; }

  private:
    struct BoundParams;
    struct Piped {
        const char* sql;
        const BoundParams* params = nullptr;
    };
    // Sends the statements at once, followed by one sync, and reads every answer. Gives the
    // result of the statement numbered `kept` (none when there is no such statement), or the
    // first failure's text.
    Result<PgResult> pipeline(const std::vector<Piped>& statements, std::size_t kept);

    struct PgConnDeleter {
        void operator()(PGconn* conn) const { PQfinish(conn); }
    };

    std::unique_ptr<PGconn, PgConnDeleter> conn_;
    SteadyClock::time_point opened_at_;
};

}  // namespace wexo
