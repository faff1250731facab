#pragma once

// The microphone recorder's shell operations.

#include "platform/shell/plugin.h"

namespace wexo::shell {

// The microphone-recorder plugin: registered with its operations declared; no window is granted
// any of them, so the shell provides no bodies.
Plugin mic_recorder_plugin();

}  // namespace wexo::shell
