/*
 * Stores and serves a user's connections to outside providers in the mcp_auth table, one SQL
 * statement per command. Every statement returns the same column list, so decode_mcp_auth can read
 * any row. Create and update seal the tokens with the cipher before writing them. Answers go
 * through mcp_auth_response rather than the raw row. Testing a connection works only for GitHub
 * and answers through a callback.
 */
#include "mcp_auth/mcp_auth.h"

#include "records/json_values.h"
#include "records/row_reader.h"

namespace wexo::mcp_auth {
namespace {

// Every statement reads the same eleven columns back, in this order.
const std::string kColumns =
    "id, user_id, provider, provider_user_id, provider_username, access_token, refresh_token, "
    "token_expires_at, provider_data, created_at, updated_at";
const std::string kListStatement =
    "SELECT " + kColumns + " FROM mcp_auth WHERE user_id = $1 ORDER BY created_at DESC";
// Several rows may match; find_mcp_connection takes the first one that fetch_optional returns.
const std::string kLookUpStatement =
    "SELECT " + kColumns + " FROM mcp_auth WHERE user_id = $1 AND provider = $2";
const std::string kInsertStatement =
    "INSERT INTO mcp_auth ( user_id, provider, provider_user_id, provider_username, "
    "access_token, refresh_token, token_expires_at, provider_data ) "
    "VALUES ($1, $2, $3, $4, $5, $6, $7, $8) RETURNING " +
    kColumns;
// COALESCE keeps the stored value for any parameter bound as NULL, so an update can change only
// some columns. For example, a new access token with no refresh token leaves the old refresh token
// in place.
const std::string kUpdateStatement =
    "UPDATE mcp_auth SET access_token = COALESCE($1, access_token), "
    "refresh_token = COALESCE($2, refresh_token), "
    "token_expires_at = COALESCE($3, token_expires_at), "
    "provider_data = COALESCE($4, provider_data) "
    "WHERE user_id = $5 AND provider = $6 RETURNING " +
    kColumns;

constexpr auto connection_answer = answered<decode_mcp_auth, mcp_auth_response>;

// Of the profile the page sends only the e-mail address, the login and the name are kept; the
// login is the connection's own user name.
Json stored_provider_data(const CreateMcpAuthRequest& request) {
    // A key is read only from an object. A missing key or a non-object profile gives null, so the
    // stored document always has exactly these three keys.
    const auto member = [&](const char* key) {
        const Json& data = request.provider_data;
        return data.is_object() && data.contains(key) ? data.at(key) : Json(nullptr);
    };
    return Json{{"email", member("email")},
                {"login", optional_json(request.provider_username)},
                {"name", member("name")}};
}

}  // namespace

Result<std::optional<McpAuth>> find_mcp_connection(DatabasePool& db, const std::string& user_id,
                                                   const std::string& provider) {
    // No matching row is returned as an empty optional, meaning no connection, not as a failure.
    auto row = db.fetch_optional(kLookUpStatement, {Param::text(user_id), Param::text(provider)});
    if (!row) return failure("Failed to fetch MCP connection: " + row.error());
    if (!*row) return std::optional<McpAuth>();
    // A row that cannot be decoded is a failure with the same prefix, not an absent connection.
    auto connection = decode_one(**row, decode_mcp_auth, "Failed to fetch MCP connection: ");
    if (!connection) return failure(connection.error());
    return std::optional<McpAuth>(std::move(*connection));
}

CommandResult get_mcp_connections(DatabasePool& db, const std::string& user_id) {
    auto rows = db.fetch_all(kListStatement, {Param::text(user_id)});
    if (!rows) return failure("Failed to fetch MCP connections: " + rows.error());
    auto connections = decode_rows(*rows, decode_mcp_auth);
    if (!connections) return failure("Failed to fetch MCP connections: " + connections.error());
    // Starting from Json::array() makes a user with no connections get [] rather than null.
    Json list = Json::array();
    for (const McpAuth& connection : *connections) list.push_back(mcp_auth_response(connection));
    return list;
}

CommandResult get_mcp_connection(DatabasePool& db, const std::string& user_id,
                                 const std::string& provider) {
    auto connection = find_mcp_connection(db, user_id, provider);
    if (!connection) return failure(connection.error());
    // An absent connection answers null, not an error.
    if (!*connection) return Json(nullptr);
    return mcp_auth_response(**connection);
}

CommandResult create_mcp_connection(DatabasePool& db, const TokenCipher& cipher,
                                    const std::string& user_id,
                                    const CreateMcpAuthRequest& request) {
    auto existing = find_mcp_connection(db, user_id, request.provider);
    if (!existing) return failure(existing.error());
    // A duplicate is answered before any token is sealed or any row is written.
    if (*existing) return failure("Connection for " + request.provider + " already exists");

    // Sealing receives the user id and the provider along with both tokens, and a sealing failure
    // stops the command before the insert.
    auto tokens =
        seal_tokens(cipher, request.access_token, request.refresh_token, user_id, request.provider);
    if (!tokens) return failure("Failed to create MCP connection: " + tokens.error());
    // The parameters follow $1 to $8 in the insert's column order, with the provider data already
    // reduced to email, login and name.
    auto row = db.fetch_one(
        kInsertStatement,
        {Param::text(user_id), Param::text(request.provider), Param::text(request.provider_user_id),
         Param::text(request.provider_username), Param::text(tokens->access_token),
         Param::text(tokens->refresh_token), Param::timestamptz(request.token_expires_at),
         Param::jsonb(stored_provider_data(request))});
    if (!row) return failure("Failed to create MCP connection: " + row.error());
    return decode_one(*row, connection_answer, "Failed to create MCP connection: ");
}

CommandResult update_mcp_connection(DatabasePool& db, const TokenCipher& cipher,
                                    const std::string& user_id, const std::string& provider,
                                    const UpdateMcpAuthRequest& request) {
    auto tokens =
        seal_tokens(cipher, request.access_token, request.refresh_token, user_id, provider);
    if (!tokens) return failure("Failed to update MCP connection: " + tokens.error());
    auto row = db.fetch_optional(
        kUpdateStatement,
        {Param::text(tokens->access_token), Param::text(tokens->refresh_token),
         Param::timestamptz(request.token_expires_at), Param::jsonb(request.provider_data),
         Param::text(user_id), Param::text(provider)});
    if (!row) return failure("Failed to update MCP connection: " + row.error());
    // An update that matched no row answers not found rather than success.
    if (!*row) return failure("MCP connection not found for provider: " + provider);
    return decode_one(**row, connection_answer, "Failed to update MCP connection: ");
}

CommandResult delete_mcp_connection(DatabasePool& db, const std::string& user_id,
                                    const std::string& provider) {
    // RETURNING id makes a delete that matched nothing come back as no row, which is answered as
    // not found.
    auto row =
        db.fetch_optional("DELETE FROM mcp_auth WHERE user_id = $1 AND provider = $2 RETURNING id",
                          {Param::text(user_id), Param::text(provider)});
    if (!row) return failure("Failed to delete MCP connection: " + row.error());
    if (!*row) return failure("MCP connection not found for provider: " + provider);
    return Json("MCP connection for " + provider + " deleted successfully");
}

void test_mcp_connection(DatabasePool&, const GithubApi& github, const std::string& provider,
                         const std::string& access_token, Answer answer) {
    // Any provider but exactly "github" is answered at once with a failure, and no request is
    // sent.
    if (provider != "github") return answer(failure("Unsupported provider: " + provider));
    // answer is moved into the callback, which test_token calls exactly once from any thread, so
    // the command answers from there.
    github.test_token(access_token, [answer = std::move(answer)](Result<bool> works) {
        // A transport failure passes on the HTTP client's text, while a token GitHub rejects is
        // answered as false, not as a failure.
        if (!works) return answer(failure(std::move(works).error()));
        answer(Json(*works));
    });
}

}  // namespace wexo::mcp_auth
