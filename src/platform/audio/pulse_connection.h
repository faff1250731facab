#pragma once

// A connection to the sound server on its own event loop.

#include <pulse/pulseaudio.h>

#include <memory>

#include "platform/audio/result_codes.h"

namespace wexo::platform::audio {

// One connection to the sound server with its threaded main loop. Every use of the context or
// of its streams happens under the loop's lock.
class PulseConnection {
  public:
    static AudioResult<std::shared_ptr<PulseConnection>> connect();
    PulseConnection() = default;
    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;
    ~PulseConnection();

    class Lock {
      public:
        explicit Lock(const PulseConnection& connection);
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;
        ~Lock();

      private:
        pa_threaded_mainloop* loop_;
    };

    pa_context* context() const { return context_; }
    // Both need the lock held; wait returns after any callback has signalled.
    void wait() const;
    void signal() const;
    bool ready() const;
    // The failure with the server's own text for the context's last error.
    AudioFailure failure(ResultCode code) const;
    // Waits for an operation to end, or for the connection to fail.
    AudioStatus complete(pa_operation* operation, ResultCode code) const;

  private:
    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
};

// Callbacks that only wake the waiting caller; their user data is the connection.
void signal_connection(pa_context* context, void* connection);

}  // namespace wexo::platform::audio
