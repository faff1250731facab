#pragma once

// The scripts the shell adds to pages, embedded from the pages' folder of injected scripts
// (frontend/src/injected), where they are checked and tested as scripts. Each is the text of
// one function expression.

#include <string>
#include <string_view>

#include "common/json.h"

namespace wexo::shell {

namespace injected {
// bridge.js: defines window.__wexo; takes {key, windowLabel, settings}.
extern const std::string_view kBridge;
// link-opener.js: the link opener's click rule; takes nothing.
extern const std::string_view kLinkOpener;
}  // namespace injected

// The page script that calls an injected function with its one argument, written as JSON.
std::string call_script(std::string_view function, const Json& argument);
// The page script that calls an injected function that takes nothing.
std::string call_script(std::string_view function);

}  // namespace wexo::shell
