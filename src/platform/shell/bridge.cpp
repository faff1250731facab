/*
 * Builds each window's bridge script around this launch's random key and reads what the bridge
 * sends back. A message is a series of lines: the key, a kind ("args" or "bytes"), the command as
 * a JSON text, then the payload as JSON or Base64. Replies are JSON objects whose "ok" flag picks
 * between a value and an error.
 */
#include "platform/shell/bridge.h"

#include <glib.h>
#include <openssl/crypto.h>

#include <algorithm>
#include <array>
#include <memory>
#include <stdexcept>

#include "common/base64.h"
#include "common/bounded_json.h"
#include "common/random_bytes.h"
#include "platform/shell/handles.h"
#include "platform/shell/injected_scripts.h"

namespace wexo::shell {

namespace {

// Compact output with no ASCII escaping; invalid UTF-8 in a text is replaced instead of throwing,
// so answering never fails on a page's bad bytes.
std::string dump(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The contents are compared in constant time, so the time taken does not depend on how many
// leading bytes match; only the length is compared early.
bool same_key(std::string_view given, std::string_view key) {
    return given.size() == key.size() && CRYPTO_memcmp(given.data(), key.data(), key.size()) == 0;
}

}  // namespace

std::string random_invoke_key() {
    std::array<unsigned char, 32> bytes{};
    if (!fill_random(bytes)) throw std::runtime_error("the system's random source failed");
    return base64_encode({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

std::string bridge_script(std::string_view key, std::string_view window_label,
                          const PageSettings& settings) {
    return call_script(injected::kBridge,
                       Json{{"key", key},
                            {"windowLabel", window_label},
                            {"settings",
                             {{"agentBaseUrl", settings.agent_base_url},
                              {"agentApiKey", settings.agent_api_key},
                              {"githubApiBaseUrl", settings.github_api_base_url}}}});
}

std::optional<Result<BridgeMessage>> read_bridge_message(std::string_view text,
                                                         std::string_view key) {
    auto line = [&text]() {
        // Cuts at the next line break, or takes the rest when there is none; the break itself is
        // dropped.
        const auto end = std::min(text.find('\n'), text.size());
        const std::string_view read = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        return read;
    };
    // Measured before any line is taken, so the limit covers the whole message, key included.
    const std::size_t size = text.size();
    // The key comes first: a message without it gets no answer at all, whatever its size.
    if (!same_key(line(), key)) return std::nullopt;
    if (size > kMaxBridgeMessageBytes) {
        return failure("call refused: the message is larger than " +
                       std::to_string(kMaxBridgeMessageBytes) + " bytes");
    }
    const std::string_view kind = line();
    // A JSON string needs no nesting, so depth 1 suffices; the line "open", quotes included, gives
    // the command open.
    auto command = parse_bounded_json(line(), 1);
    if ((kind != "args" && kind != "bytes") || !command || !command->is_string()) {
        return failure("call refused: the message names no command");
    }
    BridgeMessage read{command->get<std::string>(), Json::object()};
    const std::string cause = "invalid args for command `" + read.command + "`: ";
    if (kind == "bytes") {
        auto decoded = base64_decode(text);
        if (!decoded) return failure(cause + "the bytes are not Base64");
        read.payload = RawBytes(decoded->begin(), decoded->end());
        return read;
    }
    auto args = parse_bounded_json(text, kMaxArgumentDepth);
    if (!args) return failure(cause + args.error());
    read.payload = std::move(*args);
    return read;
}

std::string value_answer(const Json& value) {
    // Written around the value rather than from a copy of it: a list of records can be large.
    std::string text = R"({"ok":true,"value":)";
    text += dump(value);
    text += '}';
    return text;
}

std::string error_answer(std::string_view error) {
    return dump(Json{{"ok", false}, {"error", std::string(error)}});
}

bool is_own_origin(std::string_view uri) {
    std::string text(uri);
    g_uri_ptr parsed(g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr));
    if (!parsed) return false;
    const char* host = g_uri_get_host(parsed.get());
    return g_strcmp0(g_uri_get_scheme(parsed.get()), "wexo") == 0 &&
           g_strcmp0(host, "localhost") == 0 && g_uri_get_port(parsed.get()) == -1 &&
           g_uri_get_userinfo(parsed.get()) == nullptr;
}

}  // namespace wexo::shell
