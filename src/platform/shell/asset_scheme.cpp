#include "platform/shell/asset_scheme.h"

#include "platform/shell/handles.h"

namespace wexo::shell {

namespace {

void fail(WebKitURISchemeRequest* request, const char* text) {
    g_error_ptr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, text));
    webkit_uri_scheme_request_finish_error(request, error.get());
}

void answer(WebKitURISchemeRequest* request, gpointer data) {
    const auto& config = *static_cast<const Config*>(data);
    g_uri_ptr uri(
        g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_NONE, nullptr));
    if (!uri || g_strcmp0(g_uri_get_host(uri.get()), "localhost") != 0) {
        fail(request, "unknown host");
        return;
    }
    auto asset = config.find_asset ? config.find_asset(g_uri_get_path(uri.get())) : std::nullopt;
    if (!asset) {
        fail(request, "not found");
        return;
    }
    g_bytes_ptr bytes(g_bytes_new(asset->bytes.data(), asset->bytes.size()));
    g_object_ptr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
    g_object_ptr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(
        stream.get(), static_cast<gint64>(g_bytes_get_size(bytes.get()))));
    const std::string type(asset->mime_type);
    webkit_uri_scheme_response_set_content_type(response.get(), type.c_str());
    // The type also as a header, so that the pages' own requests see it.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", type.c_str());
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);
    webkit_uri_scheme_response_set_status(response.get(), 200, nullptr);
    webkit_uri_scheme_request_finish_with_response(request, response.get());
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
