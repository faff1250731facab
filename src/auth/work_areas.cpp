/*
 * Maps and reuses anonymous memory areas. take hands out the most recently kept area of exactly
 * the asked size, or maps a new one outside the lock. give_back stores the area, counts it and
 * stamps the time. A background thread unmaps every kept area once no give back has come for the
 * idle period. Every mapped length is derived by mapped_bytes from the byte count, so give_back
 * must be passed the same count that went to take.
 */
#include "auth/work_areas.h"

#include <sys/mman.h>

#include <algorithm>
#include <utility>

namespace wexo::auth {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
// Sign-ins that come in together reuse their areas; a quiet quarter second returns them.
constexpr std::chrono::milliseconds kArgon2IdleRelease{250};

// Small areas are mapped at their own size; from one huge page up the size is rounded up to whole
// huge pages, so 3 MiB maps 4 MiB.
constexpr std::size_t mapped_bytes(std::size_t bytes) {
    return bytes < kHugePage ? bytes : (bytes + kHugePage - 1) / kHugePage * kHugePage;
}

void* map_anonymous(std::size_t bytes) {
    void* area = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return area == MAP_FAILED ? nullptr : area;
}

// Mapped a huge page larger than asked, then trimmed at both ends to an aligned start.
void* map_huge_page_aligned(std::size_t bytes) {
    void* mapped = map_anonymous(bytes + kHugePage);
    if (!mapped) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
    if (aligned > start) munmap(mapped, aligned - start);
    // The mapping was one huge page too long. After the head before the aligned start is cut, the
    // tail holds the rest, start + kHugePage - aligned bytes, which is the whole extra page when
    // start was already aligned.
    munmap(reinterpret_cast<void*>(aligned + bytes), start + kHugePage - aligned);
    void* area = reinterpret_cast<void*>(aligned);
    // Only advice: where huge pages are not to be had, the area is backed by small ones.
    madvise(area, bytes, MADV_HUGEPAGE);
    return area;
}

std::uint8_t* map_area(std::size_t bytes) {
    const std::size_t size = mapped_bytes(bytes);
    return static_cast<std::uint8_t*>(size < kHugePage ? map_anonymous(size)
                                                       : map_huge_page_aligned(size));
}

void unmap_area(std::uint8_t* area, std::size_t bytes) {
    munmap(area, mapped_bytes(bytes));
}

}  // namespace

WorkAreas::WorkAreas(std::chrono::milliseconds idle_release)
    : idle_release_(idle_release),
      releaser_([this](std::stop_token stop) { release_when_idle(stop); }) {}

WorkAreas::~WorkAreas() {
    releaser_.request_stop();
    releaser_.join();
    for (const Area& area : kept_) unmap_area(area.start, area.bytes);
}

std::uint8_t* WorkAreas::take(std::size_t bytes) {
    {
        std::lock_guard lock(mutex_);
        const auto found = std::find_if(kept_.rbegin(), kept_.rend(),
                                        [&](const Area& area) { return area.bytes == bytes; });
        // Only an exact size matches, since unmap_area later derives the unmapped length from the
        // size recorded here.
        if (found != kept_.rend()) {
            std::uint8_t* area = found->start;
            kept_.erase(std::next(found).base());
            return area;
        }
    }
    return map_area(bytes);
}

void WorkAreas::give_back(std::uint8_t* area, std::size_t bytes) {
    std::lock_guard lock(mutex_);
    kept_.push_back({area, bytes});
    ++give_backs_;
    last_give_back_ = std::chrono::steady_clock::now();
    given_back_.notify_all();
}

void WorkAreas::release_when_idle(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    while (!stop.stop_requested()) {
        if (kept_.empty()) {
            given_back_.wait(lock, stop, [&] { return !kept_.empty(); });
            continue;
        }
        const auto seen = give_backs_;
        const auto due = last_give_back_ + idle_release_;
        // A give back before the deadline changes the count and restarts the wait from its own
        // time: give backs at 0 and 100 ms move the release to 350 ms.
        if (given_back_.wait_until(lock, stop, due, [&] { return give_backs_ != seen; })) {
            continue;
        }
        if (stop.stop_requested()) return;
        // All kept areas are taken at once and unmapped without the lock, so take and give_back
        // are not held up behind munmap.
        std::vector<Area> idle = std::exchange(kept_, {});
        lock.unlock();
        for (const Area& area : idle) unmap_area(area.start, area.bytes);
        lock.lock();
    }
}

WorkAreas& argon2_work_areas() {
    // Never destroyed: worker threads may still hash while the process exits.
    static auto* const areas = new WorkAreas(kArgon2IdleRelease);
    return *areas;
}

}  // namespace wexo::auth
