/*
 * Turns the capability JSON built into the program into a GrantTable, and answers two questions:
 * whether a window may call a shell operation, and whether the link opener may open a URL.
 * read_grant_table checks the document's shape. For each operation a capability names, it appends
 * one or two GrantEntry copies holding that capability's window patterns, and any shape error
 * fails the whole table. grant_table parses the embedded text once, and is_allowed queries it.
 * Window patterns and the opener scope share one "*" wildcard matcher.
 */
#include "shell_context/grants.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <utility>

#include "common/json.h"

namespace wexo {

// frontend/src/shell-capabilities.json, which the pages read too; embedded by the build.
extern const std::string_view kShellCapabilities;

namespace {

constexpr std::array<std::string_view, 4> kOpenerUrlScope{"mailto:*", "tel:*", "http://*",
                                                          "https://*"};

// Wildcard match where "*" stands for any text and every other character matches itself.
bool matches(std::string_view pattern, std::string_view text) {
    // Greedy matching with backtracking. star remembers the last "*" seen and resume the text
    // position it was first tried at; on a mismatch the star swallows one more character. Example:
    // "a*c" against "abc": "a" matches, "*" is recorded, "b" fails against "c", the star takes
    // "b", then "c" matches.
    std::size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // Trailing stars were skipped just above, so they match empty text: "mailto:*" also accepts
    // bare "mailto:".
    return p == pattern.size();
}

bool any_matches(const std::vector<std::string>& patterns, std::string_view label) {
    return std::ranges::any_of(patterns, [&](const std::string& p) { return matches(p, label); });
}

// An empty array passes, so a capability may name no windows at all.
bool all_texts(const Json& list) {
    return list.is_array() &&
           std::ranges::all_of(list, [](const Json& v) { return v.is_string(); });
}

}  // namespace

Result<GrantTable> read_grant_table(std::string_view json) {
    // With exceptions turned off, bad input yields a discarded value rather than a throw.
    const Json data = Json::parse(json, nullptr, false);
    if (data.is_discarded()) return failure("the capabilities are not valid JSON");
    if (!data.contains("capabilities") || !data["capabilities"].is_array()) {
        return failure("the capabilities hold no list `capabilities`");
    }
    std::map<std::string, std::vector<GrantEntry>, std::less<>> entries;
    std::size_t index = 0;
    for (const Json& capability : data["capabilities"]) {
        // Counts from 0, so the message names the failing capability, e.g. "capability 2: ".
        const std::string at = "capability " + std::to_string(index++) + ": ";
        if (!capability.is_object() || !capability.contains("windows") ||
            !all_texts(capability["windows"])) {
            return failure(at + "`windows` is no list of texts");
        }
        if (!capability.contains("operations") || !capability["operations"].is_object()) {
            return failure(at + "`operations` is no object");
        }
        const GrantEntry entry{capability["windows"].get<std::vector<std::string>>(), {}};
        for (const auto& [operation, count] : capability["operations"].items()) {
            // Once or twice: a second entry grants what the first does.
            if (count != 1 && count != 2) {
                return failure(at + "operation `" + operation + "` has a count other than 1 or 2");
            }
            // Example: {"window.close": 2} appends two copies of this capability's entry to
            // window.close's list. webviews stays empty, so an entry can only admit through its
            // window patterns.
            entries[operation].insert(entries[operation].end(), count.get<unsigned>(), entry);
        }
    }
    return GrantTable(std::move(entries));
}

GrantTable::GrantTable(std::map<std::string, std::vector<GrantEntry>, std::less<>> entries)
    : entries_(std::move(entries)) {}

bool GrantTable::allows(std::string_view operation, std::string_view window_label,
                        std::string_view webview_label, bool local_page) const {
    auto found = entries_.find(operation);
    // An unknown operation, or a page from outside the application's own origin, gets no grant at
    // all.
    if (found == entries_.end() || !local_page) return false;
    return std::ranges::any_of(found->second, [&](const GrantEntry& entry) {
        return any_matches(entry.windows, window_label) ||
               any_matches(entry.webviews, webview_label);
    });
}

const GrantTable& grant_table() {
    // A function-local static is initialised once, thread-safely, on the first call. If the
    // initialiser throws, the static stays uninitialised and the next call tries again.
    static const GrantTable table = [] {
        auto read = read_grant_table(kShellCapabilities);
        // The text is part of the program; the unit tests read it.
        if (!read) throw std::logic_error("the embedded capabilities: " + read.error());
        return std::move(*read);
    }();
    return table;
}

bool is_allowed(std::string_view window_label, std::string_view operation) {
    // Every window has exactly one web view, labelled like the window.
    return grant_table().allows(operation, window_label, window_label, true);
}

bool allowed_to_open(std::string_view url) {
    return std::ranges::any_of(kOpenerUrlScope,
                               [&](std::string_view pattern) { return matches(pattern, url); });
}

}  // namespace wexo
