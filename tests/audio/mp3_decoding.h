#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace wexo::testing_audio {

struct DecodedMp3 {
    long sample_rate = 0;
    int channels = 0;
    std::vector<int> frame_bitrates;    // kbit/s of every frame
    bool all_constant = true;           // no frame marked as variable or average bit rate
    std::vector<std::int16_t> samples;  // interleaved

    double seconds() const {
        return channels == 0 ? 0.0
                             : static_cast<double>(samples.size()) / channels /
                                   static_cast<double>(sample_rate);
    }
};

DecodedMp3 decode_mp3(const std::string& path);

// Amplitude of one frequency in one channel over a stretch of frames (Goertzel).
double tone_amplitude(const DecodedMp3& sound, int channel, double frequency,
                      std::size_t first_frame, std::size_t frames);

}  // namespace wexo::testing_audio
