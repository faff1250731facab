/*
 * Covers sample mixing for recordings: mix_sample blends one mic and one desktop sample, mix_pairs
 * consumes matched samples from both queues, and pair_backlog_with_silence pads the lagging queue
 * with zeros.
 */
#include <gtest/gtest.h>

#include "windows_audio/capture_loop.h"

namespace wexo {
namespace {

TEST(AudioMix, WeighsTruncatesAndSaturates) {
    struct Case {
        std::int16_t mic;
        std::int16_t desktop;
        std::int16_t mixed;
    };
    // The cases fit mic × 0.8 plus desktop × 0.7, each term truncated toward zero before the sum
    // is clamped: 1 and 1 give 0 + 0 = 0, and 32767 with 9373 gives 26213 + 6561 = 32774, clamped
    // to 32767.
    const Case cases[] = {
        {1000, 1000, 1500},
        {-1000, -1000, -1500},
        {9, 0, 7},
        {-9, 0, -7},
        {0, 9, 6},
        {0, -9, -6},
        {1, 1, 0},
        {10000, -10000, 1000},
        {20000, 20000, 30000},
        {32767, 9363, 32767},
        {32767, 9373, 32767},
        {32767, 32767, 32767},
        {-32768, -9362, -32767},
        {-32768, -9373, -32768},
        {-32768, -32768, -32768},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mix_sample(c.mic, c.desktop), c.mixed) << c.mic << " " << c.desktop;
    }
}

TEST(AudioMix, PairsByPositionAndKeepsTheUnpairedRest) {
    std::vector<std::int16_t> desktop{10, 20, 30, 40, 50};
    std::vector<std::int16_t> mic{100, 200, 300};
    std::vector<std::int16_t> mixed{1};
    // Results are appended after the existing 1; only as many samples as the shorter queue holds
    // are paired, so desktop keeps 40 and 50, and the second call with an empty mic changes
    // nothing.
    mix_pairs(desktop, mic, mixed);
    EXPECT_EQ(mixed, (std::vector<std::int16_t>{1, 87, 174, 261}));
    EXPECT_EQ(desktop, (std::vector<std::int16_t>{40, 50}));
    EXPECT_TRUE(mic.empty());

    mix_pairs(desktop, mic, mixed);
    EXPECT_EQ(mixed.size(), 4u);
    EXPECT_EQ(desktop.size(), 2u);
}

TEST(AudioMix, BacklogBeyondTheLimitIsPairedWithSilence) {
    std::vector<std::int16_t> desktop(8, 1000);
    std::vector<std::int16_t> mic{500};
    // Nothing changes until a queue exceeds the limit; then the other is padded with zeros to the
    // same length, in either direction.
    pair_backlog_with_silence(desktop, mic, 10);
    EXPECT_EQ(mic.size(), 1u) << "within the limit nothing changes";

    desktop.resize(11, 1000);
    pair_backlog_with_silence(desktop, mic, 10);
    ASSERT_EQ(mic.size(), 11u);
    EXPECT_EQ(mic[0], 500);
    EXPECT_EQ(mic[10], 0);

    std::vector<std::int16_t> quiet_desktop;
    std::vector<std::int16_t> busy_mic(11, 7);
    pair_backlog_with_silence(quiet_desktop, busy_mic, 10);
    EXPECT_EQ(quiet_desktop, std::vector<std::int16_t>(11, 0));
}

}  // namespace
}  // namespace wexo
