#pragma once

// The application's settings, read once from the user's file and environment.

#include <string>

namespace wexo {

// The application's settings: the file $XDG_CONFIG_HOME/wexo-ai/settings.json (JSON object,
// keys as below), each overridden by its environment variable.
struct Settings {
    std::string default_database_url;  // "default_database_url", WEXO_DEFAULT_DATABASE_URL
    std::string token_signing_key;     // "token_signing_key", WEXO_TOKEN_SIGNING_KEY
    std::string token_encryption_key;  // "token_encryption_key", WEXO_TOKEN_ENCRYPTION_KEY
    std::string agent_base_url;        // "agent_base_url", WEXO_AGENT_BASE_URL
    std::string agent_api_key;         // "agent_api_key", WEXO_AGENT_API_KEY
    std::string github_api_base_url;   // "github_api_base_url", WEXO_GITHUB_API_BASE_URL
};

// Reads the file and the environment now. A missing signing or encryption key is generated
// from the system's random source and stored in the settings file, readable by its owner only.
Settings load_settings();

}  // namespace wexo
