#include "auth/work_areas.h"

#include <gtest/gtest.h>
#include <sys/uio.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <set>
#include <thread>
#include <vector>

namespace wexo::auth {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kSignIn = std::size_t{19456} << 10;  // a sign-in hash's 19 MiB
constexpr std::size_t kSmall = std::size_t{64} << 10;

// The test's threads are not the only ones that map memory (the web engine linked into the
// tests starts its own), so an unmapped area may soon be mapped again by another. An area is
// still ours while it holds the marker the test wrote into it; the read goes through the kernel,
// so an unmapped or inaccessible address is a failed read rather than a crash.
constexpr std::array<std::uint8_t, 64> kMarker = [] {
    std::array<std::uint8_t, 64> marker{};
    for (std::size_t i = 0; i < marker.size(); ++i) marker[i] = static_cast<std::uint8_t>(0xA5 ^ i);
    return marker;
}();

void mark(std::uint8_t* area) {
    std::memcpy(area, kMarker.data(), kMarker.size());
}

bool still_ours(std::uint8_t* area) {
    std::array<std::uint8_t, kMarker.size()> read{};
    const iovec local{read.data(), read.size()};
    const iovec remote{area, read.size()};
    return process_vm_readv(getpid(), &local, 1, &remote, 1, 0) ==
               static_cast<ssize_t>(read.size()) &&
           read == kMarker;
}

// Steps of several hashes, as their takes and give-backs interleave. A take names the holder
// whose earlier area it must get back, or none for a fresh one.
struct Step {
    enum { Take, GiveBack } op;
    int holder;
    std::size_t bytes = kSignIn;
    int reuses = -1;
};

TEST(WorkAreas, AreasGivenBackAreReusedByTheNextTakerOfTheSameSize) {
    using S = Step;
    const struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"one after another", {{S::Take, 0}, {S::GiveBack, 0}, {S::Take, 1, kSignIn, 0}}},
        {"held at once",
         {{S::Take, 0},
          {S::Take, 1},
          {S::GiveBack, 0},
          {S::GiveBack, 1},
          {S::Take, 2, kSignIn, 1},
          {S::Take, 3, kSignIn, 0},
          {S::Take, 4}}},
        {"another size",
         {{S::Take, 0, kSmall}, {S::GiveBack, 0, kSmall}, {S::Take, 1}, {S::Take, 2, kSmall, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WorkAreas areas(1h);
        std::map<int, std::uint8_t*> held;
        std::set<std::uint8_t*> seen;
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.holder);
            if (step.op == Step::GiveBack) {
                areas.give_back(held.at(step.holder), step.bytes);
                continue;
            }
            std::uint8_t* area = areas.take(step.bytes);
            ASSERT_NE(area, nullptr);
            if (step.reuses >= 0) {
                EXPECT_EQ(area, held.at(step.reuses));
            } else {
                EXPECT_FALSE(seen.contains(area));
            }
            if (step.bytes >= kHugePage) {
                EXPECT_EQ(reinterpret_cast<std::uintptr_t>(area) % kHugePage, 0u);
            }
            std::memset(area, step.holder, step.bytes);
            held[step.holder] = area;
            seen.insert(area);
        }
    }
}

// Hashes on several threads at once each have an area of their own.
TEST(WorkAreas, EachTakerHasItsAreaToItself) {
    WorkAreas areas(1h);
    std::vector<std::thread> hashes;
    std::atomic<int> shared{0};
    for (int thread = 1; thread <= 8; ++thread) {
        hashes.emplace_back([&, thread] {
            for (int round = 0; round < 20; ++round) {
                std::uint8_t* area = areas.take(kSignIn);
                ASSERT_NE(area, nullptr);
                area[0] = area[kSignIn - 1] = static_cast<std::uint8_t>(thread);
                std::this_thread::yield();
                if (area[0] != thread || area[kSignIn - 1] != thread) ++shared;
                areas.give_back(area, kSignIn);
            }
        });
    }
    for (auto& hash : hashes) hash.join();
    EXPECT_EQ(shared, 0);
}

// Waits, without a bound on how long the machine takes, for the area to be unmapped.
void await_unmapped(std::uint8_t* area) {
    const auto give_up = std::chrono::steady_clock::now() + 60s;
    while (still_ours(area) && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_FALSE(still_ours(area));
}

// Once the hashes stop, the areas kept go back to the system; an area still in use stays.
TEST(WorkAreas, KeptAreasAreUnmappedOnceNoneIsGivenBack) {
    WorkAreas areas(20ms);
    std::uint8_t* first = areas.take(kSignIn);
    std::uint8_t* second = areas.take(kSmall);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    mark(first);
    mark(second);
    areas.give_back(first, kSignIn);
    await_unmapped(first);
    EXPECT_TRUE(still_ours(second));
    areas.give_back(second, kSmall);
    await_unmapped(second);

    std::uint8_t* fresh = areas.take(kSignIn);
    ASSERT_NE(fresh, nullptr);
    std::memset(fresh, 1, kSignIn);
    areas.give_back(fresh, kSignIn);
}

}  // namespace
}  // namespace wexo::auth
