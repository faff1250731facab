/*
 * Declares the account commands, each answering a CommandResult, together with the password
 * hashing and checking they share. Register, login and the current-user lookup take a TokenSigner
 * for their tokens, while the two reset steps need only the database.
 */
#pragma once

// Accounts: sign-up, sign-in, the current user and password reset.

#include <string>

#include "auth/token_signer.h"
#include "common/command_result.h"
#include "common/result.h"
#include "database/database.h"
#include "requests/requests.h"

namespace wexo::auth {

Result<std::string> hash_password(const std::string& password);
Result<bool> verify_password(const std::string& password, const std::string& stored_hash);

CommandResult register_user(DatabasePool& db, const TokenSigner& signer,
                            const RegisterRequest& request);
CommandResult login(DatabasePool& db, const TokenSigner& signer, const LoginRequest& request);
CommandResult get_current_user(DatabasePool& db, const TokenSigner& signer,
                               const std::string& token);
CommandResult forgot_password(DatabasePool& db, const ForgotPasswordRequest& request);
CommandResult reset_password(DatabasePool& db, const ResetPasswordRequest& request);

}  // namespace wexo::auth
