#pragma once

// Asks GitHub whether an access token works.

#include <string>

#include "common/result.h"

namespace wexo::mcp_auth {

// GitHub's REST API at its base address (no trailing slash).
struct GithubApi {
    std::string base_url;

    // Asks the authenticated-user endpoint whether the personal access token works: true for a
    // 2xx status, false for any other status and for a token that cannot travel in a header.
    // Fails with the HTTP client's text when no response arrives.
    Result<bool> token_works(const std::string& access_token) const;
};

}  // namespace wexo::mcp_auth
