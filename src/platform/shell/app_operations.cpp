#include "platform/shell/application.h"
#include "platform/shell/builtin_operations.h"

// The application's identity as the configuration gives it; each operation answers a text.
namespace wexo::shell {

namespace {

Operation identity_field(std::string AppIdentity::*field) {
    return [field](OperationCall& call) -> Result<Json> {
        return Json(call.app.config().identity.*field);
    };
}

}  // namespace

Plugin app_operations() {
    return Plugin{"app",
                  {{"name", identity_field(&AppIdentity::product_name)},
                   {"version", identity_field(&AppIdentity::version)},
                   {"identifier", identity_field(&AppIdentity::identifier)},
                   {"package_type", identity_field(&AppIdentity::package_type)}},
                  {}};
}

}  // namespace wexo::shell
