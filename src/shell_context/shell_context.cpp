/*
 * Builds the start-up context from fixed data: the application identity, one 1200 by 800 main
 * window loading index.html, and the embedded icon; it never fails.
 */
#include "shell_context/shell_context.h"

namespace wexo {

Result<ShellContext> build_shell_context() {
    ShellContext context;
    context.identity = {"wexo-ai", "0.1.0", "com.zandorvick.wexo-ai", "MSI"};
    WindowConfig main_window;
    main_window.label = "main";
    main_window.url = "index.html";
    main_window.title = "Wexo.ai - AI-Powered Workspace";
    main_window.width = 1200;
    main_window.height = 800;
    context.windows.push_back(main_window);
    context.icon = shell::embedded_assets().icon;
    return context;
}

}  // namespace wexo
