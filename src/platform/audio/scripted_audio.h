#pragma once

// A scripted stand-in for the capture interface.

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/audio_device.h"

// A scripted stand-in for the capture endpoints: packets, formats, silent flags and failing
// calls come from the script, and every call and release is logged in order.
namespace wexo::platform::audio {

struct ScriptedPacket {
    std::uint32_t frames = 0;
    std::uint32_t flags = 0;
    std::vector<std::byte> bytes;
    // What next_packet_size tells of it, when that differs from its frames.
    std::optional<std::uint32_t> announced_frames;
};

struct ScriptedDevice {
    MixFormat format;
    // The next waiting packet, or nothing when none waits.
    std::function<std::optional<ScriptedPacket>()> next_packet = [] {
        return std::optional<ScriptedPacket>();
    };
};

// Packets handed out in order, then none.
std::function<std::optional<ScriptedPacket>()> packets_in_order(
    std::vector<ScriptedPacket> packets);

class AudioScript {
  public:
    ScriptedDevice desktop;
    ScriptedDevice mic;
    // Packet calls are logged unless switched off, for long runs.
    bool log_packet_calls = true;

    // Calls are named "enumerator.create" or "desktop."/"mic." with the call's name: endpoint,
    // activate, mix_format, initialize, capture_client, start, stop, next_packet_size,
    // get_buffer, release_buffer. Releases log "release desktop.client" and so on.
    void fail(const std::string& call, AudioFailure failure);
    void hand_back_nothing(const std::string& call);
    void delay(const std::string& call, std::chrono::milliseconds pause);

    std::vector<std::string> calls() const;
    std::optional<MixFormat> initialized_format(Flow flow) const;

    // Used by the stand-in's objects.
    AudioStatus enter(const std::string& call, bool packet_call = false);
    bool hands_back_nothing(const std::string& call) const;
    void log(std::string entry);
    void record_initialize(Flow flow, const MixFormat& format);

  private:
    mutable std::mutex mutex_;
    std::map<std::string, AudioFailure> failures_;
    std::map<std::string, std::chrono::milliseconds> delays_;
    std::vector<std::string> empty_results_;
    std::vector<std::string> calls_;
    std::optional<MixFormat> initialized_[2];
};

DeviceEnumeratorFactory scripted_devices(std::shared_ptr<AudioScript> script);

}  // namespace wexo::platform::audio
