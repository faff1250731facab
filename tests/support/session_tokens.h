#pragma once

#include <string>

#include "common/json.h"

namespace wexo::testing {

// A JSON Web Token with the given header and claims, signed by HMAC under the key with
// SHA-256, or SHA-512 when the header names HS512: for tokens the program would never issue.
std::string signed_token(const Json& header, const Json& claims, const std::string& key);

// Tokens of the user that the session check must refuse, one for each way it can fail; the
// program's own key signs all but the foreign one.
std::string expired_token(const std::string& user_id);      // exp 120 s in the past
std::string foreign_key_token(const std::string& user_id);  // signed with another key
std::string hs512_token(const std::string& user_id);        // header names HS512

}  // namespace wexo::testing
