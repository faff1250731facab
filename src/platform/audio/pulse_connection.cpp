/*
 * Owns a PulseAudio threaded main loop and the context connected through it, and gives the rest of
 * the audio code a lock, a wait and signal pair, and a way to wait for an operation. connect
 * builds the loop and the context and registers signal_connection as the state callback. It starts
 * the loop's thread and then, holding the lock, blocks until the context is ready or has failed.
 * Callbacks run on the loop thread and only signal. The caller waits under the lock, which
 * pa_threaded_mainloop_wait gives up while blocked.
 */
#include "platform/audio/pulse_connection.h"

namespace wexo::platform::audio {

namespace {

bool final_state(pa_context_state_t state) {
    return state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED;
}

}  // namespace

// The user data is the raw connection pointer registered in connect; the destructor unsets the
// callback before the context goes.
void signal_connection(pa_context*, void* connection) {
    static_cast<const PulseConnection*>(connection)->signal();
}

AudioResult<std::shared_ptr<PulseConnection>> PulseConnection::connect() {
    auto connection = std::make_shared<PulseConnection>();
    connection->loop_ = pa_threaded_mainloop_new();
    if (connection->loop_ == nullptr) return audio_failure(kSuccess);
    connection->context_ =
        pa_context_new(pa_threaded_mainloop_get_api(connection->loop_), "wexo-ai recorder");
    if (connection->context_ == nullptr) return audio_failure(kSuccess);
    pa_context_set_state_callback(connection->context_, signal_connection, connection.get());
    if (pa_threaded_mainloop_start(connection->loop_) < 0) {
        return audio_failure(kServiceNotRunning, pa_strerror(PA_ERR_INTERNAL));
    }
    // The lock is taken before connecting, so a state change the loop thread signals cannot slip
    // in between reading the state and waiting.
    Lock lock(*connection);
    // A null server name means the default server; PA_CONTEXT_NOAUTOSPAWN means no server is
    // started if none is running.
    if (pa_context_connect(connection->context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        return unexpected(connection->failure(kServiceNotRunning));
    }
    for (;;) {
        const pa_context_state_t state = pa_context_get_state(connection->context_);
        if (state == PA_CONTEXT_READY) break;
        if (final_state(state)) return unexpected(connection->failure(kServiceNotRunning));
        // Wakes on each state change signalled by signal_connection and reads the state again.
        connection->wait();
    }
    return connection;
}

PulseConnection::~PulseConnection() {
    // The loop thread is stopped first, so no callback runs while the context is disconnected and
    // released.
    if (loop_ != nullptr) pa_threaded_mainloop_stop(loop_);
    if (context_ != nullptr) {
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
    }
    if (loop_ != nullptr) pa_threaded_mainloop_free(loop_);
}

// Holds the loop's lock for the life of the Lock; the loop pointer is copied so unlocking does not
// depend on the connection.
PulseConnection::Lock::Lock(const PulseConnection& connection) : loop_(connection.loop_) {
    pa_threaded_mainloop_lock(loop_);
}

PulseConnection::Lock::~Lock() {
    pa_threaded_mainloop_unlock(loop_);
}

void PulseConnection::wait() const {
    pa_threaded_mainloop_wait(loop_);
}

void PulseConnection::signal() const {
    pa_threaded_mainloop_signal(loop_, 0);
}

bool PulseConnection::ready() const {
    return pa_context_get_state(context_) == PA_CONTEXT_READY;
}

AudioFailure PulseConnection::failure(ResultCode code) const {
    return AudioFailure{code, pa_strerror(pa_context_errno(context_))};
}

// The caller must hold the lock. A null operation means the request could not be sent. The wait
// ends when the operation leaves the running state or the context stops being ready, so a dropped
// connection does not block it forever.
AudioStatus PulseConnection::complete(pa_operation* operation, ResultCode code) const {
    if (operation == nullptr) return unexpected(failure(code));
    while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING && ready()) wait();
    const bool done = pa_operation_get_state(operation) == PA_OPERATION_DONE;
    // A cancelled operation calls back no more into the caller's state.
    if (!done) pa_operation_cancel(operation);
    pa_operation_unref(operation);
    if (!done) return unexpected(failure(code));
    return Ok{};
}

}  // namespace wexo::platform::audio
