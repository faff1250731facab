#pragma once

// The moments of one page call's answer on its way back, for benchmarks.

#include <glib.h>

#include <cstddef>

namespace wexo::shell {

// Moments in microseconds since the epoch (the clock a page reads as performance.timeOrigin plus
// performance.now()); zero when no one collects them.
struct AnswerTimes {
    gint64 received = 0;  // the call reached the shell
    gint64 answered = 0;  // the command answered, on the thread that ran it
    gint64 written = 0;   // its answer was written as the text the page reads
    gint64 on_main = 0;   // the main loop took the answer up
    gint64 built = 0;     // the reply value was made
    gint64 returned = 0;  // the reply was handed to WebKit
};

// The present moment when answer times are collected, else zero.
gint64 answer_moment();

// Appends one line to the file that WEXO_ANSWER_TIMES_LOG names, when it names one: the answer's
// size in bytes and its moments in the order above. Called on the main thread only.
void log_answer_times(std::size_t bytes, const AnswerTimes& times);

}  // namespace wexo::shell
