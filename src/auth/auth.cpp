/*
 * Versions of the account commands that take no token signer, each answering only with a failure
 * that names the command and touching nothing.
 */
#include "auth/auth.h"

namespace wexo::auth {

CommandResult register_user(DatabasePool&, const RegisterRequest&) {
    return failure("Command register is not built yet");
}
CommandResult login(DatabasePool&, const LoginRequest&) {
    return failure("Command login is not built yet");
}
CommandResult get_current_user(DatabasePool&, const std::string&) {
    return failure("Command get_current_user is not built yet");
}
CommandResult forgot_password(DatabasePool&, const ForgotPasswordRequest&) {
    return failure("Command forgot_password is not built yet");
}
CommandResult reset_password(DatabasePool&, const ResetPasswordRequest&) {
    return failure("Command reset_password is not built yet");
}

}  // namespace wexo::auth
