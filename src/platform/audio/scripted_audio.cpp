/*
 * Implements the scripted capture interface as a chain of objects. A factory makes an enumerator,
 * the enumerator hands out endpoints, endpoints hand out clients, and clients hand out capture
 * clients. Each is a Released that logs its own release into the shared AudioScript. Every call
 * first passes through AudioScript::enter, which logs the call's name, sleeps for any delay set
 * for it and returns any failure set for it. Capture clients pull packets from the device's
 * next_packet function and hold one peeked packet between next_packet_size and get_buffer.
 */
#include "platform/audio/scripted_audio.h"

#include <algorithm>
#include <deque>
#include <thread>
#include <utility>

namespace wexo::platform::audio {

namespace {

// Gives the prefix of every call and release name: render is "desktop", any other flow "mic".
std::string device_name(Flow flow) {
    return flow == Flow::render ? "desktop" : "mic";
}

// An object that logs its release.
class Released {
  public:
    Released(std::shared_ptr<AudioScript> script, std::string name)
        : script_(std::move(script)), name_(std::move(name)) {}
    // Copying is deleted, so each object logs exactly one release.
    Released(const Released&) = delete;
    Released& operator=(const Released&) = delete;
    ~Released() { script_->log("release " + name_); }

  protected:
    std::shared_ptr<AudioScript> script_;
    std::string name_;
};

// Runs a call that hands back an object: its scripted failure, or success without the object.
template <class Interface, class Made>
AudioResult<std::unique_ptr<Interface>> hand_back(AudioScript& script, const std::string& call,
                                                  Made make) {
    // A scripted failure wins over hand_back_nothing; make is not called then, so no object is
    // created and no release is logged.
    if (auto entered = script.enter(call); !entered) return unexpected(entered.error());
    // Success with a null pointer: nothing is made, so nothing is released later.
    if (script.hands_back_nothing(call)) return std::unique_ptr<Interface>();
    return std::unique_ptr<Interface>(make());
}

class ScriptedCaptureClient final : public CaptureClient, Released {
  public:
    // Released takes a copy of script, not a move, because device_ is then bound through the same
    // parameter. device_ refers into the script, which script_ keeps alive.
    ScriptedCaptureClient(std::shared_ptr<AudioScript> script, Flow flow)
        : Released(script, device_name(flow) + ".capture_client"),
          device_(flow == Flow::render ? script->desktop : script->mic),
          prefix_(device_name(flow) + ".") {}

    AudioResult<std::uint32_t> next_packet_size() override {
        if (auto entered = script_->enter(prefix_ + "next_packet_size", true); !entered) {
            return unexpected(entered.error());
        }
        // Peeks a packet and keeps it in waiting_, so the get_buffer that follows hands out the
        // same one. With none waiting, the size is 0.
        if (!waiting_) waiting_ = device_.next_packet();
        if (!waiting_) return 0u;
        // announced_frames lets a test report a size other than what get_buffer delivers, e.g. 480
        // announced for a packet of 441 frames.
        return waiting_->announced_frames.value_or(waiting_->frames);
    }

    AudioResult<Packet> get_buffer() override {
        if (auto entered = script_->enter(prefix_ + "get_buffer", true); !entered) {
            return unexpected(entered.error());
        }
        if (!waiting_) waiting_ = device_.next_packet();
        // With no packet it hands out a default one: 0 frames, flags 0 and no bytes. current_
        // keeps the bytes alive because the returned Packet points into them.
        current_ = waiting_ ? std::move(*waiting_) : ScriptedPacket{};
        waiting_.reset();
        return Packet{current_.bytes.data(), current_.frames, current_.flags};
    }

    AudioStatus release_buffer(std::uint32_t frames) override {
        if (auto entered =
                script_->enter(prefix_ + "release_buffer " + std::to_string(frames), true);
            !entered) {
            return entered;
        }
        // Drops the bytes the last Packet pointed into. The frame count only goes into the logged
        // name, e.g. "mic.release_buffer 480".
        current_ = ScriptedPacket{};
        return Ok{};
    }

  private:
    ScriptedDevice& device_;
    std::string prefix_;
    std::optional<ScriptedPacket> waiting_;
    ScriptedPacket current_;
};

class ScriptedClient final : public AudioClient, Released {
  public:
    ScriptedClient(std::shared_ptr<AudioScript> script, Flow flow)
        : Released(script, device_name(flow) + ".client"),
          flow_(flow),
          prefix_(device_name(flow) + ".") {}

    AudioResult<MixFormat> mix_format() override {
        if (auto entered = script_->enter(prefix_ + "mix_format"); !entered) {
            return unexpected(entered.error());
        }
        return flow_ == Flow::render ? script_->desktop.format : script_->mic.format;
    }

    AudioStatus initialize(std::uint32_t stream_flags, std::chrono::milliseconds,
                           const MixFormat& format) override {
        // With the loopback flag the call is named e.g. "desktop.initialize loopback", so failures
        // and delays set for one name do not touch the other.
        const bool loopback = (stream_flags & kStreamFlagsLoopback) != 0;
        if (auto entered = script_->enter(prefix_ + "initialize" + (loopback ? " loopback" : ""));
            !entered) {
            return entered;
        }
        // The format is recorded only after enter succeeds, so a failed initialize leaves the
        // earlier value in place.
        script_->record_initialize(flow_, format);
        return Ok{};
    }

