#include "database/connection.h"

#include <poll.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>

#include "database/type_oids.h"

namespace wexo {

namespace {

constexpr std::string_view kMasked = "********";

std::string trimmed(std::string_view text) {
    const auto end = text.find_last_not_of(" \t\r\n");
    return std::string(end == std::string_view::npos ? "" : text.substr(0, end + 1));
}

std::string connection_error(PGconn* conn) {
    return trimmed(PQerrorMessage(conn));
}

// What a statement must answer: rows, or that it ran. Anything else is its failure, whether
// it runs alone or among others.
bool succeeded(const PGresult* result) {
    const auto status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    return status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK;
}

// The server's primary message reads best at the command boundary; the client's full text
// stands in when the server sent none, and the answer's status when neither says anything.
std::string result_error(PGconn* conn, const PGresult* result) {
    if (result) {
        if (const char* primary = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY)) {
            return trimmed(primary);
        }
        const std::string text = trimmed(PQresultErrorMessage(result));
        if (!text.empty()) return text;
    }
    std::string text = connection_error(conn);
    if (text.empty() && result) {
        text = std::string("unexpected answer: ") + PQresStatus(PQresultStatus(result));
    }
    return text;
}

// Waits until the socket is ready; false when poll fails.
bool wait_socket(PGconn* conn, short events) {
    pollfd descriptor{PQsocket(conn), events, 0};
    while (::poll(&descriptor, 1, -1) < 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

// Waits until the socket is ready or the deadline passes; false on time-out or poll failure.
bool wait_socket(PGconn* conn, short events, SteadyClock::time_point deadline) {
    pollfd descriptor{PQsocket(conn), events, 0};
    while (true) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - SteadyClock::now());
        if (left.count() <= 0) return false;
        const int ready = ::poll(&descriptor, 1, static_cast<int>(left.count()));
        if (ready > 0) return true;
        if (ready == 0 || errno != EINTR) return false;
    }
}

unsigned type_oid(Param::Type type) {
    switch (type) {
        case Param::Type::Text:
            return oid::kText;
        case Param::Type::Int4:
            return oid::kInt4;
        case Param::Type::Bool:
            return oid::kBool;
        case Param::Type::TextArray:
            return oid::kTextArray;
        case Param::Type::Jsonb:
            return oid::kJsonb;
        case Param::Type::Timestamptz:
            return oid::kTimestamptz;
    }
    return 0;
}

struct Span {
    std::size_t at;
    std::size_t length;
};

// Where a connection URL holds a password: between the first ":" after "//" and the last "@"
// before the query, and as the query's `password` values; in the order they stand.
std::vector<Span> password_spans(std::string_view url) {
    std::vector<Span> spans;
    const auto query = url.find('?');
    const auto authority = url.find("//");
    const auto at = url.substr(0, query).rfind('@');
    if (authority != std::string_view::npos && at != std::string_view::npos && at > authority) {
        const auto colon = url.find(':', authority + 2);
        if (colon != std::string_view::npos && colon + 1 < at) {
            spans.push_back({colon + 1, at - colon - 1});
        }
    }
    if (query == std::string_view::npos) return spans;
    constexpr std::string_view kKey = "password=";
    for (auto field = query + 1; field < url.size();) {
        const auto end = std::min(url.find('&', field), url.size());
        if (url.substr(field, end - field).starts_with(kKey) && end > field + kKey.size()) {
            spans.push_back({field + kKey.size(), end - field - kKey.size()});
        }
        field = end + 1;
    }
    return spans;
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
    for (auto found = text.find(from); found != std::string::npos;
         found = text.find(from, found + to.size())) {
        text.replace(found, from.size(), to);
    }
}

// libpq quotes the part of a URL it cannot read: the whole URL, or a password that does not
// decode. Either way the password is masked, so that no diagnostic carries it.
std::string without_passwords(std::string text, std::string_view url) {
    const auto spans = password_spans(url);
    if (spans.empty()) return text;
    std::string masked(url);
    for (auto span = spans.rbegin(); span != spans.rend(); ++span) {
        masked.replace(span->at, span->length, kMasked);
    }
    replace_all(text, url, masked);
    for (const auto& span : spans) {
        const std::string password(url.substr(span.at, span.length));
        replace_all(text, '"' + password + '"', '"' + std::string(kMasked) + '"');
    }
    return text;
}

}  // namespace

