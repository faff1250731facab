#include "platform/shell/asset_scheme.h"

#include <memory>

namespace wexo::shell {

namespace {

void fail(WebKitURISchemeRequest* request, const char* text) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, text);
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
}

void answer(WebKitURISchemeRequest* request, gpointer data) {
    const auto& config = *static_cast<const Config*>(data);
    std::unique_ptr<GUri, decltype(&g_uri_unref)> uri(
        g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_NONE, nullptr),
        g_uri_unref);
    if (!uri || g_strcmp0(g_uri_get_host(uri.get()), "localhost") != 0) {
        fail(request, "unknown host");
        return;
    }
    auto asset = config.find_asset ? config.find_asset(g_uri_get_path(uri.get())) : std::nullopt;
    if (!asset) {
        fail(request, "not found");
        return;
    }
    GBytes* bytes = g_bytes_new(asset->bytes.data(), asset->bytes.size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
    const std::string type(asset->mime_type);
    webkit_uri_scheme_response_set_content_type(response, type.c_str());
    // The type also as a header, so that the pages' own requests see it.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", type.c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_response_set_status(response, 200, nullptr);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

}  // namespace

void serve_assets(WebKitWebContext* context, const Config& config) {
    webkit_web_context_register_uri_scheme(context, "wexo", answer, const_cast<Config*>(&config),
                                           nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, "wexo");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "wexo");
}

}  // namespace wexo::shell
