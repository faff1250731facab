#pragma once

// Runs work on the GTK main loop.

#include <functional>

namespace wexo::shell {

// Runs the function on the GTK main loop's thread; callable from any thread. A call made by
// the thread that runs the loop runs at once; any other waits for the loop.
void run_on_main(std::function<void()> function);

// Runs the function on the main loop once it is idle, also when called from the main thread.
void run_when_idle(std::function<void()> function);

// Runs the function on the loop's next turn, before any waiting event is delivered.
void run_first(std::function<void()> function);

}  // namespace wexo::shell