Status<> validate_connection_url(const std::string& url) {
    if (url.empty()) return failure("invalid connection URL: empty");
    if (!url.starts_with("postgresql://") && !url.starts_with("postgres://")) {
        return failure("invalid connection URL: the scheme must be postgresql:// or postgres://");
    }
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(url.c_str(), &error);
    if (!options) {
        std::string text = error ? without_passwords(trimmed(error), url) : "out of memory";
        PQfreemem(error);
        return failure("invalid connection URL: " + text);
    }
    PQconninfoFree(options);
    return Ok{};
}

Result<std::unique_ptr<Connection>> Connection::open(const std::string& url,
                                                     SteadyClock::time_point deadline) {
    // Dates come back in ISO form whatever the server's default; the URL may still override
    // it. Texts are always exchanged as UTF-8.
    const std::array<const char*, 4> keywords{"options", "dbname", "client_encoding", nullptr};
    const std::array<const char*, 4> values{"-c DateStyle=ISO", url.c_str(), "UTF8", nullptr};
    auto connection =
        std::make_unique<Connection>(PQconnectStartParams(keywords.data(), values.data(), 1));
    PGconn* conn = connection->conn_.get();
    if (!conn) return failure("out of memory while connecting");
    if (PQstatus(conn) == CONNECTION_BAD) return failure(connection_error(conn));
    PostgresPollingStatusType state = PGRES_POLLING_WRITING;
    while (true) {
        if (state == PGRES_POLLING_OK) break;
        if (state == PGRES_POLLING_FAILED) return failure(connection_error(conn));
        if (!wait_socket(conn, state == PGRES_POLLING_READING ? POLLIN : POLLOUT, deadline)) {
            return failure(std::string(kPoolTimedOut));
        }
        state = PQconnectPoll(conn);
    }
    connection->opened_at_ = SteadyClock::now();
    return connection;
}

bool Connection::ping(SteadyClock::time_point deadline) {
    PGconn* conn = conn_.get();
    if (broken() || !PQsendQuery(conn, "")) return false;
    bool answered = false;
    while (true) {
        const int flushed = PQflush(conn);
        if (flushed < 0) return false;
        if (flushed == 0 && !PQisBusy(conn)) {
            PgResult result(PQgetResult(conn));
            if (!result) return answered;
            answered = PQresultStatus(result.get()) == PGRES_EMPTY_QUERY;
            if (!answered) return false;
            continue;
        }
        if (!wait_socket(conn, static_cast<short>(flushed ? POLLIN | POLLOUT : POLLIN), deadline) ||
            !PQconsumeInput(conn)) {
            return false;
        }
    }
}

// Parameters as libpq takes them; the values point into the Params.
struct Connection::BoundParams {
    std::vector<Oid> types;
    std::vector<const char*> values;

    // The parameters, or why the first that cannot be sent cannot.
    static Result<BoundParams> of(const std::vector<Param>& params) {
        BoundParams bound;
        bound.types.reserve(params.size());
        bound.values.reserve(params.size());
        for (const auto& param : params) {
            if (param.error()) return failure(*param.error());
            bound.types.push_back(type_oid(param.type()));
            bound.values.push_back(param.wire_text() ? param.wire_text()->c_str() : nullptr);
        }
        return bound;
    }
    int count() const { return static_cast<int>(types.size()); }
};

bool Connection::broken() const {
    PGconn* conn = conn_.get();
    return PQstatus(conn) != CONNECTION_OK || PQpipelineStatus(conn) != PQ_PIPELINE_OFF ||
           PQtransactionStatus(conn) != PQTRANS_IDLE;
}

Result<PgResult> Connection::exec(std::string_view sql, const std::vector<Param>& params) {
    auto bound = BoundParams::of(params);
    if (!bound) return failure(std::move(bound).error());
    const std::string statement(sql);
    PgResult result(PQexecParams(conn_.get(), statement.c_str(), bound->count(),
                                 bound->types.data(), bound->values.data(), nullptr, nullptr, 0));
    if (!succeeded(result.get())) return failure(result_error(conn_.get(), result.get()));
    return result;
}

