#pragma once

// A line for a crash, so that it is never silent.

namespace wexo::platform {

// On a fatal signal (a fault, a trap, an abort, or the same sent from outside), writes one line
// naming the signal to standard error, and to standard output when that is another file, then
// lets the signal take its own effect: a core dump where the system keeps one, and a death by
// that signal for whoever started the program.
void report_fatal_signals();

}  // namespace wexo::platform
