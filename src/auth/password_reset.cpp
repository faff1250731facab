#include "auth/auth.h"
#include "records/responses.h"

namespace wexo::auth {

// Password reset is not offered yet; both steps answer the same notice and touch nothing.
CommandResult forgot_password(DatabasePool&, const ForgotPasswordRequest&) {
    return message_response("Password reset feature coming soon");
}

CommandResult reset_password(DatabasePool&, const ResetPasswordRequest&) {
    return message_response("Password reset feature coming soon");
}

}  // namespace wexo::auth
