/*
 * Turns the mixed, interleaved 16-bit samples of a recording into an MP3 file through LAME, and
 * holds the path helpers that choose and prepare that file. open_mp3_output derives the path,
 * configures the encoder, creates any missing parent folders and opens the file. encode_chunks is
 * called as samples arrive and consumes whole 1152-frame chunks from the front of the shared
 * buffer. finish_mp3_output encodes what is left, flushes, syncs and closes. Mp3Output carries the
 * encoder, the descriptor and one reusable output buffer between these calls, and every failure
 * reaches the caller as kFileNotFound, with any detail printed to standard error.
 */
#include "windows_audio/mp3_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <iostream>

#include "common/diagnostic_line.h"
#include "common/result.h"
#include "platform/os_error.h"

namespace wexo {

using platform::audio::audio_failure;
using platform::audio::AudioResult;
using platform::audio::AudioStatus;
using platform::audio::kFileNotFound;

namespace {

// One MPEG-1 Layer III frame holds 1152 samples per channel, so each chunk fills whole encoder
// frames.
constexpr int kFramesPerChunk = 1152;
// Constant bit rate in kbit/s, passed to lame_set_brate.
constexpr int kBitRate = 192;
// LAME's quality scale runs from 0, the slowest and best, to 9.
constexpr int kQuality = 0;
// Bytes of encoded output that one encode or flush call may write into.
constexpr std::size_t kMp3BufferSize = 8192;
// A recording holds what the computer played and what the microphone heard: the file, and the
// folders made for it, are the user's alone.
constexpr mode_t kFileMode = 0600;
constexpr mode_t kFolderMode = 0700;

// The end of the path once trailing separators and "." entries are dropped; a root stays.
std::size_t trimmed_end(const std::string& path, std::size_t end) {
    // Example: "a/b/./" loses its final "/" to give "a/b/.", then the "." goes and the next pass
    // strips the new trailing "/", leaving "a/b"; "/" and "/." both end at 1, the root.
    for (;;) {
        while (end > 1 && path[end - 1] == '/') --end;
        if (end >= 2 && path[end - 1] == '.' && path[end - 2] == '/') {
            --end;
            continue;
        }
        return end;
    }
}

// Half-open range [begin, end) of the last path component within the path.
struct Component {
    std::size_t begin;
    std::size_t end;
};

std::optional<Component> last_component(const std::string& path) {
    const std::size_t end = trimmed_end(path, path.size());
    // Empty paths, the root and "." have no last component.
    if (end == 0 || (end == 1 && (path[0] == '/' || path[0] == '.'))) return std::nullopt;
    const std::size_t slash = path.rfind('/', end - 1);
    const std::size_t begin = slash == std::string::npos ? 0 : slash + 1;
    // A final ".." names a parent rather than an entry, so it yields none too; "..x" still counts
    // as a component.
    if (path.compare(begin, end - begin, "..") == 0) return std::nullopt;
    return Component{begin, end};
}

// Names the negative results of LAME's encode calls.
std::string encode_error_kind(int result) {
    switch (result) {
        case -1:
            return "output buffer too small";
        case -2:
            return "out of memory";
        case -3:
            return "encoder not initialised";
        case -4:
            return "psychoacoustic stage failed";
        default:
            return "unknown error " + std::to_string(result);
    }
}

// A write of the whole run, repeated after partial and interrupted writes.
Status<std::string> write_all(int file, const unsigned char* data, std::size_t size) {
    while (size > 0) {
        // A short write advances past what was written and tries the rest, while EINTR retries the
        // same run.
        const ssize_t written = ::write(file, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return failure(platform::os_error_text(errno));
        }
        // A write of zero bytes would never make progress, so it ends the loop as a failure.
        if (written == 0) return failure("failed to write whole buffer");
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return Ok{};
}

Status<std::string> create_dir(const std::string& path) {
    if (::mkdir(path.c_str(), kFolderMode) == 0) return Ok{};
    // errno is saved before stat, which may overwrite it.
    const int error = errno;
    struct stat info {};
    // A folder already there, including one made in between by another process, counts as made;
    // any other existing entry reports mkdir's error.
    if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return Ok{};
    return failure(platform::os_error_text(error));
}

Status<std::string> create_dir_all(const std::string& path) {
    // The empty parent of a one-component relative path needs no folder.
    if (path.empty()) return Ok{};
    if (::mkdir(path.c_str(), kFolderMode) == 0) return Ok{};
    // Only a missing parent is worth climbing for; other errors go to create_dir, which accepts an
    // existing folder.
    if (errno != ENOENT) return create_dir(path);
    // For "a/b/c" with nothing existing, "a/b/c" and "a/b" fail, "a" is made, and the calls unwind
    // making "a/b" and then "a/b/c".
    const auto parent = parent_path(path);
    // Stops the climb at a path with no last component, such as one ending in "..".
    if (!parent) return failure("failed to create whole tree");
    if (auto made = create_dir_all(*parent); !made) return made;
    return create_dir(path);
}

void ignore_report(const char*, va_list) {}

// The encoder's own messages stay off the standard streams, which carry the recorder's lines.
void silence_reports(lame_global_flags* encoder) {
    lame_set_errorf(encoder, ignore_report);
    lame_set_debugf(encoder, ignore_report);
    lame_set_msgf(encoder, ignore_report);
}

int encode(Mp3Output& output, std::int16_t* samples, std::size_t frames) {
    // frames counts per channel: a stereo chunk of 1152 frames is 2304 samples.
    const int count = static_cast<int>(frames);
    const int capacity = static_cast<int>(output.mp3_buffer.size());
    // One channel goes to the one-channel entry, so that it plays at its true speed.
    if (output.channels == 1) {
        return lame_encode_buffer(output.encoder.get(), samples, nullptr, count,
                                  output.mp3_buffer.data(), capacity);
    }
    // Interleaved input takes frames of channels samples each; the result is the number of bytes
    // written to mp3_buffer, or a negative error code.
    return lame_encode_buffer_interleaved(output.encoder.get(), samples, count,
                                          output.mp3_buffer.data(), capacity);
}

Status<std::string> write_encoded(Mp3Output& output, int bytes) {
    // An encode call may return no bytes while LAME holds input for its next frame, and nothing is
    // written then; callers check for negative counts before calling.
    if (bytes <= 0) return Ok{};
    return write_all(output.file.descriptor(), output.mp3_buffer.data(),
                     static_cast<std::size_t>(bytes));
}

}  // namespace

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
    if (this != &other) {
        // The descriptor held so far is closed before the other's is taken; a self-move changes
        // nothing.
        close();
        descriptor_ = std::exchange(other.descriptor_, -1);
    }
    return *this;
}

void OutputFile::close() {
    if (descriptor_ >= 0) ::close(descriptor_);
    // Marked closed so that the destructor or a second close does nothing more.
    descriptor_ = -1;
}

// Examples: "rec/out.wav" gives "rec/out.mp3", "out.mp3" is kept, "a.MP3" gives "a.mp3" because
// the comparison is case-sensitive, ".hidden" gives ".hidden.mp3", and "dir/" gives "dir.mp3"
// because the trailing separator is dropped.
std::string mp3_output_path(const std::string& path) {
    const auto component = last_component(path);
    // Paths with no last component, such as "/" or "a/..", come back unchanged.
    if (!component) return path;
    const std::string name = path.substr(component->begin, component->end - component->begin);
    const std::size_t dot = name.rfind('.');
    const bool has_extension = dot != std::string::npos && dot != 0;
    if (has_extension && name.compare(dot + 1, std::string::npos, "mp3") == 0) return path;
    const std::size_t stem_end = has_extension ? component->begin + dot : component->end;
    return path.substr(0, stem_end) + ".mp3";
}

std::optional<std::string> parent_path(const std::string& path) {
    const auto component = last_component(path);
    if (!component) return std::nullopt;
    // The parent of a bare name is the empty string, not none.
    if (component->begin == 0) return std::string();
    // Separators before the component are trimmed: "a/b/c" gives "a/b", and "/x" gives the root
    // "/".
    return path.substr(0, trimmed_end(path, component->begin));
}

std::string quoted_path(const std::string& path) {
    std::string quoted = "\"";
    for (const char c : path) {
        switch (c) {
            case '\\':
                quoted += "\\\\";
                break;
            case '"':
                quoted += "\\\"";
                break;
            case '\t':
                quoted += "\\t";
                break;
            case '\r':
                quoted += "\\r";
                break;
            case '\n':
                quoted += "\\n";
                break;
            case '\0':
                quoted += "\\0";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
                    char escaped[12];
                    std::snprintf(escaped, sizeof escaped, "\\u{%x}", static_cast<unsigned>(c));
                    quoted += escaped;
                } else {
                    quoted += c;
                }
        }
    }
    return quoted + "\"";
}

