#include "platform/fatal_signals.h"

#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

namespace wexo::platform {

namespace {

constexpr std::array kFatalSignals = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP};

// A line a signal, made before any signal comes: the handler only writes.
struct Line {
    int signal;
    std::array<char, 96> text;
    int length;
};

std::array<Line, kFatalSignals.size()> lines;

bool distinct_streams() {
    struct stat out {};
    struct stat err {};
    if (fstat(STDOUT_FILENO, &out) != 0) return false;
    if (fstat(STDERR_FILENO, &err) != 0) return true;
    return out.st_dev != err.st_dev || out.st_ino != err.st_ino;
}

bool to_stdout = false;

void write_all(int fd, const char* text, int length) {
    while (length > 0) {
        const ssize_t written = write(fd, text, static_cast<std::size_t>(length));
        if (written <= 0) return;
        text += written;
        length -= static_cast<int>(written);
    }
}

void on_fatal_signal(int signal) {
    for (const Line& line : lines) {
        if (line.signal != signal) continue;
        write_all(STDERR_FILENO, line.text.data(), line.length);
        if (to_stdout) write_all(STDOUT_FILENO, line.text.data(), line.length);
    }
    // The handler is reset to the default by now, and the signal not held back.
    raise(signal);
}

// The handler runs on a stack of its own, so that an overflowed stack still gets its line.
void use_signal_stack() {
    static std::vector<char> stack(std::max<std::size_t>(SIGSTKSZ, 64 * 1024));
    stack_t alternate{};
    alternate.ss_sp = stack.data();
    alternate.ss_size = stack.size();
    sigaltstack(&alternate, nullptr);
}

}  // namespace

void report_fatal_signals() {
    to_stdout = distinct_streams();
    use_signal_stack();
    for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
        const int signal = kFatalSignals[i];
        const char* name = sigabbrev_np(signal);
        Line& line = lines[i];
        line.signal = signal;
        line.length = std::snprintf(line.text.data(), line.text.size(),
                                    "💥 The program ends on signal SIG%s (%d)\n", name, signal);
        struct sigaction action {};
        action.sa_handler = on_fatal_signal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND | SA_NODEFER | SA_ONSTACK;
        sigaction(signal, &action, nullptr);
    }
}

}  // namespace wexo::platform
