#pragma once

#include <webkit2/webkit2.h>

namespace wexo::shell {

// Whether WebKit's own alert and confirm, drawn inside the view, fit a view of this size with
// their buttons and a few lines of text: at least 360 pixels wide and 240 high.
bool fits_in_view_dialog(int width, int height);

// Shows the page's alert and confirm as native modal dialogs over the view's window when the
// view is too small for WebKit's own; a view driven by automation keeps WebKit's, which the
// driver answers.
void connect_script_dialogs(WebKitWebView* view);

}  // namespace wexo::shell
