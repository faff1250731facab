#include "platform/shell/main_loop.h"

#include <glib.h>

#include <memory>

namespace wexo::shell {

namespace {

gboolean run_once(gpointer data) {
    (*static_cast<std::function<void()>*>(data))();
    return G_SOURCE_REMOVE;
}

void release(gpointer data) {
    delete static_cast<std::function<void()>*>(data);
}

void add_idle(int priority, std::function<void()> function) {
    auto owned = std::make_unique<std::function<void()>>(std::move(function));
    g_idle_add_full(priority, run_once, owned.release(), release);
}

}  // namespace

void run_on_main(std::function<void()> function) {
    // g_main_context_invoke would also run the function at once on any thread that can acquire
    // the context, as a worker can before the loop starts or after it ends; only the loop's
    // owner runs it directly.
    if (g_main_context_is_owner(g_main_context_default())) {
        function();
        return;
    }
    add_idle(G_PRIORITY_DEFAULT, std::move(function));
}

void run_when_idle(std::function<void()> function) {
    add_idle(G_PRIORITY_DEFAULT_IDLE, std::move(function));
}

void run_first(std::function<void()> function) {
    add_idle(G_PRIORITY_HIGH, std::move(function));
}

}  // namespace wexo::shell
