#pragma once

// Readers of the request types that commands take as arguments.

#include <vector>

#include "common/json.h"
#include "common/result.h"
#include "requests/requests.h"

namespace wexo::args {

// Reads one of the request types of requests/requests.h from its JSON form.
template <class T>
Result<T> read_request(const Json& value);

// A JSON array of TaskPositionUpdate values; the first element that fails is the cause.
Result<std::vector<TaskPositionUpdate>> read_position_updates(const Json& value);

}  // namespace wexo::args
