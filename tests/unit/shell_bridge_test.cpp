#include <gtest/gtest.h>

#include "platform/shell/bridge.h"

namespace wexo::shell {
namespace {

constexpr std::string_view kKey = "launch-key";

TEST(BridgeMessage, ReadsCommandAndArguments) {
    auto read = read_bridge_message(
        R"({"key":"launch-key","command":"get_notes","args":{"userId":"u","token":"t"}})", kKey);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->command, "get_notes");
    EXPECT_EQ(std::get<Json>(read->payload), (Json{{"userId", "u"}, {"token", "t"}}));
}

TEST(BridgeMessage, MissingArgumentsAreAnEmptyObject) {
    auto read = read_bridge_message(R"({"key":"launch-key","command":"greet"})", kKey);
    ASSERT_TRUE(read);
    EXPECT_EQ(std::get<Json>(read->payload), Json::object());
}

TEST(BridgeMessage, BytesArriveDecoded) {
    auto read = read_bridge_message(R"({"key":"launch-key","command":"c","bytes":"AAH/"})", kKey);
    ASSERT_TRUE(read);
    EXPECT_EQ(std::get<RawBytes>(read->payload), (RawBytes{0x00, 0x01, 0xff}));
}

TEST(BridgeMessage, DropsWhatTheBridgeDidNotSend) {
    for (const char* text : {
             R"({"key":"launch-kez","command":"greet"})",
             R"({"key":"launch-ke","command":"greet"})",
             R"({"command":"greet"})",
             R"({"key":7,"command":"greet"})",
             R"({"key":"launch-key"})",
             R"({"key":"launch-key","command":["greet"]})",
             R"({"key":"launch-key","command":"c","bytes":"not base64!"})",
             R"(["launch-key","greet"])",
             "not json",
         }) {
        EXPECT_FALSE(read_bridge_message(text, kKey)) << text;
    }
}

TEST(BridgeAnswer, KeepsTextsAsTheyAre) {
    EXPECT_EQ(Json::parse(value_answer(Json("a \"quoted\"\nline ü"))),
              (Json{{"ok", true}, {"value", "a \"quoted\"\nline ü"}}));
    EXPECT_EQ(Json::parse(error_answer("Command x not found")),
              (Json{{"ok", false}, {"error", "Command x not found"}}));
    EXPECT_EQ(Json::parse(value_answer(Json(nullptr))), (Json{{"ok", true}, {"value", nullptr}}));
}

TEST(BridgeOrigin, OnlyTheApplicationsOwnOrigin) {
    struct Case {
        const char* uri;
        bool own;
    };
    for (const Case& c : {
             Case{"wexo://localhost/index.html", true},
             Case{"wexo://localhost/", true},
             Case{"wexo://localhost/recording-popup.html?x=1#y", true},
             Case{"wexo://evil/index.html", false},
             Case{"wexo://localhost:8080/index.html", false},
             Case{"wexo://user@localhost/index.html", false},
             Case{"https://localhost/index.html", false},
             Case{"about:blank", false},
             Case{"file:///index.html", false},
             Case{"", false},
         }) {
        EXPECT_EQ(is_own_origin(c.uri), c.own) << c.uri;
    }
}

TEST(BridgeScript, CarriesTheKeyLabelAndSettingsAsLiterals) {
    // A value holding a marker of the template is inserted as it is.
    const std::string script =
        bridge_script("k\"ey", "recording-@KEY@", {"", "@SETTINGS@", "https://api.github.com"});
    EXPECT_NE(script.find(R"(const key = "k\"ey";)"), std::string::npos);
    EXPECT_NE(script.find(R"(windowLabel: "recording-@KEY@")"), std::string::npos);
    EXPECT_NE(
        script.find(
            R"({"agentBaseUrl":"","agentApiKey":"@SETTINGS@","githubApiBaseUrl":"https://api.github.com"})"),
        std::string::npos);
}

TEST(BridgeKey, IsFreshForEachLaunch) {
    const std::string first = random_invoke_key();
    EXPECT_GE(first.size(), 43u);
    EXPECT_NE(first, random_invoke_key());
}

}  // namespace
}  // namespace wexo::shell
