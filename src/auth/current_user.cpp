/*
 * Answers the current-user command. The signer verifies the token, its sub claim names the user
 * row to fetch, and the decoded row is answered as a user response. Each step logs a line to
 * standard output. Query and decode failures share the "Database query failed: " prefix.
 */
#include <iostream>

#include "auth/auth.h"
#include "common/diagnostic_line.h"
#include "records/user.h"

namespace wexo::auth {
namespace {

CommandResult query_failure(const std::string& cause) {
    const std::string text = "Database query failed: " + cause;
    print_line(std::cout, text);
    return failure(text);
}

}  // namespace

CommandResult get_current_user(DatabasePool& db, const TokenSigner& signer,
                               const std::string& token) {
    // The token itself never reaches a log line.
    print_line(std::cout, "get_current_user called with token: ...");
    Result<Claims> claims = signer.verify(token);
    if (!claims) {
        print_line(std::cout, "JWT verification failed: " + claims.error());
        return failure(std::move(claims.error()));
    }
    print_line(std::cout, "JWT verified, user_id from claims.sub: " + claims->sub);

    Result<std::optional<Row>> row =
        db.fetch_optional("SELECT * FROM users WHERE id = $1", {Param::text(claims->sub)});
    if (!row) return query_failure(row.error());
    // A missing row is its own failure without the database prefix, distinct from a query error.
    if (!*row) {
        print_line(std::cout, "User not found for id: " + claims->sub);
        return failure("User not found");
    }
    Result<User> user = decode_user(**row);
    if (!user) return query_failure(user.error());
    print_line(std::cout, "User found: " + user->username + " (" + user->email + ")");
    return to_json(user_response(*user));
}

}  // namespace wexo::auth
