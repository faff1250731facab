#include <iostream>

#include "auth/auth.h"
#include "records/user.h"

namespace wexo::auth {
namespace {

// One diagnostic line, written whole and at once.
void say(const std::string& line) {
    std::cout << line + "\n" << std::flush;
}

CommandResult query_failure(const std::string& cause) {
    const std::string text = "Database query failed: " + cause;
    say(text);
    return failure(text);
}

}  // namespace

CommandResult get_current_user(DatabasePool& db, const std::string& token) {
    // The token itself never reaches a log line.
    say("get_current_user called with token: ...");
    Result<Claims> claims = verify_token(token);
    if (!claims) {
        say("JWT verification failed: " + claims.error());
        return failure(std::move(claims.error()));
    }
    say("JWT verified, user_id from claims.sub: " + claims->sub);

    Result<std::optional<Row>> row =
        db.fetch_optional("SELECT * FROM users WHERE id = $1", {Param::text(claims->sub)});
    if (!row) return query_failure(row.error());
    if (!*row) {
        say("User not found for id: " + claims->sub);
        return failure("User not found");
    }
    Result<User> user = decode_user(**row);
    if (!user) return query_failure(user.error());
    say("User found: " + user->username + " (" + user->email + ")");
    return to_json(user_response(*user));
}

}  // namespace wexo::auth
