#include "platform/shell/injected_scripts.h"

namespace wexo::shell {

namespace {

// The function's text ends with a line break, in case its last line is a comment.
std::string call_with(std::string_view function, std::string_view argument) {
    return "(" + std::string(function) + "\n)(" + std::string(argument) + ");\n";
}

}  // namespace

std::string call_script(std::string_view function, const Json& argument) {
    // JSON is an expression of the script; its texts are escaped and cannot end it early.
    return call_with(function, argument.dump(-1, ' ', false, Json::error_handler_t::replace));
}

std::string call_script(std::string_view function) {
    return call_with(function, "");
}

}  // namespace wexo::shell
