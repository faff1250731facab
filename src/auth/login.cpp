#include <vector>

#include "auth/auth.h"
#include "records/responses.h"
#include "records/row_reader.h"
#include "records/user.h"

namespace wexo::auth {
namespace {

// The accounts the sign-in text may name: those whose e-mail address it is, then the other rows
// the database matched (by user name). One account's e-mail address may be another's user name.
// The database's comparison decides the match (a char column compares without the padding that
// its decoded text keeps), so no row it returned is left out.
std::vector<const User*> candidates(const std::vector<User>& users, const std::string& name) {
    std::vector<const User*> ordered;
    for (const User& user : users) {
        if (user.email == name) ordered.push_back(&user);
    }
    for (const User& user : users) {
        if (user.email != name) ordered.push_back(&user);
    }
    return ordered;
}

}  // namespace

CommandResult login(DatabasePool& db, const TokenSigner& signer, const LoginRequest& request) {
    Result<std::vector<Row>> rows = db.fetch_all(
        "SELECT * FROM users WHERE email = $1 OR username = $1", {Param::text(request.email)});
    if (!rows) return failure("Database query failed: " + rows.error());
    Result<std::vector<User>> users = decode_rows(*rows, &decode_user);
    if (!users) return failure("Database query failed: " + users.error());

    const User* signed_in = nullptr;
    std::optional<std::string> hashing_error;
    for (const User* user : candidates(*users, request.email)) {
        Result<bool> verified = verify_password(request.password, user->password);
        if (!verified) {
            if (!hashing_error) hashing_error = std::move(verified.error());
        } else if (*verified) {
            signed_in = user;
            break;
        }
    }
    if (!signed_in) return failure(hashing_error.value_or("Invalid credentials"));

    // Signed before the sign-in is recorded, so that an account whose token cannot be made
    // (stored with an e-mail address too long for one) is refused without a trace.
    Result<std::string> token = signer.create(signed_in->id, signed_in->email);
    if (!token) return failure(std::move(token.error()));

    // The sign-in stands even when its time cannot be recorded.
    (void)db.execute("UPDATE users SET last_login_at = CURRENT_TIMESTAMP WHERE id = $1",
                     {Param::text(signed_in->id)});
    return auth_response(*token, user_response(*signed_in));
}

}  // namespace wexo::auth
