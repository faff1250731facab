#include "mcp_auth/mcp_auth.h"

namespace wexo::mcp_auth {

CommandResult get_mcp_connection(DatabasePool&, const std::string&, const std::string&, const std::string&) {
    return failure("Command get_mcp_connection is not built yet");
}

CommandResult get_mcp_connections(DatabasePool&, const std::string&, const std::string&) {
    return failure("Command get_mcp_connections is not built yet");
}

CommandResult test_mcp_connection(DatabasePool&, const std::string&, const std::string&) {
    return failure("Command test_mcp_connection is not built yet");
}

CommandResult create_mcp_connection(DatabasePool&, const std::string&, const std::string&, const CreateMcpAuthRequest&) {
    return failure("Command create_mcp_connection is not built yet");
}

CommandResult update_mcp_connection(DatabasePool&, const std::string&, const std::string&, const std::string&, const UpdateMcpAuthRequest&) {
    return failure("Command update_mcp_connection is not built yet");
}

CommandResult delete_mcp_connection(DatabasePool&, const std::string&, const std::string&, const std::string&) {
    return failure("Command delete_mcp_connection is not built yet");
}

}  // namespace wexo::mcp_auth
