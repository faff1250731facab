/*
 * Tests window_options, which turns the arguments of a window-creation call into a WindowConfig or
 * into an error text naming the offending key. It is checked against the pop-up's own options
 * file, whose path comes from the WEXO_POPUP_WINDOW_JSON macro. Further tests cover the int range
 * for sizes and positions, the defaults of unset fields, and per-key type errors. The range tests
 * pass fields at the top level rather than under "options", and the errors they get show that
 * window_options reads them there too.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "platform/shell/builtin_operations.h"

namespace wexo::shell {
namespace {

// The pop-up's window as its page asks for it, from the file the page reads.
Json popup_call() {
    // The file keeps label apart from options; merging label into a copy of options and wrapping
    // the result under "options" rebuilds the call the page makes.
    std::ifstream file(WEXO_POPUP_WINDOW_JSON);
    const Json popup = Json::parse(file);
    Json options{{"label", popup.at("label")}};
    options.update(popup.at("options"));
    return Json{{"options", options}};
}

TEST(WindowOptions, ReadsEveryOptionOfThePopUp) {
    const Json args = popup_call();
    const Json& options = args["options"];
    auto config = window_options(args);
    ASSERT_TRUE(config) << config.error();
    EXPECT_EQ(config->label, options.at("label"));
    EXPECT_EQ(config->url, options.at("url"));
    EXPECT_EQ(config->title, options.at("title"));
    // Read as double so that a JSON integer or float compares with the int field either way.
    for (auto [key, value] : {std::pair{"width", config->width}, {"height", config->height}}) {
        EXPECT_EQ(value, options.at(key).get<double>()) << key;
    }
    // options.at needs each of these keys in the file, so the test fails if the pop-up file ever
    // drops one.
    for (auto [key, value] : {std::pair{"x", config->x},
                              {"y", config->y},
                              {"minWidth", config->min_width},
                              {"minHeight", config->min_height},
                              {"maxWidth", config->max_width},
                              {"maxHeight", config->max_height}}) {
        EXPECT_EQ(value, options.at(key).get<double>()) << key;
    }
    for (auto [key, value] : {std::pair{"center", config->center},
                              {"resizable", config->resizable},
                              {"decorations", config->decorations},
                              {"alwaysOnTop", config->always_on_top},
                              {"skipTaskbar", config->skip_taskbar},
                              {"transparent", config->transparent},
                              {"dragDrop", config->drag_drop}}) {
        EXPECT_EQ(value, options.at(key).get<bool>()) << key;
    }
}

TEST(WindowOptions, RefusesSizesAndPositionsBeyondAnInt) {
    // Each value lies just outside int: 2147483648 is INT_MAX + 1, -2147483649 is INT_MIN - 1,
    // 18446744073709551615 is the largest unsigned 64-bit value, and ±1e300 fits only a double.
    for (const char* option : {R"("width":1e300)", R"("height":2147483648)", R"("x":-2147483649)",
                               R"("maxHeight":18446744073709551615)", R"("minWidth":-1e300)"}) {
        auto config = window_options(Json::parse(std::string(R"({"label":"a",)") + option + "}"));
        ASSERT_FALSE(config) << option;
        // Cuts the key out of the option text, from after the opening quote to the next quote; for
        // example "width" from "width":1e300.
        const std::string key(option + 1, std::strchr(option + 1, '"'));
        EXPECT_EQ(config.error(), "invalid argument `" + key +
                                      "`: expected a number from -2147483648 to 2147483647")
            << option;
    }
}

TEST(WindowOptions, TakesTheWholeRangeOfAnInt) {
    // Both ends of the int range are accepted, for a size as well as for a position.
    auto config = window_options(
        Json::parse(R"({"label":"a","width":2147483647,"x":-2147483648,"y":2147483647})"));
    ASSERT_TRUE(config) << config.error();
    EXPECT_EQ(config->width, 2147483647);
    EXPECT_EQ(config->x, -2147483648.0);
}

TEST(WindowOptions, UnsetOptionsKeepTheShellsDefaults) {
    // Only label is given: the title falls back to the label, the size to 800 by 600, and x stays
    // unset.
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
             // An empty options object fails on the missing label. Width 0 has the right type but
             // fails the check for a size above zero. An unexpected type is reported with what the
             // key expects, "shadow" included.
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
