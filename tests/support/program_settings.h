#pragma once

#include "settings/settings.h"

namespace wexo::testing {

// The settings as the program loads them at start, loaded once for the whole test program: from
// the file and the environment the test services give.
const Settings& program_settings();

}  // namespace wexo::testing
