/*
 * Parses JSON through nlohmann's SAX callbacks into one value, keeping a stack of the open arrays
 * and objects. Each scalar or container is added to the innermost open one, or becomes the root
 * when none is open. A key callback only records the name, which the next added value consumes. A
 * callback that returns false stops sax_parse, and the text left in failure_ becomes the error.
 */
#include "common/bounded_json.h"

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace wexo {

namespace {

// Builds the value as the parser reads it. Each open object keeps an index of its keys, so that
// adding a key costs the same however many came before.
class Reader final : public nlohmann::json_sax<Json> {
  public:
    explicit Reader(std::size_t max_depth) : max_depth_(max_depth) {}

    Json& value() { return root_; }
    const std::string& failure_text() const { return failure_; }

    bool null() override { return scalar(Json(nullptr)); }
    bool boolean(bool value) override { return scalar(Json(value)); }
    bool number_integer(number_integer_t value) override { return scalar(Json(value)); }
    bool number_unsigned(number_unsigned_t value) override { return scalar(Json(value)); }
    bool number_float(number_float_t value, const string_t&) override {
        return scalar(Json(value));
    }
    bool string(string_t& value) override { return scalar(Json(std::move(value))); }
    // JSON text has no binary values.
    bool binary(binary_t&) override { return false; }

    bool start_object(std::size_t) override { return open(Json::object()); }
    bool key(string_t& name) override {
        open_.back().key = std::move(name);
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(Json::array()); }
    bool end_array() override { return close(); }

    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& error) override {
        // The library's message is searched for "surrogate" to tell a lone surrogate apart from
        // other malformed text.
        if (std::string_view(error.what()).find("surrogate") != std::string_view::npos) {
            failure_ = "a text holds a lone UTF-16 surrogate";
        } else {
            failure_ = "not valid JSON (at byte " + std::to_string(position) + ")";
        }
        return false;
    }

  private:
    struct Open {
        Json* value;
        std::unordered_map<std::string, std::size_t> keys;
        std::string key;
    };

    bool scalar(Json value) {
        add(std::move(value));
        return true;
    }

    Json* add(Json value) {
        if (open_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        Open& top = open_.back();
        // Only the innermost container grows, and only while no deeper one is open, so the Json
        // pointers kept for open containers stay valid when vectors reallocate.
        if (top.value->is_array()) {
            auto& items = top.value->get_ref<Json::array_t&>();
            items.push_back(std::move(value));
            return &items.back();
        }
        auto& members = top.value->get_ref<Json::object_t&>();
        // A new key's index is the member count before it is appended. A repeated key finds its
        // first index and has its value replaced in place, so {"a":1,"b":2,"a":3} reads as
        // {"a":3,"b":2}.
        auto [known, fresh] = top.keys.try_emplace(top.key, members.size());
        if (!fresh) {
            Json& replaced = (members.begin() + static_cast<std::ptrdiff_t>(known->second))->second;
            replaced = std::move(value);
            return &replaced;
        }
        members.emplace_back(std::move(top.key), std::move(value));
        return &members.back().second;
    }

    bool open(Json container) {
        // The check counts the containers already open, so with max_depth 1 "[]" is read and
        // "[[]]" is refused at its second bracket.
        if (open_.size() >= max_depth_) {
            failure_ = "nested deeper than " + std::to_string(max_depth_) + " levels";
            return false;
        }
        Json* added = add(std::move(container));
        open_.push_back({added, {}, {}});
        return true;
    }

    bool close() {
        open_.pop_back();
        return true;
    }

    std::size_t max_depth_;
    Json root_;
    std::vector<Open> open_;
    std::string failure_;
};

}  // namespace

Result<Json> parse_bounded_json(std::string_view text, std::size_t max_depth) {
    Reader reader(max_depth);
    if (!Json::sax_parse(text.begin(), text.end(), &reader)) {
        return failure(reader.failure_text());
    }
    return std::move(reader.value());
}

}  // namespace wexo
