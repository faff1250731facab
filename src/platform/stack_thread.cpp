/*
 * Starts a pthread with a requested stack size and wraps its handle in a movable owner. The body
 * is moved to the heap and handed to the thread, which deletes it after running. A StackThread
 * that is dropped or overwritten while still joinable detaches its thread rather than joining it.
 */
#include "platform/stack_thread.h"

#include <memory>
#include <utility>

namespace wexo::platform {

namespace {

void* run_body(void* body) {
    std::unique_ptr<std::function<void()>> owned(static_cast<std::function<void()>*>(body));
    (*owned)();
    return nullptr;
}

}  // namespace

Result<StackThread, int> StackThread::start(std::size_t stack_bytes, std::function<void()> body) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, stack_bytes);
    // The body is copied to the heap so it outlives this call. If creation fails, owned still
    // deletes it on return.
    auto owned = std::make_unique<std::function<void()>>(std::move(body));
    StackThread thread;
    const int error = pthread_create(&thread.thread_, &attributes, run_body, owned.get());
    pthread_attr_destroy(&attributes);
    if (error != 0) return unexpected(error);
    owned.release();  // the thread owns its body now
    thread.joinable_ = true;
    return thread;
}

StackThread::StackThread(StackThread&& other) noexcept
    : thread_(other.thread_), joinable_(std::exchange(other.joinable_, false)) {}

StackThread& StackThread::operator=(StackThread&& other) noexcept {
    if (this != &other) {
        if (joinable_) detach();
        thread_ = other.thread_;
        joinable_ = std::exchange(other.joinable_, false);
    }
    return *this;
}

StackThread::~StackThread() {
    if (joinable_) detach();
}

void StackThread::join() {
    pthread_join(thread_, nullptr);
    joinable_ = false;
}

void StackThread::detach() {
    pthread_detach(thread_);
    joinable_ = false;
}

}  // namespace wexo::platform
