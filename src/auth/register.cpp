/*
 * Registers an account. It refuses an e-mail address or user name already in use and picks a new
 * id. It then checks that a token for that id and e-mail address would fit kMaxTokenBytes, hashes
 * the password, inserts the row and signs the token. The steps run in this order so that no row is
 * stored for an account whose token could not be made. The answer is built from the request, not
 * read back.
 */
#include <uuid/uuid.h>

#include "auth/auth.h"
#include "auth/token_codec.h"
#include "records/responses.h"

namespace wexo::auth {
namespace {

// "user_" and the first six hexadecimal digits of a random version-4 UUID.
std::string new_user_id() {
    uuid_t uuid;
    uuid_generate_random(uuid);
    // 36 characters of UUID text plus the NUL that uuid_unparse_lower writes.
    char text[37];
    uuid_unparse_lower(uuid, text);
    // Keeps only the first six characters, e.g. "user_3f9a1c".
    return "user_" + std::string(text, 6);
}

}  // namespace

CommandResult register_user(DatabasePool& db, const TokenSigner& signer,
                            const RegisterRequest& request) {
    Result<Row> existing =
        db.fetch_one("SELECT COUNT(*) FROM users WHERE email = $1 OR username = $2",
                     {Param::text(request.email), Param::text(request.username)});
    if (!existing) return failure("Database query failed: " + existing.error());
    // COUNT(*) comes back in a column named "count".
    Result<std::int64_t> count = existing->int8("count");
    if (!count) return failure("Database query failed: " + count.error());
    // Either field matching is enough, so a new e-mail address with a taken user name is refused
    // too.
    if (*count >= 1) return failure("User already exists");

    // An account whose token could not be made could never sign in: it is refused before the
    // hash, and before anything is stored.
    const std::string id = new_user_id();
    Result<std::size_t> length = signer.token_length(id, request.email);
    if (!length) return failure(std::move(length.error()));
    if (*length > kMaxTokenBytes) {
        return failure(
            "JWT error: the e-mail address is too long: the token would be longer than " +
            std::to_string(kMaxTokenBytes) + " bytes");
    }

    Result<std::string> hash = hash_password(request.password);
    if (!hash) return failure(std::move(hash.error()));

    // The new account starts unverified and active, with no avatar.
    Result<std::uint64_t> inserted = db.execute(
        "INSERT INTO users (id, email, username, password, full_name, is_verified, is_active) \n"
        "         VALUES ($1, $2, $3, $4, $5, $6, $7)",
        {Param::text(id), Param::text(request.email), Param::text(request.username),
         Param::text(*hash), Param::text(request.full_name), Param::boolean(false),
         Param::boolean(true)});
    if (!inserted) return failure("Failed to create user: " + inserted.error());

    Result<std::string> token = signer.create(id, request.email);
    if (!token) return failure(std::move(token.error()));
    // Answered from the request, not read back.
    const UserResponse user{.id = id,
                            .email = request.email,
                            .username = request.username,
                            .full_name = request.full_name,
                            .avatar_url = std::nullopt,
                            .is_verified = false,
                            .is_active = true};
    return auth_response(*token, user);
}

}  // namespace wexo::auth
