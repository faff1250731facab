#include "lib/lib.h"

namespace wexo {

int run(int, char**) { return 0; }

}  // namespace wexo
