/*
 * Decodes an MP3 file into interleaved signed 16-bit samples with libmpg123, keeping each frame's
 * bit rate and whether every frame was marked constant rate. It also measures how strongly one
 * frequency sounds in one channel of the decoded result. decode_mp3 fills in sample_rate, channels
 * and samples, which tone_amplitude then reads.
 */
#include "mp3_decoding.h"

#include <mpg123.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <stdexcept>

namespace wexo::testing_audio {

DecodedMp3 decode_mp3(const std::string& path) {
    int error = MPG123_OK;
    // mpg123_delete frees the handle on every exit, the throws below included; mpg123_close is
    // reached only when decoding ends normally.
    std::unique_ptr<mpg123_handle, decltype(&mpg123_delete)> decoder(mpg123_new(nullptr, &error),
                                                                     mpg123_delete);
    if (!decoder) throw std::runtime_error("mpg123_new failed");
    if (mpg123_open(decoder.get(), path.c_str()) != MPG123_OK) {
        throw std::runtime_error("mpg123_open failed for " + path);
    }
    DecodedMp3 sound;
    int encoding = 0;
    for (;;) {
        off_t frame_number = 0;
        unsigned char* audio = nullptr;
        size_t bytes = 0;
        const int result = mpg123_decode_frame(decoder.get(), &frame_number, &audio, &bytes);
        // A format change comes before the first frame, so sample_rate and channels are set before
        // any samples arrive. Only signed 16-bit output is accepted, because the copy below reads
        // the bytes as int16_t.
        if (result == MPG123_NEW_FORMAT) {
            mpg123_getformat(decoder.get(), &sound.sample_rate, &sound.channels, &encoding);
            if (encoding != MPG123_ENC_SIGNED_16) throw std::runtime_error("unexpected encoding");
            continue;
        }
        if (result == MPG123_DONE) break;
        if (result != MPG123_OK) {
            throw std::runtime_error(std::string("mpg123: ") + mpg123_strerror(decoder.get()));
        }
        mpg123_frameinfo2 info{};
        mpg123_info2(decoder.get(), &info);
        sound.frame_bitrates.push_back(info.bitrate);
        if (info.vbr != MPG123_CBR) sound.all_constant = false;
        const auto* samples = reinterpret_cast<const std::int16_t*>(audio);
        // bytes counts bytes, so halving it gives the number of 16-bit values: 4608 bytes from a
        // stereo frame append 2304 values, 1152 per channel.
        sound.samples.insert(sound.samples.end(), samples, samples + bytes / 2);
    }
    mpg123_close(decoder.get());
    return sound;
}

double tone_amplitude(const DecodedMp3& sound, int channel, double frequency,
                      std::size_t first_frame, std::size_t frames) {
    // A single-bin Fourier sum at the given frequency, with omega in radians per sample. A sine of
    // amplitude A whose cycles fit the window exactly sums to a magnitude of A·N/2, so the 2/N at
    // the end returns A. For example, 440 Hz at 48000 Hz over 24000 frames is exactly 220 cycles.
    const double omega =
        2.0 * std::numbers::pi * frequency / static_cast<double>(sound.sample_rate);
    double real = 0.0;
    double imaginary = 0.0;
    for (std::size_t i = 0; i < frames; ++i) {
        // Frame i of the window starts at (first_frame + i) × channels; .at throws
        // std::out_of_range if the window runs past the samples.
        const std::size_t at = (first_frame + i) * static_cast<std::size_t>(sound.channels) +
                               static_cast<std::size_t>(channel);
        // Scales 16-bit values into the range from -1 to just under 1.
        const double value = sound.samples.at(at) / 32768.0;
        real += value * std::cos(omega * static_cast<double>(i));
        imaginary -= value * std::sin(omega * static_cast<double>(i));
    }
    return 2.0 * std::hypot(real, imaginary) / static_cast<double>(frames);
}

}  // namespace wexo::testing_audio
