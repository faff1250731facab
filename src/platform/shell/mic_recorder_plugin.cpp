/*
 * Declares two microphone operations without bodies, so neither is provided.
 */
#include "platform/shell/mic_recorder_plugin.h"

namespace wexo::shell {

Plugin mic_recorder_plugin() {
    return Plugin{"microphone", {{"start_recording", nullptr}, {"stop_recording", nullptr}}, {}};
}

}  // namespace wexo::shell
