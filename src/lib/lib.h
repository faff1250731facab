#pragma once

namespace wexo {

// Start-up: assembles the shell, builds its context and runs the event loop until the
// application ends. Exits the process with 101 on a failed start.
int run(int argc, char** argv);

}  // namespace wexo
