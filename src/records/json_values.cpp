#include "records/json_values.h"

#include "records/time_text.h"

namespace wexo {

// Present times become time_text strings and absent ones become JSON null.
Json optional_time_json(const std::optional<Timestamp>& time) {
    return time ? Json(time_text(*time)) : Json(nullptr);
}

}  // namespace wexo
