#pragma once

// What a command body answers.

#include <string>

#include "common/json.h"
#include "common/result.h"

namespace wexo {

// What a command body yields: one JSON value, or the error text the page's call rejects with.
using CommandResult = Result<Json>;

}  // namespace wexo
