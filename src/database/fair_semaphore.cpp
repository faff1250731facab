#include "database/fair_semaphore.h"

namespace wexo {

bool FairSemaphore::acquire(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    // A free permit means nobody is waiting: release hands permits to waiters first.
    if (free_ > 0) {
        --free_;
        return true;
    }
    const auto self = waiters_.emplace(waiters_.end());
    self->ready.wait_until(lock, deadline, [&] { return self->granted; });
    const bool granted = self->granted;
    waiters_.erase(self);
    return granted;
}

void FairSemaphore::release() {
    std::lock_guard lock(mutex_);
    // A permit goes straight to the longest waiter that has not been granted one yet.
    for (auto& waiter : waiters_) {
        if (!waiter.granted) {
            waiter.granted = true;
            waiter.ready.notify_one();
            return;
        }
    }
    ++free_;
}

}  // namespace wexo