    AudioResult<std::unique_ptr<CaptureClient>> capture_client() override {
        return hand_back<CaptureClient>(*script_, prefix_ + "capture_client", [&] {
            return std::make_unique<ScriptedCaptureClient>(script_, flow_);
        });
    }

    // Start and stop do nothing beyond the scripted log, delay and failure.
    AudioStatus start() override { return script_->enter(prefix_ + "start"); }
    AudioStatus stop() override { return script_->enter(prefix_ + "stop"); }

  private:
    Flow flow_;
    std::string prefix_;
};

class ScriptedEndpoint final : public Endpoint, Released {
  public:
    ScriptedEndpoint(std::shared_ptr<AudioScript> script, Flow flow)
        : Released(script, device_name(flow) + ".endpoint"), flow_(flow) {}

    AudioResult<std::unique_ptr<AudioClient>> activate() override {
        return hand_back<AudioClient>(*script_, device_name(flow_) + ".activate", [&] {
            return std::make_unique<ScriptedClient>(script_, flow_);
        });
    }

  private:
    Flow flow_;
};

class ScriptedEnumerator final : public DeviceEnumerator, Released {
  public:
    explicit ScriptedEnumerator(std::shared_ptr<AudioScript> script)
        : Released(std::move(script), "enumerator") {}

    AudioResult<std::unique_ptr<Endpoint>> default_endpoint(Flow flow) override {
        // Scripted under "desktop.endpoint" or "mic.endpoint", the same name the endpoint's
        // release logs.
        return hand_back<Endpoint>(*script_, device_name(flow) + ".endpoint", [&] {
            return std::make_unique<ScriptedEndpoint>(script_, flow);
        });
    }
};

}  // namespace

std::function<std::optional<ScriptedPacket>()> packets_in_order(
    std::vector<ScriptedPacket> packets) {
    // The deque is shared by every copy of the returned function, so all copies drain one queue;
    // once it is empty, each call gives nullopt.
    auto queue = std::make_shared<std::deque<ScriptedPacket>>(
        std::make_move_iterator(packets.begin()), std::make_move_iterator(packets.end()));
    return [queue]() -> std::optional<ScriptedPacket> {
        if (queue->empty()) return std::nullopt;
        ScriptedPacket packet = std::move(queue->front());
        queue->pop_front();
        return packet;
    };
}

void AudioScript::fail(const std::string& call, AudioFailure failure) {
    std::lock_guard lock(mutex_);
    // A later failure for the same name replaces the earlier one, and it is returned on every call
    // of that name.
    failures_[call] = std::move(failure);
}

void AudioScript::hand_back_nothing(const std::string& call) {
    std::lock_guard lock(mutex_);
    // Duplicates are harmless, since hands_back_nothing only searches for a match.
    empty_results_.push_back(call);
}

void AudioScript::delay(const std::string& call, std::chrono::milliseconds pause) {
    std::lock_guard lock(mutex_);
    delays_[call] = pause;
}

std::vector<std::string> AudioScript::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

std::optional<MixFormat> AudioScript::initialized_format(Flow flow) const {
    std::lock_guard lock(mutex_);
    // Slot 0 is render and slot 1 any other flow, matching record_initialize.
    return initialized_[flow == Flow::render ? 0 : 1];
}

AudioStatus AudioScript::enter(const std::string& call, bool packet_call) {
    std::chrono::milliseconds pause{0};
    std::optional<AudioFailure> failure;
    {
        std::lock_guard lock(mutex_);
        // With log_packet_calls off, packet calls skip the log, yet their delays and failures
        // still apply.
        if (!packet_call || log_packet_calls) calls_.push_back(call);
        if (auto found = delays_.find(call); found != delays_.end()) pause = found->second;
        if (auto found = failures_.find(call); found != failures_.end()) failure = found->second;
    }
    // The delay applies even when a failure follows.
    if (pause.count() > 0) std::this_thread::sleep_for(pause);
    if (failure) return unexpected(std::move(*failure));
    return Ok{};
}

bool AudioScript::hands_back_nothing(const std::string& call) const {
    std::lock_guard lock(mutex_);
    return std::find(empty_results_.begin(), empty_results_.end(), call) != empty_results_.end();
}

void AudioScript::log(std::string entry) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(entry));
}

void AudioScript::record_initialize(Flow flow, const MixFormat& format) {
    std::lock_guard lock(mutex_);
    initialized_[flow == Flow::render ? 0 : 1] = format;
}

DeviceEnumeratorFactory scripted_devices(std::shared_ptr<AudioScript> script) {
    // Each call of the factory runs "enumerator.create" and, on success, makes a new enumerator
    // that shares the same script.
    return [script]() -> AudioResult<std::unique_ptr<DeviceEnumerator>> {
        return hand_back<DeviceEnumerator>(*script, "enumerator.create", [&] {
            return std::make_unique<ScriptedEnumerator>(script);
        });
    };
}

}  // namespace wexo::platform::audio
