#pragma once

// Asks GitHub whether an access token works.

#include <functional>
#include <memory>
#include <string>

#include "common/result.h"
#include "platform/http/http_client.h"

namespace wexo::mcp_auth {

// GitHub's REST API at its base address (no trailing slash), asked through a client of its own
// that runs every request beside the others.
class GithubApi {
  public:
    explicit GithubApi(std::string base_url, platform::http::Limits limits = {});

    const std::string& base_url() const { return base_url_; }

    // Asks the authenticated-user endpoint whether the personal access token works: true for a
    // 2xx status, false for any other status and for a token that cannot travel in a header.
    // Fails with "Failed to test GitHub connection: " and the HTTP client's text when no
    // response arrives within the request's time. `done` is called exactly once, from any
    // thread.
    void test_token(const std::string& access_token, std::function<void(Result<bool>)> done) const;

  private:
    std::string base_url_;
    std::unique_ptr<platform::http::Client> client_;
};

}  // namespace wexo::mcp_auth
