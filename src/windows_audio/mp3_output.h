#pragma once

// Writes the mixed samples to an MP3 file.

#include <lame/lame.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/audio/result_codes.h"

namespace wexo {

// The file's path: the given one with its extension made "mp3".
std::string mp3_output_path(const std::string& path);
// The path less its last component; none for a path without one.
std::optional<std::string> parent_path(const std::string& path);
// The path between double quotes, with backslashes, quotes and control characters escaped.
std::string quoted_path(const std::string& path);

// A file descriptor closed on destruction.
class OutputFile {
  public:
    explicit OutputFile(int descriptor) : descriptor_(descriptor) {}
    OutputFile(OutputFile&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}
    OutputFile& operator=(OutputFile&& other) noexcept;
    ~OutputFile() { close(); }

    int descriptor() const { return descriptor_; }
    void close();

  private:
    int descriptor_;
};

struct EncoderClose {
    void operator()(lame_global_flags* encoder) const { lame_close(encoder); }
};

// The MP3 output of one recording, owned by its recording thread. Members end in reverse order:
// the file is closed before the encoder.
struct Mp3Output {
    std::string path;
    std::unique_ptr<lame_global_flags, EncoderClose> encoder;
    OutputFile file;
    std::uint16_t channels = 0;
    std::size_t chunk_size = 0;
    std::vector<unsigned char> mp3_buffer;
};

platform::audio::AudioResult<Mp3Output> open_mp3_output(const std::string& path,
                                                        std::uint32_t sample_rate,
                                                        std::uint16_t channels);
// Encodes and writes every whole chunk of 1152 frames that the buffer holds.
platform::audio::AudioStatus encode_chunks(Mp3Output& output,
                                           std::vector<std::int16_t>& mixed_buffer);
// Encodes the rest, flushes without a gap, syncs to disk, closes and reports the file.
platform::audio::AudioStatus finish_mp3_output(Mp3Output output,
                                               std::vector<std::int16_t>& mixed_buffer);

}  // namespace wexo
