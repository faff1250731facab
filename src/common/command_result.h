#pragma once

// What a command body answers.

#include <functional>
#include <string>

#include "common/json.h"
#include "common/result.h"

namespace wexo {

// What a command body yields: one JSON value, or the error text the page's call rejects with.
using CommandResult = Result<Json>;

// Takes the answer of a command that answers later, from any thread; called exactly once.
using Answer = std::function<void(CommandResult)>;

}  // namespace wexo
