#pragma once

// Decoding records from returned rows.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/json.h"
#include "common/result.h"
#include "database/database.h"

namespace wexo {

// Decodes a row field by field in the record's order; the first failing column ends the
// decoding and its text is the row's failure.
class RowReader {
  public:
    explicit RowReader(const Row& row) : row_(row) {}

    template <class T>
    void read(T& field, Result<T> (Row::*getter)(std::string_view) const, std::string_view column) {
        if (error_) return;
        Result<T> value = (row_.*getter)(column);
        if (value) {
            field = std::move(*value);
        } else {
            error_ = std::move(value.error());
        }
    }

    template <class Record>
    Result<Record> finish(Record record) {
        if (error_) return failure(std::move(*error_));
        return record;
    }

  private:
    const Row& row_;
    std::optional<std::string> error_;
};

// One row decoded, or the caller's prefix and the decoding cause.
template <class Decoder>
auto decode_one(const Row& row, Decoder decoder, const std::string& prefix)
    -> decltype(decoder(row)) {
    auto decoded = decoder(row);
    if (!decoded) return failure(prefix + decoded.error());
    return decoded;
}

// A decoder that answers with the record's JSON form.
template <auto decode, auto respond>
Result<Json> answered(const Row& row) {
    auto record = decode(row);
    if (!record) return failure(std::move(record).error());
    return respond(*record);
}

// Every row decoded, or the first row's failure.
template <class Record>
Result<std::vector<Record>> decode_rows(const std::vector<Row>& rows,
                                        Result<Record> (*decode)(const Row&)) {
    std::vector<Record> records;
    records.reserve(rows.size());
    for (const Row& row : rows) {
        Result<Record> record = decode(row);
        if (!record) return failure(std::move(record.error()));
        records.push_back(std::move(*record));
    }
    return records;
}

}  // namespace wexo
