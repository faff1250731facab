#pragma once

// Native boxes for pages' alert and confirm dialogs.

#include <webkit2/webkit2.h>

namespace wexo::shell {

// Shows the page's alert and confirm as native modal dialogs over the view's window, titled
// with the window's title (WebKit's own, drawn inside the view, are titled with the page's
// address and do not fit a small view). A view driven by automation keeps WebKit's, which the
// driver answers.
void connect_script_dialogs(WebKitWebView* view);

}  // namespace wexo::shell
