#pragma once

// Accounts and sessions: sign-up, sign-in, password reset and the session check.

#include <cstdint>
#include <string>

#include "common/command_result.h"
#include "common/result.h"
#include "database/database.h"
#include "requests/requests.h"

namespace wexo::auth {

struct Claims {
    std::string sub;
    std::string email;
    std::uint64_t exp = 0;
};

Result<std::string> hash_password(const std::string& password);
Result<bool> verify_password(const std::string& password, const std::string& stored_hash);
Result<std::string> create_token(const std::string& user_id, const std::string& email);
Result<Claims> verify_token(const std::string& token);

// Succeeds when the token verifies and names this user; fails with the command's error text.
Status<> check_session(const std::string& token, const std::string& user_id);

CommandResult register_user(DatabasePool& db, const RegisterRequest& request);
CommandResult login(DatabasePool& db, const LoginRequest& request);
CommandResult get_current_user(DatabasePool& db, const std::string& token);
CommandResult forgot_password(DatabasePool& db, const ForgotPasswordRequest& request);
CommandResult reset_password(DatabasePool& db, const ResetPasswordRequest& request);

}  // namespace wexo::auth
