#pragma once

// Serves the embedded pages under the application's own scheme.

#include <webkit2/webkit2.h>

#include "platform/shell/answer_store.h"
#include "platform/shell/builder.h"

namespace wexo::shell {

// Serves wexo://localhost/<path> from the asset lookup, and the answers of page calls to the
// pages that made them; the scheme counts as secure and CORS-enabled, so module scripts and
// storage work as on an HTTPS origin.
void serve_assets(WebKitWebContext* context, const Config& config, AnswerStore& answers);

}  // namespace wexo::shell
