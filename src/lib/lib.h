#pragma once

// The application's start-up.

#include "common/result.h"
#include "platform/shell/app_handle.h"
#include "platform/shell/managed_state.h"
#include "settings/settings.h"

namespace wexo {

// Start-up: assembles the shell, builds its context and runs the event loop until the
// application ends. Exits the process with 101 on a failed start.
int run(int argc, char** argv);

// Called once by the shell on the main thread, after the start-up windows exist: opens the
// database pool and keeps it in managed state with the values of `manage_settings`.
Status<> setup_hook(shell::AppHandle& app, const Settings& settings);

// Keeps what the command bodies need of the settings in managed state: the session tokens'
// `auth::TokenSigner`, the stored tokens' `mcp_auth::TokenCipher` and the `mcp_auth::GithubApi`.
// Fails when the cipher's key cannot be derived.
Status<> manage_settings(shell::ManagedState& state, const Settings& settings);

}  // namespace wexo
