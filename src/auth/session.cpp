/*
 * Checks that a token verifies under the configured key and that its sub claim is the given user
 * id, answering "Invalid token" when the ids differ.
 */
#include "auth/auth.h"

namespace wexo::auth {

Status<> check_session(const std::string& token, const std::string& user_id) {
    Result<Claims> claims = verify_token(token);
    if (!claims) return failure(std::move(claims.error()));
    if (claims->sub != user_id) return failure("Invalid token");
    return Ok{};
}

}  // namespace wexo::auth
