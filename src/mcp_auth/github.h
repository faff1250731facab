#pragma once

// Asks GitHub whether an access token works.

#include <string>

#include "common/result.h"

namespace wexo::mcp_auth {

// Asks GitHub's authenticated-user endpoint whether the personal access token works: true for
// a 2xx status, false for any other status and for a token that cannot travel in a header.
// Fails with the HTTP client's text when no response arrives.
Result<bool> github_token_works(const std::string& access_token);

}  // namespace wexo::mcp_auth
