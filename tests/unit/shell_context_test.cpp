/*
 * Checks what build_shell_context returns: its identity fields, a single main window with fixed
 * geometry and flags and no x position, and an icon whose RGBA buffer has a fixed length. Each
 * test calls the builder on its own, so neither depends on the other.
 */
#include "shell_context/shell_context.h"

#include <gtest/gtest.h>

namespace wexo {
namespace {

TEST(ShellContext, HoldsTheIdentityAndTheMainWindow) {
    const auto context = build_shell_context();
    ASSERT_TRUE(context.has_value());
    EXPECT_EQ(context->identity.product_name, "wexo-ai");
    EXPECT_EQ(context->identity.version, "0.1.0");
    EXPECT_EQ(context->identity.identifier, "com.zandorvick.wexo-ai");
    EXPECT_EQ(context->identity.package_type, "MSI");

    // ASSERT rather than EXPECT, because front() on an empty list would be undefined behaviour.
    ASSERT_EQ(context->windows.size(), 1u);
    const WindowConfig& main = context->windows.front();
    EXPECT_EQ(main.label, "main");
    EXPECT_EQ(main.url, "index.html");
    EXPECT_EQ(main.title, "Wexo.ai - AI-Powered Workspace");
    EXPECT_EQ(main.width, 1200);
    EXPECT_EQ(main.height, 800);
    EXPECT_FALSE(main.center);
    EXPECT_TRUE(main.resizable);
    EXPECT_TRUE(main.decorations);
    EXPECT_FALSE(main.transparent);
    EXPECT_TRUE(main.create_at_start);
    EXPECT_FALSE(main.x.has_value());
}

TEST(ShellContext, CarriesTheEmbeddedIcon) {
    const auto context = build_shell_context();
    ASSERT_TRUE(context.has_value());
    // 4096 bytes of RGBA hold 1024 pixels at four bytes each.
    EXPECT_EQ(context->icon.rgba.size(), 4096u);
}

}  // namespace
}  // namespace wexo
