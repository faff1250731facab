#pragma once

// The page-side bridge script and the reading of its messages.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "common/bounded_json.h"
#include "common/json.h"
#include "common/result.h"
#include "platform/shell/invoke.h"

namespace wexo::shell {

// A fresh random key for this launch, as Base64 text.
std::string random_invoke_key();

// Settings the pages read at start from the bridge's metadata; never stored by the pages.
struct PageSettings {
    std::string agent_base_url;
    std::string agent_api_key;
    std::string github_api_base_url;
};

// The page-side bridge for one window: defines window.__wexo, holding the key in its closure,
// with the window's label and the page settings as frozen metadata.
std::string bridge_script(std::string_view key, std::string_view window_label,
                          const PageSettings& settings);

struct BridgeMessage {
    std::string command;
    InvokePayload payload;
};

// The largest message and the deepest arguments a call may have; far beyond what pages send.
inline constexpr std::size_t kMaxBridgeMessageBytes = 16 * 1024 * 1024;
inline constexpr std::size_t kMaxArgumentDepth = kMaxJsonDepth;

// Reads one message of the page-side bridge. None when it does not start with this launch's
// key, which is checked before anything else is read; otherwise the call, or the text that
// answers a call that cannot be read.
std::optional<Result<BridgeMessage>> read_bridge_message(std::string_view text,
                                                         std::string_view key);

// The texts the page-side bridge turns into a resolved or a rejected promise.
std::string value_answer(const Json& value);
std::string error_answer(std::string_view error);

// Whether the address belongs to the application's own origin, wexo://localhost.
bool is_own_origin(std::string_view uri);

}  // namespace wexo::shell
