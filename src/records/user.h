#pragma once

// The user record, read from its row and answered as JSON.

#include <optional>
#include <string>

#include "common/json.h"
#include "common/result.h"
#include "database/database.h"

namespace wexo {

// A row of `users`.
struct User {
    std::string id;
    std::string email;
    std::string username;
    std::string password;  // the Argon2id PHC string
    std::optional<std::string> full_name;
    std::optional<std::string> avatar_url;
    bool is_verified = false;
    bool is_active = false;
    Timestamp created_at;
    Timestamp updated_at;
    std::optional<Timestamp> last_login_at;
};

Result<User> decode_user(const Row& row);

// The account as the pages see it: no password hash and no times.
struct UserResponse {
    std::string id;
    std::string email;
    std::string username;
    std::optional<std::string> full_name;
    std::optional<std::string> avatar_url;
    bool is_verified = false;
    bool is_active = false;
};

UserResponse user_response(const User& user);
Json to_json(const UserResponse& user);

}  // namespace wexo
