#include "mcp_auth/github.h"

#include <string_view>
#include <utility>

namespace wexo::mcp_auth {

GithubApi::GithubApi(std::string base_url, platform::http::Limits limits)
    : base_url_(std::move(base_url)), client_(std::make_unique<platform::http::Client>(limits)) {}

void GithubApi::test_token(const std::string& access_token,
                           std::function<void(Result<bool>)> done) const {
    // A line break would end the header early and let the token add headers of its own; a NUL
    // would cut the header short and test another token than the one given.
    if (access_token.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
        done(false);
        return;
    }
    client_->get(
        {base_url_ + "/user", {"Authorization: Bearer " + access_token, "User-Agent: wexo-ai"}},
        [done = std::move(done)](Result<long> status) {
            if (!status) {
                done(failure("Failed to test GitHub connection: " + status.error()));
            } else {
                done(*status >= 200 && *status <= 299);
            }
        });
}

}  // namespace wexo::mcp_auth
