#pragma once

// Opens addresses and reveals files with the desktop's programs.

#include <functional>
#include <string_view>

#include "platform/shell/plugin.h"

namespace wexo::shell {

// Whether the open-URL operation may open the address.
using UrlScope = std::function<bool(std::string_view url)>;

// The link opener: opens addresses and files with the system's default handler; its page script
// sends clicks on external links there instead of the web view.
Plugin opener_plugin(UrlScope scope);

}  // namespace wexo::shell
