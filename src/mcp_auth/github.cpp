#include "mcp_auth/github.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <string_view>

namespace wexo::mcp_auth {
namespace {

constexpr long kConnectLimitMs = 10'000;
constexpr long kTotalLimitMs = 30'000;

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct HeaderListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// The body is not read: the status alone answers the question.
std::size_t discard_body(char*, std::size_t size, std::size_t count, void*) {
    return size * count;
}

void init_curl_once() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

Result<bool> GithubApi::token_works(const std::string& access_token) const {
    // A line break would end the header early and let the token add headers of its own; a NUL
    // would cut the header short and test another token than the one given.
    if (access_token.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
        return false;

    init_curl_once();
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (!easy) return failure("Failed to test GitHub connection: curl_easy_init failed");

    const std::string authorization = "Authorization: Bearer " + access_token;
    curl_slist* headers = curl_slist_append(nullptr, authorization.c_str());
    if (headers) headers = curl_slist_append(headers, "User-Agent: wexo-ai");
    std::unique_ptr<curl_slist, HeaderListDeleter> header_list(headers);
    if (!header_list) return failure("Failed to test GitHub connection: out of memory");

    const std::string url = base_url + "/user";
    char error_text[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(easy.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy.get(), CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(easy.get(), CURLOPT_HTTPHEADER, header_list.get());
    curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, discard_body);
    curl_easy_setopt(easy.get(), CURLOPT_ERRORBUFFER, error_text);
    curl_easy_setopt(easy.get(), CURLOPT_NOSIGNAL, 1L);
    // A server that never answers must not hold a worker thread for good.
    curl_easy_setopt(easy.get(), CURLOPT_CONNECTTIMEOUT_MS, kConnectLimitMs);
    curl_easy_setopt(easy.get(), CURLOPT_TIMEOUT_MS, kTotalLimitMs);
    curl_easy_setopt(easy.get(), CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy.get(), CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are followed as far as a usual client goes; the token goes to the first host
    // alone, since a set Authorization header is dropped when a redirect changes host or port.
    curl_easy_setopt(easy.get(), CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy.get(), CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(easy.get(), CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy.get(), CURLOPT_UNRESTRICTED_AUTH, 0L);

    const CURLcode code = curl_easy_perform(easy.get());
    if (code != CURLE_OK) {
        const std::string cause = error_text[0] != '\0' ? error_text : curl_easy_strerror(code);
        return failure("Failed to test GitHub connection: " + cause);
    }
    long status = 0;
    curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status);
    return status >= 200 && status <= 299;
}

}  // namespace wexo::mcp_auth
