/*
 * Resolves the sound server's default sink or source into an Endpoint that shares one connection.
 * open_pulse_devices connects once and wraps the connection in PulseEnumerator. default_endpoint
 * asks for the server info to learn the default names. It then looks up the sink or source by name
 * to get the name of the source to capture and its sample spec, and returns them in a
 * PulseEnumerator-made PulseEndpoint. Each lookup passes a struct on the caller's stack as
 * callback data, with the connection inside so the callback can wake the waiting caller. Each
 * object holds the connection by shared_ptr, so the connection outlives the last endpoint and
 * client made from it.
 */
#include "platform/audio/pulse_endpoints.h"

#include <optional>
#include <string>
#include <utility>

#include "platform/audio/pulse_connection.h"
#include "platform/audio/pulse_stream.h"

namespace wexo::platform::audio {

namespace {

// Filled by take_default_names; a name the server does not report stays empty.
struct DefaultNames {
    const PulseConnection* connection = nullptr;
    std::string sink;
    std::string source;
};

// name stays empty when the lookup finds no entry, which default_endpoint reports as
// PA_ERR_NOENTITY.
struct SourceFound {
    const PulseConnection* connection = nullptr;
    std::optional<std::string> name;
    pa_sample_spec spec{};
};

// Signals even when info is null, so the waiting caller always wakes and rechecks the operation.
void take_default_names(pa_context*, const pa_server_info* info, void* names) {
    auto& found = *static_cast<DefaultNames*>(names);
    if (info != nullptr) {
        found.sink = info->default_sink_name != nullptr ? info->default_sink_name : "";
        found.source = info->default_source_name != nullptr ? info->default_source_name : "";
    }
    found.connection->signal();
}

// A sink is captured through its monitor source.
const char* source_name(const pa_sink_info& sink) {
    return sink.monitor_source_name;
}
const char* source_name(const pa_source_info& source) {
    return source.name;
}

template <class Info>
void take_source(pa_context*, const Info* info, int, void* source) {
    auto& found = *static_cast<SourceFound*>(source);
    if (info != nullptr) {
        found.name = source_name(*info);
        found.spec = info->sample_spec;
    }
    found.connection->signal();
}

// The resolved source; activating it opens a client on it.
class PulseEndpoint final : public Endpoint {
  public:
    // Holds what the lookup resolved: the source name and its native sample spec.
    PulseEndpoint(std::shared_ptr<PulseConnection> connection, std::string source,
                  pa_sample_spec spec)
        : connection_(std::move(connection)), source_(std::move(source)), spec_(spec) {}

    // No server call happens here; the record stream is created when the client is initialized.
    AudioResult<std::unique_ptr<AudioClient>> activate() override {
        return std::unique_ptr<AudioClient>(
            std::make_unique<PulseAudioClient>(connection_, source_, spec_));
    }

  private:
    std::shared_ptr<PulseConnection> connection_;
    std::string source_;
    pa_sample_spec spec_;
};

class PulseEnumerator final : public DeviceEnumerator {
  public:
    explicit PulseEnumerator(std::shared_ptr<PulseConnection> connection)
        : connection_(std::move(connection)) {}

    // The defaults are asked for at each call, so a recording takes the defaults of its start.
    AudioResult<std::unique_ptr<Endpoint>> default_endpoint(Flow flow) override {
        // The lock is held across both requests; complete's waits release it while blocked.
        PulseConnection::Lock lock(*connection_);
        pa_context* context = connection_->context();
        // Pointing the callback at a local is safe because complete cancels an unfinished
        // operation before it returns.
        DefaultNames names{connection_.get(), {}, {}};
        if (auto done = connection_->complete(
                pa_context_get_server_info(context, take_default_names, &names),
                kDeviceInvalidated);
            !done) {
            return unexpected(done.error());
        }
        SourceFound found{connection_.get(), {}, {}};
        const std::string& name = flow == Flow::render ? names.sink : names.source;
        // For render, the sink is looked up and its monitor source captured, which records what is
        // being played; for capture, the default source itself is used.
        pa_operation* lookup =
            flow == Flow::render ? pa_context_get_sink_info_by_name(
                                       context, name.c_str(), take_source<pa_sink_info>, &found)
                                 : pa_context_get_source_info_by_name(
                                       context, name.c_str(), take_source<pa_source_info>, &found);
        if (auto done = connection_->complete(lookup, kDeviceInvalidated); !done) {
            return unexpected(done.error());
        }
        // A lookup can finish without finding an entry, so the name's presence is checked after
        // the operation has completed.
        if (!found.name) return audio_failure(kDeviceInvalidated, pa_strerror(PA_ERR_NOENTITY));
        return std::unique_ptr<Endpoint>(
            std::make_unique<PulseEndpoint>(connection_, std::move(*found.name), found.spec));
    }

  private:
    std::shared_ptr<PulseConnection> connection_;
};

}  // namespace

AudioResult<std::unique_ptr<DeviceEnumerator>> open_pulse_devices() {
    auto connection = PulseConnection::connect();
    // A failed connection's error is passed through unchanged.
    if (!connection) return unexpected(std::move(connection).error());
    return std::unique_ptr<DeviceEnumerator>(
        std::make_unique<PulseEnumerator>(std::move(*connection)));
}

}  // namespace wexo::platform::audio
