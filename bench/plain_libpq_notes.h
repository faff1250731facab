#pragma once

// get_notes' statement through plain libpq, the floor of the notes benchmarks.

#include <libpq-fe.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "common/json.h"

namespace wexo::bench {

inline constexpr const char* kNotesSelect =
    "SELECT * FROM notes WHERE user_id = $1 AND is_deleted = false ORDER BY created_at DESC";

// The floor: one connection kept open, the statement, and each row's columns written as a
// JSON object as they come (texts unparsed apart from the id and the flags). Empty unless the
// statement found `notes` rows.
inline std::string notes_through_plain_libpq(PGconn* connection, const std::string& user_id,
                                             int notes) {
    const char* values[] = {user_id.c_str()};
    std::unique_ptr<PGresult, decltype(&PQclear)> result(
        PQexecParams(connection, kNotesSelect, 1, nullptr, values, nullptr, nullptr, 0), &PQclear);
    const int rows = PQntuples(result.get());
    Json list = Json::array();
    const auto text = [&](int row, const char* column) -> Json {
        const int index = PQfnumber(result.get(), column);
        if (PQgetisnull(result.get(), row, index)) return nullptr;
        return PQgetvalue(result.get(), row, index);
    };
    for (int row = 0; row < rows; ++row) {
        list.push_back({{"id", std::atoi(PQgetvalue(result.get(), row, 0))},
                        {"title", text(row, "title")},
                        {"content", text(row, "content")},
                        {"tags", text(row, "tags")},
                        {"is_favorite", text(row, "is_favorite") == "t"},
                        {"is_archived", text(row, "is_archived") == "t"},
                        {"color", text(row, "color")},
                        {"reminder_at", text(row, "reminder_at")},
                        {"created_at", text(row, "created_at")},
                        {"updated_at", text(row, "updated_at")}});
    }
    return rows == notes ? list.dump() : std::string();
}

}  // namespace wexo::bench