AudioResult<Mp3Output> open_mp3_output(const std::string& given_path, std::uint32_t sample_rate,
                                       std::uint16_t channels) {
    // chunk_size counts samples, not frames: 2304 for stereo, 1152 for mono.
    Mp3Output output{mp3_output_path(given_path),
                     nullptr,
                     OutputFile(-1),
                     channels,
                     std::size_t{channels} * kFramesPerChunk,
                     {}};
    const auto parent = parent_path(output.path);
    print_line(std::cout, "📁 Output file: ", output.path);
    print_line(std::cout, "📁 Parent directory: ",
               parent ? "Some(" + quoted_path(*parent) + ")" : std::string("None"));

    // The encoder is owned from here, so every later return closes it.
    output.encoder.reset(lame_init());
    lame_global_flags* encoder = output.encoder.get();
    if (encoder != nullptr) silence_reports(encoder);
    // All settings come before lame_init_params, and an encoder failure is caught before any
    // folder or file is made.
    if (encoder == nullptr || lame_set_in_samplerate(encoder, static_cast<int>(sample_rate)) < 0 ||
        lame_set_num_channels(encoder, channels) < 0 || lame_set_quality(encoder, kQuality) < 0 ||
        lame_set_brate(encoder, kBitRate) < 0 || lame_init_params(encoder) < 0) {
        return audio_failure(kFileNotFound);
    }

    // The system would see the path only up to a NUL: no folder or file is made for it.
    if (platform::holds_nul(output.path)) {
        print_line(std::cerr, "❌ Failed to create MP3 file: ", platform::kNulInPathText);
        print_line(std::cerr, "❌ Path: ", output.path);
        return audio_failure(kFileNotFound);
    }
    struct stat info {};
    // Folders are made only when the parent cannot be stat'ed; an existing parent is used as is.
    if (parent && ::stat(parent->c_str(), &info) != 0) {
        if (auto made = create_dir_all(*parent); !made) {
            print_line(std::cerr, "❌ Failed to create directory: ", made.error());
            return audio_failure(kFileNotFound);
        }
        print_line(std::cout, "✅ Created directory: ", quoted_path(*parent));
    }

    // A symbolic link in place of the file is refused rather than followed to whatever it names.
    const int file = ::open(output.path.c_str(),
                            O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, kFileMode);
    if (file < 0) {
        print_line(std::cerr, "❌ Failed to create MP3 file: ", platform::os_error_text(errno));
        print_line(std::cerr, "❌ Path: ", output.path);
        return audio_failure(kFileNotFound);
    }
    // From here output owns the descriptor and closes it on any return; O_TRUNC has already
    // emptied any earlier file at the path.
    output.file = OutputFile(file);
    // A file that was there before keeps its mode through open: the new recording is private too.
    // One that is not ours cannot be changed; it is written all the same, as its owner let us.
    ::fchmod(file, kFileMode);
    print_line(std::cout, "✅ MP3 file created successfully at: ", output.path);
    // Sized last, after every step that can fail.
    output.mp3_buffer.resize(kMp3BufferSize);
    return output;
}

