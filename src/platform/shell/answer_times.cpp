#include "platform/shell/answer_times.h"

#include <cstdlib>
#include <fstream>
#include <string>

namespace wexo::shell {

namespace {

// Benchmarks name a file that collects the moments; read once, since every answer asks.
const std::string& log_path() {
    static const std::string path = [] {
        const char* named = std::getenv("WEXO_ANSWER_TIMES_LOG");
        return std::string(named != nullptr ? named : "");
    }();
    return path;
}

}  // namespace

gint64 answer_moment() {
    return log_path().empty() ? 0 : g_get_real_time();
}

void log_answer_times(std::size_t bytes, const AnswerTimes& times) {
    if (log_path().empty()) return;
    std::ofstream(log_path(), std::ios::app)
        << bytes << ' ' << times.received << ' ' << times.answered << ' ' << times.written << ' '
        << times.on_main << ' ' << times.built << ' ' << times.returned << '\n';
}

}  // namespace wexo::shell
