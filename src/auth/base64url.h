#pragma once

#include <string>
#include <string_view>

#include "common/result.h"

namespace wexo::auth {

// Unpadded URL-safe Base64 (RFC 4648 section 5), as JSON Web Tokens carry it.
std::string base64url_encode(std::string_view bytes);
// Fails with "Base64 error: " and the cause for any symbol outside the alphabet (padding
// included) or an impossible length.
Result<std::string> base64url_decode(std::string_view text);

}  // namespace wexo::auth
