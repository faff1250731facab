#pragma once

// Result codes of the capture interface and their texts.

#include <cstdint>
#include <optional>
#include <string>

#include "common/result.h"

namespace wexo::platform::audio {

// A 32-bit operating-system result code: negative is a failure, 0 is success.
using ResultCode = std::uint32_t;

inline constexpr ResultCode kSuccess = 0x00000000;
inline constexpr ResultCode kUnexpected = 0x8000FFFF;
inline constexpr ResultCode kFileNotFound = 0x80070002;
inline constexpr ResultCode kNotEnoughMemory = 0x80070008;
inline constexpr ResultCode kInvalidArg = 0x80070057;
inline constexpr ResultCode kTimeout = 0x800705B4;
// The audio layer's codes for sound-server failures; their description is the server's text.
inline constexpr ResultCode kDeviceInvalidated = 0x88890004;
inline constexpr ResultCode kServiceNotRunning = 0x88890010;

// A failed call: its code and, where the platform gave one, the error object's description.
struct AudioFailure {
    ResultCode code = kSuccess;
    std::optional<std::string> description;
};

template <class T>
using AudioResult = Result<T, AudioFailure>;
using AudioStatus = Status<AudioFailure>;

inline Unexpected<AudioFailure> audio_failure(ResultCode code,
                                              std::optional<std::string> description = {}) {
    return {AudioFailure{code, std::move(description)}};
}

// The system's message text for a code, line end included as the system gives it; empty when the
// table has none.
std::string system_message(ResultCode code);

}  // namespace wexo::platform::audio
