#pragma once

// Work areas of password hashes, kept between hashes while sign-ins come in and given back to
// the system once they stop.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace wexo::auth {

// Hands out memory areas, each to one user at a time. An area given back is kept for the next
// taker of the same size; once none has been given back for `idle_release`, every area kept is
// unmapped. Areas of a huge page or more are aligned to huge pages and asked to be backed by
// them, so that a fresh one takes a handful of page faults rather than one every 4 KiB.
class WorkAreas {
  public:
    explicit WorkAreas(std::chrono::milliseconds idle_release);
    ~WorkAreas();
    WorkAreas(const WorkAreas&) = delete;
    WorkAreas& operator=(const WorkAreas&) = delete;

    // An area of at least `bytes`, or null when none can be mapped.
    std::uint8_t* take(std::size_t bytes);
    void give_back(std::uint8_t* area, std::size_t bytes);

  private:
    struct Area {
        std::uint8_t* start;
        std::size_t bytes;
    };

    void release_when_idle(std::stop_token stop);

    const std::chrono::milliseconds idle_release_;
    std::mutex mutex_;
    std::vector<Area> kept_;  // most recently given back last
    std::uint64_t give_backs_ = 0;
    std::chrono::steady_clock::time_point last_give_back_;
    std::condition_variable_any given_back_;
    // Last member: stopped and joined before anything it reads goes away.
    std::jthread releaser_;
};

// The areas of the process's Argon2 runs: kept for a quarter of a second after the last hash.
WorkAreas& argon2_work_areas();

}  // namespace wexo::auth