Result<PgResult> Connection::exec_before(std::string_view sql, const std::vector<Param>& params,
                                         SteadyClock::time_point deadline) {
    // Rounded down, so that the statement cannot outlive the deadline; 0 would mean no limit.
    const auto left = std::chrono::floor<std::chrono::milliseconds>(deadline - SteadyClock::now());
    if (left.count() <= 0) return failure(std::string(kPoolTimedOut));
    const std::vector<Param> limit{Param::text(std::to_string(left.count()))};
    auto bound_limit = BoundParams::of(limit);
    auto bound = BoundParams::of(params);
    if (!bound) return failure(std::move(bound).error());
    if (!bound_limit) return failure(std::move(bound_limit).error());
    const std::string statement(sql);
    return pipeline({{"BEGIN"},
                     {"SELECT set_config('statement_timeout', $1, true)", &*bound_limit},
                     {statement.c_str(), &*bound},
                     {"COMMIT"}},
                    2);
}

bool chains_commits(int server_version) {
    return server_version >= 120000;
}

Status<> Connection::exec_each(std::string_view sql,
                               const std::vector<std::vector<Param>>& param_lists) {
    if (!chains_commits(PQserverVersion(conn_.get()))) {
        for (const auto& params : param_lists) {
            if (auto done = exec(sql, params); !done) return failure(std::move(done).error());
        }
        return Ok{};
    }
    // A statement whose parameters cannot be sent fails there; the ones before it still run.
    std::vector<BoundParams> bound;
    bound.reserve(param_lists.size());
    std::optional<std::string> unsendable;
    for (const auto& params : param_lists) {
        auto one = BoundParams::of(params);
        if (!one) {
            unsendable = std::move(one).error();
            break;
        }
        bound.push_back(std::move(*one));
    }
    if (!bound.empty()) {
        // Each statement commits on its own, and after an error the server skips everything up
        // to the sync, so no later statement runs.
        const std::string statement(sql);
        std::vector<Piped> statements{{"BEGIN"}};
        statements.reserve(2 * bound.size() + 1);
        for (std::size_t at = 0; at < bound.size(); ++at) {
            statements.push_back({statement.c_str(), &bound[at]});
            statements.push_back({at + 1 < bound.size() ? "COMMIT AND CHAIN" : "COMMIT"});
        }
        if (auto run = pipeline(statements, statements.size()); !run) {
            return failure(std::move(run).error());
        }
    }
    if (unsendable) return failure(std::move(*unsendable));
    return Ok{};
}

Result<PgResult> Connection::pipeline(const std::vector<Piped>& statements, std::size_t kept) {
    PGconn* conn = conn_.get();
    if (!PQenterPipelineMode(conn)) return failure(connection_error(conn));
    // Sent without blocking, the answers read meanwhile, so that neither side waits on the
    // other with full buffers.
    PQsetnonblocking(conn, 1);
    bool sent = true;
    for (const Piped& statement : statements) {
        const BoundParams* params = statement.params;
        sent =
            PQsendQueryParams(conn, statement.sql, params ? params->count() : 0,
                              params ? params->types.data() : nullptr,
                              params ? params->values.data() : nullptr, nullptr, nullptr, 0) == 1;
        if (!sent) break;
    }
    sent = sent && PQpipelineSync(conn) == 1;
    for (int flushed = sent ? PQflush(conn) : -1; flushed == 1; flushed = PQflush(conn)) {
        sent = wait_socket(conn, POLLIN | POLLOUT) && PQconsumeInput(conn);
        if (!sent) break;
    }
    PQsetnonblocking(conn, 0);
    std::optional<std::string> error;
    if (!sent) error = connection_error(conn);
    PgResult kept_result;
    std::size_t at = 0;
    // Each statement answers with its result and a null; the sync closes the pipeline.
    while (sent) {
        PgResult result(PQgetResult(conn));
        if (!result) {
            if (PQstatus(conn) == CONNECTION_OK) continue;
            if (!error) error = connection_error(conn);
            break;
        }
        const auto status = PQresultStatus(result.get());
        if (status == PGRES_PIPELINE_SYNC) break;
        if (!succeeded(result.get()) && !error) error = result_error(conn, result.get());
        if (at++ == kept) kept_result = std::move(result);
    }
    PQexitPipelineMode(conn);
    // A failed statement leaves its transaction aborted; ending it lets the connection be reused.
    if (PQtransactionStatus(conn) == PQTRANS_INERROR) PgResult(PQexec(conn, "ROLLBACK"));
    if (error) return failure(std::move(*error));
    return kept_result;
}

}  // namespace wexo
