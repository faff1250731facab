/*
 * Loads the settings on the first call; later calls return that same object.
 */
#include "support/program_settings.h"

namespace wexo::testing {

const Settings& program_settings() {
    static const Settings loaded = load_settings();
    return loaded;
}

}  // namespace wexo::testing
