#include <gtest/gtest.h>

#include <cstring>

#include "platform/shell/builtin_operations.h"

namespace wexo::shell {
namespace {

TEST(WindowOptions, ReadsThePopUpsOptions) {
    auto config = window_options(Json::parse(R"({"options":{
        "label":"recording-popup","url":"recording-popup.html","title":"Wexo.ai Recording Studio",
        "width":750,"height":85,"x":100,"y":50,"minWidth":700,"minHeight":80,"maxWidth":900,
        "maxHeight":100,"center":false,"resizable":false,"decorations":false,"alwaysOnTop":true,
        "skipTaskbar":true,"transparent":true,"shadow":false,"dragDrop":false}})"));
    ASSERT_TRUE(config) << config.error();
    EXPECT_EQ(config->label, "recording-popup");
    EXPECT_EQ(config->url, "recording-popup.html");
    EXPECT_EQ(config->title, "Wexo.ai Recording Studio");
    EXPECT_EQ(config->width, 750);
    EXPECT_EQ(config->height, 85);
    EXPECT_EQ(config->x, 100);
    EXPECT_EQ(config->y, 50);
    EXPECT_EQ(config->min_width, 700);
    EXPECT_EQ(config->min_height, 80);
    EXPECT_EQ(config->max_width, 900);
    EXPECT_EQ(config->max_height, 100);
    EXPECT_FALSE(config->center);
    EXPECT_FALSE(config->resizable);
    EXPECT_FALSE(config->decorations);
    EXPECT_TRUE(config->always_on_top);
    EXPECT_TRUE(config->skip_taskbar);
    EXPECT_TRUE(config->transparent);
    EXPECT_FALSE(config->drag_drop);
}

TEST(WindowOptions, RefusesSizesAndPositionsBeyondAnInt) {
    for (const char* option : {R"("width":1e300)", R"("height":2147483648)", R"("x":-2147483649)",
                               R"("maxHeight":18446744073709551615)", R"("minWidth":-1e300)"}) {
        auto config = window_options(Json::parse(std::string(R"({"label":"a",)") + option + "}"));
        ASSERT_FALSE(config) << option;
        const std::string key(option + 1, std::strchr(option + 1, '"'));
        EXPECT_EQ(config.error(), "invalid argument `" + key +
                                      "`: expected a number from -2147483648 to 2147483647")
            << option;
    }
}

TEST(WindowOptions, TakesTheWholeRangeOfAnInt) {
    auto config = window_options(
        Json::parse(R"({"label":"a","width":2147483647,"x":-2147483648,"y":2147483647})"));
    ASSERT_TRUE(config) << config.error();
    EXPECT_EQ(config->width, 2147483647);
    EXPECT_EQ(config->x, -2147483648.0);
}

TEST(WindowOptions, UnsetOptionsKeepTheShellsDefaults) {
    auto config = window_options(Json{{"options", {{"label", "extra"}}}});
    ASSERT_TRUE(config) << config.error();
    EXPECT_EQ(config->url, "index.html");
    EXPECT_EQ(config->title, "extra");
    EXPECT_EQ(config->width, 800);
    EXPECT_EQ(config->height, 600);
    EXPECT_FALSE(config->x);
    EXPECT_TRUE(config->resizable);
    EXPECT_TRUE(config->decorations);
    EXPECT_TRUE(config->drag_drop);
}

TEST(WindowOptions, RefusesIllTypedOptions) {
    struct Case {
        const char* args;
        const char* error;
    };
    for (const Case& c : {
             Case{R"({"options":{}})", "invalid argument `label`: expected a text"},
             Case{R"({"options":{"label":5}})", "invalid argument `label`: expected a text"},
             Case{R"({"options":{"label":"a","url":5}})",
                  "invalid argument `url`: expected a text"},
             Case{R"({"options":{"label":"a","title":["t"]}})",
                  "invalid argument `title`: expected a text"},
             Case{R"({"options":{"label":"a","width":"750"}})",
                  "invalid argument `width`: expected a number"},
             Case{R"({"options":{"label":"a","x":true}})",
                  "invalid argument `x`: expected a number"},
             Case{R"({"options":{"label":"a","decorations":0}})",
                  "invalid argument `decorations`: expected true or false"},
             Case{R"({"options":{"label":"a","shadow":"none"}})",
                  "invalid argument `shadow`: expected true or false"},
             Case{R"({"options":{"label":"a","width":0}})",
                  "invalid argument `width`: expected a size above zero"},
         }) {
        auto config = window_options(Json::parse(c.args));
        ASSERT_FALSE(config) << c.args;
        EXPECT_EQ(config.error(), c.error) << c.args;
    }
}

}  // namespace
}  // namespace wexo::shell