AudioStatus encode_chunks(Mp3Output& output, std::vector<std::int16_t>& mixed_buffer) {
    std::size_t taken = 0;
    AudioStatus status = Ok{};
    // Example: with 5000 stereo samples and chunks of 2304, two chunks are encoded and 392 samples
    // remain.
    while (mixed_buffer.size() - taken >= output.chunk_size) {
        const int bytes = encode(output, mixed_buffer.data() + taken, kFramesPerChunk);
        // Counted before the result is checked, so a chunk whose encode or write fails is erased
        // along with the ones already written.
        taken += output.chunk_size;
        if (bytes < 0) {
            print_line(std::cerr, "❌ MP3 encode error: ", encode_error_kind(bytes));
            status = audio_failure(kFileNotFound);
            break;
        }
        if (auto written = write_encoded(output, bytes); !written) {
            print_line(std::cerr, "❌ MP3 write error: ", written.error());
            status = audio_failure(kFileNotFound);
            break;
        }
    }
    // One erase after the loop moves the unfinished remainder to the front for the next call.
    mixed_buffer.erase(mixed_buffer.begin(), mixed_buffer.begin() + static_cast<long>(taken));
    return status;
}

// output is taken by value, so its file and encoder are closed when this returns, on every path.
AudioStatus finish_mp3_output(Mp3Output output, std::vector<std::int16_t>& mixed_buffer) {
    if (!mixed_buffer.empty()) {
        // Frames are samples divided by channels: 392 stereo samples are 196 frames.
        const int bytes =
            encode(output, mixed_buffer.data(), mixed_buffer.size() / output.channels);
        if (bytes < 0 || !write_encoded(output, bytes)) return audio_failure(kFileNotFound);
    }
    // Emits the encoded frames LAME still holds into the same buffer.
    const int flushed = lame_encode_flush_nogap(output.encoder.get(), output.mp3_buffer.data(),
                                                static_cast<int>(output.mp3_buffer.size()));
    if (flushed < 0 || !write_encoded(output, flushed)) return audio_failure(kFileNotFound);
    // Synced before the close, so the saved message follows the data reaching the disk.
    if (::fsync(output.file.descriptor()) != 0) {
        print_line(std::cerr, "❌ Failed to sync file: ", platform::os_error_text(errno));
        return audio_failure(kFileNotFound);
    }
    output.file.close();
    print_line(std::cout, "✅ Recording saved: ", output.path);

    struct stat info {};
    // The size check runs after the close and only prints; the result stays Ok either way.
    if (::stat(output.path.c_str(), &info) != 0) {
        print_line(std::cerr, "❌ File does not exist after recording!");
    } else {
        print_line(std::cout, "✅ File size: ", info.st_size, " bytes");
    }
    return Ok{};
}

}  // namespace wexo
