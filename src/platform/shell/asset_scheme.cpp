#include "platform/shell/asset_scheme.h"

#include <charconv>
#include <memory>

#include "platform/shell/handles.h"

namespace wexo::shell {

namespace {

struct Served {
    const Config& config;
    AnswerStore& answers;
};

void fail(WebKitURISchemeRequest* request, const char* text) {
    // Every refusal is reported as not-found, whatever its cause.
    g_error_ptr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, text));
    webkit_uri_scheme_request_finish_error(request, error.get());
}

enum class Caching { Allowed, None };

void respond(WebKitURISchemeRequest* request, GBytes* bytes, const char* type, Caching caching) {
    g_object_ptr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
    g_object_ptr<WebKitURISchemeResponse> response(
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(g_bytes_get_size(bytes))));
    webkit_uri_scheme_response_set_content_type(response.get(), type);
    // The type also as a header, so that the pages' own requests see it.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", type);
    // no-store keeps answers out of any cache, while assets may be cached.
    if (caching == Caching::None) soup_message_headers_append(headers, "Cache-Control", "no-store");
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);
    webkit_uri_scheme_response_set_status(response.get(), 200, nullptr);
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// An answer goes to the web view that made its call, once.
void answer_call(WebKitURISchemeRequest* request, AnswerStore& answers, std::string_view number) {
    std::uint64_t parsed = 0;
    // The number must be all digits and fit in 64 bits: "12x", "" and one past 2^64-1 each fail
    // the parse or the end check and get "no such answer".
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), parsed);
    auto text = error == std::errc() && end == number.data() + number.size()
                    ? answers.take(webkit_uri_scheme_request_get_web_view(request), parsed)
                    : std::nullopt;
    if (!text) {
        fail(request, "no such answer");
        return;
    }
    // The string moves to the heap and the GBytes points into it without copying; the free
    // function deletes it once the last reference to the bytes goes.
    auto owned = std::make_unique<std::string>(std::move(*text));
    const std::string* kept = owned.get();
    g_bytes_ptr bytes(g_bytes_new_with_free_func(
        kept->data(), kept->size(), [](gpointer text) { delete static_cast<std::string*>(text); },
        owned.release()));
    respond(request, bytes.get(), "application/json; charset=utf-8", Caching::None);
}

void answer(WebKitURISchemeRequest* request, gpointer data) {
    auto& served = *static_cast<Served*>(data);
    g_uri_ptr uri(
        g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_NONE, nullptr));
    // A URI that does not parse counts as an unknown host.
    if (!uri || g_strcmp0(g_uri_get_host(uri.get()), "localhost") != 0) {
        fail(request, "unknown host");
        return;
    }
    const std::string_view path = g_uri_get_path(uri.get());
    if (path.starts_with(kAnswerPath)) {
        answer_call(request, served.answers, path.substr(kAnswerPath.size()));
        return;
    }
    // With no lookup configured, every other path is not found.
    auto asset = served.config.find_asset ? served.config.find_asset(path) : std::nullopt;
    if (!asset) {
        fail(request, "not found");
        return;
    }
    g_bytes_ptr bytes(g_bytes_new(asset->bytes.data(), asset->bytes.size()));
    // g_bytes_new copies the asset's bytes, because the asset is freed when this function returns.
    respond(request, bytes.get(), std::string(asset->mime_type).c_str(), Caching::Allowed);
}

}  // namespace

void serve_assets(WebKitWebContext* context, const Config& config, AnswerStore& answers) {
    webkit_web_context_register_uri_scheme(
        context, "wexo", answer, new Served{config, answers},
        [](gpointer served) { delete static_cast<Served*>(served); });
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, "wexo");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "wexo");
}

}  // namespace wexo::shell
