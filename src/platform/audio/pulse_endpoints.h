#pragma once

// The sound server's default endpoints behind the capture interface.

#include "platform/audio/audio_device.h"

namespace wexo::platform::audio {

// The sound server's default endpoints: the default sink's monitor (the server's default sink
// name resolved to its monitor source) and the default source.
AudioResult<std::unique_ptr<DeviceEnumerator>> open_pulse_devices();

}  // namespace wexo::platform::audio
