#pragma once

// Which window may call which shell operation.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace wexo {

// One grant of a shell operation: the window and web-view label patterns it admits. Every
// entry applies only to pages served from the application's own origin.
struct GrantEntry {
    std::vector<std::string> windows;
    std::vector<std::string> webviews;
};

// Operation name ("group.operation") to its entries; nothing is denied.
class GrantTable {
  public:
    explicit GrantTable(std::map<std::string, std::vector<GrantEntry>, std::less<>> entries);

    bool allows(std::string_view operation, std::string_view window_label,
                std::string_view webview_label, bool local_page) const;
    const std::map<std::string, std::vector<GrantEntry>, std::less<>>& entries() const {
        return entries_;
    }

  private:
    std::map<std::string, std::vector<GrantEntry>, std::less<>> entries_;
};

// Reads capabilities written as JSON, {"capabilities": [{"windows": [label patterns],
// "operations": {"group.operation": count}}]}: each capability adds `count` entries admitting
// its windows to each operation it names, in the order of the capabilities.
Result<GrantTable> read_grant_table(std::string_view json);

// The application's grants, read on first use from the capabilities embedded into the program,
// which the pages read too; read-only afterwards.
const GrantTable& grant_table();

// The grant test for a page call of the application's own origin. `operation` is the
// name without the "plugin:" prefix; an unknown name is refused.
bool is_allowed(std::string_view window_label, std::string_view operation);

// The link opener's URL scope: "mailto:*", "tel:*", "http://*", "https://*".
bool allowed_to_open(std::string_view url);

}  // namespace wexo
