/*
 * Tests the shell bridge: read_bridge_message parses a page's call written as key, kind, command
 * and body on separate lines, checked against the launch key. Its outer result is empty when the
 * key does not match, so the message is dropped unanswered, while its inner result holds either
 * the call or a reason to answer with. A kind of "args" carries a JSON body and "bytes" a Base64
 * one. Further tests cover the JSON answers, which origins count as the application's own, how the
 * bridge script embeds its data and that a fresh key is made for each launch.
 */
#include <gtest/gtest.h>

#include "platform/shell/bridge.h"
#include "platform/shell/injected_scripts.h"

namespace wexo::shell {
namespace {

constexpr std::string_view kKey = "launch-key";

std::string message(std::string_view kind, std::string_view command, std::string_view body,
                    std::string_view key = kKey) {
    return std::string(key) + "\n" + std::string(kind) + "\n" + std::string(command) + "\n" +
           std::string(body);
}

// Expects the key to be accepted and the call read; on failure it returns an empty message so the
// test goes on to its own checks.
BridgeMessage read(const std::string& text) {
    auto read = read_bridge_message(text, kKey);
    EXPECT_TRUE(read);
    if (!read) return {};
    EXPECT_TRUE(*read) << read->error();
    return *read ? std::move(**read) : BridgeMessage{};
}

// Expects the key to be accepted but the call refused, and answers the reason.
std::string refusal(const std::string& text) {
    auto read = read_bridge_message(text, kKey);
    EXPECT_TRUE(read);
    if (!read) return {};
    EXPECT_FALSE(*read);
    return *read ? std::string() : read->error();
}

TEST(BridgeMessage, ReadsCommandAndArgumentsInTheirOrder) {
    // The command arrives as a JSON string and comes out unquoted; the arguments keep userId
    // before token as sent.
    auto call = read(message("args", R"("get_notes")", R"({"userId":"u","token":"t"})"));
    EXPECT_EQ(call.command, "get_notes");
    EXPECT_EQ(std::get<Json>(call.payload).dump(), R"({"userId":"u","token":"t"})");
}

TEST(BridgeMessage, BytesArriveDecoded) {
    auto call = read(message("bytes", R"("c")", "AAH/"));
    EXPECT_EQ(std::get<RawBytes>(call.payload), (RawBytes{0x00, 0x01, 0xff}));
}

TEST(BridgeMessage, WithoutThisLaunchsKeyNothingIsRead) {
    // Whatever follows, a message of another key is dropped before its body is looked at.
    const std::string deep(100000, '[');
    // Keys one character off, one short or empty, a body that would fail parsing, a JSON object, a
    // key without line breaks and an empty text are all dropped, not answered.
    for (const std::string& text : {
             message("args", R"("greet")", "{}", "launch-kez"),
             message("args", R"("greet")", "{}", "launch-ke"),
             message("args", R"("greet")", "{}", ""),
             message("args", R"("greet")", deep, "launch-kex"),
             std::string(R"({"key":"launch-key","command":"greet","args":{}})"),
             std::string("launch-keyargs"),
             std::string(),
         }) {
        EXPECT_FALSE(read_bridge_message(text, kKey)) << text.substr(0, 80);
    }
}

TEST(BridgeMessage, AKeyedCallThatCannotBeReadIsAnsweredWithTheReason) {
    struct Case {
        std::string text;
        std::string error;
    };
    // 100000 levels of arrays and 300 of objects, both past the 256-level bound.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const std::string deep_object = [] {
        std::string text;
        for (int i = 0; i < 300; ++i) text += R"({"a":)";
        return text + "1" + std::string(300, '}');
    }();
    // Errors about the arguments name the command they were meant for.
    const std::string greet = "invalid args for command `greet`: ";
    for (const Case& c : {
             // Lone high and lone low surrogates are refused, and the truncated body reports byte
             // 9. A command that is not a JSON string, an unknown kind or a key alone names no
             // command. A body one field around kMaxBridgeMessageBytes characters is over the
             // limit.
             Case{message("args", R"("greet")", R"({"name":"\ud83d"})"),
                  greet + "a text holds a lone UTF-16 surrogate"},
             Case{message("args", R"("greet")", R"({"name":"\ude00 tail"})"),
                  greet + "a text holds a lone UTF-16 surrogate"},
             Case{message("args", R"("greet")", R"({"name":)"),
                  greet + "not valid JSON (at byte 9)"},
             Case{message("args", R"("greet")", deep), greet + "nested deeper than 256 levels"},
             Case{message("args", R"("greet")", deep_object),
                  greet + "nested deeper than 256 levels"},
             Case{message("bytes", R"("greet")", "not base64!"),
                  greet + "the bytes are not Base64"},
             Case{message("args", "greet", "{}"), "call refused: the message names no command"},
             Case{message("args", R"(["greet"])", "{}"),
                  "call refused: the message names no command"},
             Case{message("text", R"("greet")", "{}"),
                  "call refused: the message names no command"},
             Case{std::string(kKey), "call refused: the message names no command"},
             Case{message("args", R"("greet")",
                          R"({"name":")" + std::string(kMaxBridgeMessageBytes, 'x') + R"("})"),
                  "call refused: the message is larger than 16777216 bytes"},
         }) {
        EXPECT_EQ(refusal(c.text), c.error) << c.text.substr(0, 80);
    }
}

TEST(BridgeMessage, TheDeepestAcceptedArgumentsAndAPairedSurrogateAreRead) {
    // Exactly kMaxArgumentDepth levels are accepted, and an escaped surrogate pair decodes to its
    // four-byte UTF-8 form.
    const std::size_t depth = kMaxArgumentDepth;
    auto call = read(message("args", R"("c")", std::string(depth, '[') + std::string(depth, ']')));
    EXPECT_TRUE(std::get<Json>(call.payload).is_array());
    call = read(message("args", R"("c")", R"({"t":"\ud83d\ude00"})"));
    EXPECT_EQ(std::get<Json>(call.payload)["t"], "\xF0\x9F\x98\x80");
}

TEST(BridgeMessage, ManyKeysKeepTheirOrderAndARepeatedKeyItsFirstPlace) {
    std::string body = "{";
    constexpr int kKeys = 200000;
    // Keys are written from k199999 down to k0 and k7 is repeated at the end, so the parse must
    // keep insertion order and must not add a second k7.
    for (int i = kKeys - 1; i >= 0; --i)
        body += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    body += R"("k7":"last"})";
    auto call = read(message("args", R"("c")", body));
    const Json& args = std::get<Json>(call.payload);
    ASSERT_EQ(args.size(), std::size_t{kKeys});
    EXPECT_EQ(args.begin().key(), "k199999");
    EXPECT_EQ(std::prev(args.end()).key(), "k0");
    // k7 stays at its first place, index 199999 - 7 = 199992, but holds the later value "last".
    EXPECT_EQ(std::next(args.begin(), kKeys - 1 - 7).key(), "k7");
    EXPECT_EQ(args.at("k7"), "last");
}

// A value answer is {"ok":true,"value":...} and an error one {"ok":false,"error":...}; quotes, a
// newline, non-ASCII text and null survive a round trip.
TEST(BridgeAnswer, KeepsTextsAsTheyAre) {
    EXPECT_EQ(Json::parse(value_answer(Json("a \"quoted\"\nline ü"))),
              (Json{{"ok", true}, {"value", "a \"quoted\"\nline ü"}}));
    EXPECT_EQ(Json::parse(error_answer("Command x not found")),
              (Json{{"ok", false}, {"error", "Command x not found"}}));
    EXPECT_EQ(Json::parse(value_answer(Json(nullptr))), (Json{{"ok", true}, {"value", nullptr}}));
}

// The page reads the answer as compact JSON: keys in their order, invalid UTF-8 replaced.
TEST(BridgeAnswer, WritesTheValueCompactly) {
    // The object keeps b before a, and the invalid byte 0xff is written as U+FFFD, the bytes EF BF
    // BD.
    const struct {
        Json value;
        std::string text;
    } cases[] = {
        {nullptr, R"({"ok":true,"value":null})"},
        {Json::array({1, "two", nullptr, false}), R"({"ok":true,"value":[1,"two",null,false]})"},
        {Json{{"b", 1}, {"a", {{"nested", Json::array()}}}},
         R"({"ok":true,"value":{"b":1,"a":{"nested":[]}}})"},
        {std::string("bad \xff byte"), "{\"ok\":true,\"value\":\"bad \xef\xbf\xbd byte\"}"},
    };
    for (const auto& c : cases) EXPECT_EQ(value_answer(c.value), c.text) << c.text;
}

TEST(BridgeOrigin, OnlyTheApplicationsOwnOrigin) {
    struct Case {
        const char* uri;
        bool own;
    };
    for (const Case& c : {
             // Only scheme wexo with host localhost and no port or user part counts; path, query
             // and fragment may be anything.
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

TEST(BridgeScript, CallsTheBridgeWithTheKeyLabelAndSettingsAsData) {
    // The key holds a quote and the API key holds text that would close a string and a script tag
    // plus U+2028, so the check proves they are passed as JSON data.
    const std::string script = bridge_script(
        "k\"ey", "recording-popup", {"", "x\");\n</script>\u2028", "https://api.github.com"});
    // The script is the kBridge function wrapped in parentheses and called with one JSON argument;
    // head and tail are cut off to get that argument.
    const std::string head = "(" + std::string(injected::kBridge) + "\n)(";
    const std::string tail = ");\n";
    ASSERT_TRUE(script.starts_with(head));
    ASSERT_TRUE(script.ends_with(tail));
    const std::string argument =
        script.substr(head.size(), script.size() - head.size() - tail.size());
    EXPECT_EQ(Json::parse(argument), (Json{{"key", "k\"ey"},
                                           {"windowLabel", "recording-popup"},
                                           {"settings",
                                            {{"agentBaseUrl", ""},
                                             {"agentApiKey", "x\");\n</script>\u2028"},
                                             {"githubApiBaseUrl", "https://api.github.com"}}}}));
    // The argument holds no raw newline, so the embedded line break was escaped.
    EXPECT_EQ(argument.find('\n'), std::string::npos);
}

TEST(BridgeKey, IsFreshForEachLaunch) {
    const std::string first = random_invoke_key();
    // Two calls give different keys, each at least 43 characters long.
    EXPECT_GE(first.size(), 43u);
    EXPECT_NE(first, random_invoke_key());
}

}  // namespace
}  // namespace wexo::shell
