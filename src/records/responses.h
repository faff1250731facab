#pragma once

// Answers that are not records.

#include <string>

#include "common/json.h"
#include "records/user.h"

namespace wexo {

// AuthResponse: the answer of sign-up and sign-in.
Json auth_response(const std::string& token, const UserResponse& user);

// MessageResponse.
Json message_response(const std::string& message);

}  // namespace wexo
