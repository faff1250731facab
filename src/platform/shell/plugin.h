#pragma once

// A group of shell operations and the scripts it adds to pages.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/json.h"
#include "common/result.h"

namespace wexo::shell {

class Application;
class Window;

// One page call of a shell operation, run on the main thread after the grant check.
struct OperationCall {
    Application& app;
    Window& window;  // the calling window
    const Json& args;
};

using Operation = std::function<Result<Json>(OperationCall&)>;

// A group of shell operations, called by pages as "plugin:<name>.<operation>", with the scripts
// it adds to every page. An operation listed without a body is declared but not provided.
struct Plugin {
    std::string name;
    std::map<std::string, Operation> operations;
    std::vector<std::string> page_scripts;
};

}  // namespace wexo::shell
