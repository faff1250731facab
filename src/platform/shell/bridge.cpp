#include "platform/shell/bridge.h"

#include <glib.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <memory>
#include <stdexcept>

#include "platform/shell/bounded_json.h"

namespace wexo::shell {

namespace {

constexpr std::string_view kBridgeScript = R"js((() => {
  if (location.protocol !== "wexo:" || location.hostname !== "localhost" || location.port !== "" ||
      !window.webkit || !window.webkit.messageHandlers.wexo) return;
  const channel = window.webkit.messageHandlers.wexo;
  const post = channel.postMessage.bind(channel);
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const PromiseType = Promise;
  const StringType = String;
  const ArrayBufferType = ArrayBuffer;
  const isView = ArrayBuffer.isView;
  const Bytes = Uint8Array;
  const toBase64 = btoa;
  const key = @KEY@;
  const callbacks = new Map();
  let lastCallback = 0;
  const text = (error) => StringType(error && error.message ? error.message : error);
  const base64 = (bytes) => {
    let text = "";
    for (let i = 0; i < bytes.length; i += 0x8000)
      text += StringType.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return toBase64(text);
  };
  // One text of lines: the key, the kind of body, the command as JSON, the body. The page's
  // values become texts first; the key joins them last, as a primitive text through "+", so no
  // method a page defines can see it.
  const message = (command, args) => {
    const name = stringify(StringType(command));
    if (args instanceof ArrayBufferType) args = new Bytes(args);
    if (isView(args)) {
      const bytes = base64(new Bytes(args.buffer, args.byteOffset, args.byteLength));
      return key + "\nbytes\n" + name + "\n" + bytes;
    }
    const body = stringify(args === undefined ? {} : args);
    return key + "\nargs\n" + name + "\n" + (body === undefined ? "{}" : body);
  };
  const invoke = (command, args) => new PromiseType((resolve, reject) => {
    let sent;
    try { sent = post(message(command, args)); } catch (error) { reject(text(error)); return; }
    sent.then((answer) => {
      const reply = parse(answer);
      if (reply.ok) resolve(reply.value); else reject(reply.error);
    }, (error) => reject(text(error)));
  });
  const registerCallback = (fn) => {
    const id = ++lastCallback;
    callbacks.set(id, fn);
    return id;
  };
  const unregisterCallback = (id) => { callbacks.delete(id); };
  const runCallback = (id, message) => {
    const fn = callbacks.get(id);
    if (fn) fn(message);
  };
  Object.defineProperty(window, "__wexo", {
    value: Object.freeze({ invoke, registerCallback, unregisterCallback, runCallback,
                           metadata: Object.freeze({ windowLabel: @LABEL@,
                                                     settings: Object.freeze(@SETTINGS@) }) }),
    writable: false, configurable: false, enumerable: false,
  });
})();
)js";

struct Fill {
    std::string_view marker;
    std::string value;
};

// Replaces each marker of the template in one pass, so that no inserted value is read again.
std::string fill(std::string_view text, std::initializer_list<Fill> fills) {
    std::string filled;
    while (!text.empty()) {
        const Fill* next = nullptr;
        std::size_t at = text.size();
        for (const Fill& candidate : fills) {
            const std::size_t found = text.find(candidate.marker);
            if (found < at) {
                at = found;
                next = &candidate;
            }
        }
        filled.append(text.substr(0, at));
        if (next == nullptr) break;
        filled.append(next->value);
        text.remove_prefix(at + next->marker.size());
    }
    return filled;
}

std::string dump(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool same_key(std::string_view given, std::string_view key) {
    return given.size() == key.size() && CRYPTO_memcmp(given.data(), key.data(), key.size()) == 0;
}

std::optional<RawBytes> decode_base64(std::string_view text) {
    for (char c : text) {
        if (!g_ascii_isalnum(c) && c != '+' && c != '/' && c != '=') return std::nullopt;
    }
    gsize length = 0;
    const std::string terminated(text);
    std::unique_ptr<guchar, decltype(&g_free)> data(g_base64_decode(terminated.c_str(), &length),
                                                    g_free);
    return RawBytes(data.get(), data.get() + length);
}

}  // namespace

std::string random_invoke_key() {
    std::array<unsigned char, 32> bytes{};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
        throw std::runtime_error("the system's random source failed");
    }
    gchar* text = g_base64_encode(bytes.data(), bytes.size());
    std::string key(text);
    g_free(text);
    return key;
}

std::string bridge_script(std::string_view key, std::string_view window_label,
                          const PageSettings& settings) {
    const Json page_settings{{"agentBaseUrl", settings.agent_base_url},
                             {"agentApiKey", settings.agent_api_key},
                             {"githubApiBaseUrl", settings.github_api_base_url}};
    return fill(kBridgeScript, {{"@KEY@", dump(Json(std::string(key)))},
                                {"@LABEL@", dump(Json(std::string(window_label)))},
                                {"@SETTINGS@", dump(page_settings)}});
}

std::optional<Result<BridgeMessage>> read_bridge_message(std::string_view text,
                                                         std::string_view key) {
    auto line = [&text]() {
        const auto end = std::min(text.find('\n'), text.size());
        const std::string_view read = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        return read;
    };
    const std::size_t size = text.size();
    if (!same_key(line(), key)) return std::nullopt;
    if (size > kMaxBridgeMessageBytes) {
        return failure("call refused: the message is larger than " +
                       std::to_string(kMaxBridgeMessageBytes) + " bytes");
    }
    const std::string_view kind = line();
    auto command = parse_bounded_json(line(), 1);
    if ((kind != "args" && kind != "bytes") || !command || !command->is_string()) {
        return failure("call refused: the message names no command");
    }
    BridgeMessage read{command->get<std::string>(), Json::object()};
    const std::string cause = "invalid args for command `" + read.command + "`: ";
    if (kind == "bytes") {
        auto decoded = decode_base64(text);
        if (!decoded) return failure(cause + "the bytes are not Base64");
        read.payload = std::move(*decoded);
        return read;
    }
    auto args = parse_bounded_json(text, kMaxArgumentDepth);
    if (!args) return failure(cause + args.error());
    read.payload = std::move(*args);
    return read;
}

std::string value_answer(const Json& value) {
    return dump(Json{{"ok", true}, {"value", value}});
}

std::string error_answer(std::string_view error) {
    return dump(Json{{"ok", false}, {"error", std::string(error)}});
}

bool is_own_origin(std::string_view uri) {
    std::string text(uri);
    std::unique_ptr<GUri, decltype(&g_uri_unref)> parsed(
        g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr), g_uri_unref);
    if (!parsed) return false;
    const char* host = g_uri_get_host(parsed.get());
    return g_strcmp0(g_uri_get_scheme(parsed.get()), "wexo") == 0 &&
           g_strcmp0(host, "localhost") == 0 && g_uri_get_port(parsed.get()) == -1 &&
           g_uri_get_userinfo(parsed.get()) == nullptr;
}

}  // namespace wexo::shell
