/*
 * Tests the rules that decide which window may call which operation. is_allowed is checked per
 * window label and operation name, the built-in grant_table for its overall shape, and
 * read_grant_table for how it turns capability JSON into per-operation entry lists and for its
 * error texts. A shell Router is then built with is_allowed as its grant check, so page calls can
 * be followed through command routing. allowed_to_open is checked as the scope of URLs the opener
 * may open.
 */
#include "shell_context/grants.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/shell/router.h"
#include "support/test_app.h"

namespace wexo {
namespace {

// One expected answer of is_allowed for a window label and an operation name.
struct GrantCase {
    std::string_view window;
    std::string_view operation;
    bool allowed;
};

// Each parameter runs one is_allowed check, and a failure reports the window and operation.
class GrantTest : public ::testing::TestWithParam<GrantCase> {};

TEST_P(GrantTest, AnswersTheGrantOfTheCallingWindow) {
    const GrantCase& c = GetParam();
    EXPECT_EQ(is_allowed(c.window, c.operation), c.allowed) << c.window << " " << c.operation;
}

// Labels other than "main" and "recording-popup" are refused, including "main*", which does not
// match "main". Names with a "plugin:" prefix are refused here because is_allowed takes bare
// operation names.
INSTANTIATE_TEST_SUITE_P(
    Windows, GrantTest,
    ::testing::Values(
        // Hiding and minimizing belong to the pop-up's extras only.
        GrantCase{"main", "window.hide", false}, GrantCase{"main", "window.minimize", false},
        GrantCase{"recording-popup", "window.hide", true},
        GrantCase{"recording-popup", "window.minimize", true},
        // Both windows: window creation, dragging and the size.
        GrantCase{"main", "webview.create_window", true},
        GrantCase{"recording-popup", "webview.create_window", true},
        GrantCase{"main", "window.start_dragging", true},
        GrantCase{"recording-popup", "window.start_dragging", true},
        GrantCase{"main", "window.inner_size", true},
        GrantCase{"recording-popup", "window.outer_size", true},
        // One operation of each group.
        GrantCase{"main", "app.version", true}, GrantCase{"main", "event.listen", true},
        GrantCase{"main", "event.unlisten", true}, GrantCase{"main", "image.new", true},
        GrantCase{"main", "menu.popup", true}, GrantCase{"main", "opener.open_url", true},
        GrantCase{"recording-popup", "opener.open_url", true},
        GrantCase{"recording-popup", "path.resolve_directory", true},
        GrantCase{"main", "resources.close", true}, GrantCase{"main", "tray.new", true},
        GrantCase{"main", "webview.close", true},
        GrantCase{"recording-popup", "window.close", true},
        GrantCase{"recording-popup", "window.hold_close", true},
        GrantCase{"main", "window.page_state", true},
        // The microphone recorder is registered but granted to nobody.
        GrantCase{"main", "microphone.start_recording", false},
        GrantCase{"recording-popup", "microphone.start_recording", false},
        GrantCase{"main", "microphone.stop_recording", false},
        GrantCase{"recording-popup", "microphone.stop_recording", false},
        // Any other label gets nothing; unknown names and prefixed names are no operations.
        GrantCase{"settings", "window.close", false}, GrantCase{"settings", "event.listen", false},
        GrantCase{"", "app.name", false}, GrantCase{"main*", "app.name", false},
        GrantCase{"main", "window.explode", false},
        GrantCase{"main", "plugin:window.close", false}));

// The pop-up may call every granted operation, the main window all but hiding and minimizing;
// the microphone recorder's operations are granted to no window.
TEST(GrantTable, ThePopUpMayCallEveryGrantedOperationAndMainAllButHideAndMinimize) {
    // For every operation in the built-in table, its entry list must not be empty and no entry may
    // list webviews. Main must be refused exactly the two pop-up-only operations, the pop-up must
    // be allowed everything, and no key may start with "microphone". The last check is why the
    // microphone cases above are refused for both windows.
    for (const auto& [operation, grants] : grant_table().entries()) {
        EXPECT_FALSE(grants.empty()) << operation;
        for (const GrantEntry& entry : grants) EXPECT_TRUE(entry.webviews.empty()) << operation;
        const bool popup_only = operation == "window.hide" || operation == "window.minimize";
        EXPECT_EQ(is_allowed("main", operation), !popup_only) << operation;
        EXPECT_TRUE(is_allowed("recording-popup", operation)) << operation;
        EXPECT_FALSE(operation.starts_with("microphone")) << operation;
    }
}

TEST(GrantTable, EachCapabilityAddsItsEntriesInTheOrderOfTheCapabilities) {
    // The count of an operation is how many entries its capability adds. Here window.title (count
    // 2) gets two entries from the first capability, and then one more from the second.
    auto table = read_grant_table(R"({"capabilities": [
        {"windows": ["main", "popup"], "operations": {"window.title": 2, "window.create": 1}},
        {"windows": ["side-*"], "operations": {"window.title": 1}}]})");
    ASSERT_TRUE(table) << table.error();
    // Collects the window list of each entry for an operation, in table order. It dereferences
    // find's result, so it may only be asked for operations that are in the table.
    auto windows_of = [&](std::string_view operation) {
        std::vector<std::vector<std::string>> windows;
        for (const GrantEntry& entry : table->entries().find(operation)->second) {
            windows.push_back(entry.windows);
        }
        return windows;
    };
    using Lists = std::vector<std::vector<std::string>>;
    // Trace: the first capability adds {"main","popup"} twice, then the second adds {"side-*"}, so
    // three lists come out in capability order.
    EXPECT_EQ(windows_of("window.title"),
              (Lists{{"main", "popup"}, {"main", "popup"}, {"side-*"}}));
    EXPECT_EQ(windows_of("window.create"), (Lists{{"main", "popup"}}));
    // The pattern "side-*" admits "side-1" for window.title, but window.create was granted only to
    // "main" and "popup".
    EXPECT_TRUE(table->allows("window.title", "side-1", "side-1", true));
    EXPECT_FALSE(table->allows("window.create", "side-1", "side-1", true));
    EXPECT_TRUE(table->allows("window.create", "popup", "popup", true));
}

TEST(GrantTable, RefusesCapabilitiesItCannotRead) {
    struct Case {
        const char* json;
        const char* error;
    };
    // Error texts number capabilities from 0. A missing `windows` list and a non-text member give
    // the same message. In the fifth case the first capability, with empty lists, is accepted, so
    // the failure is reported at index 1. A count must be the number 1 or 2, so both 3 and the
    // text "1" are refused.
    for (const Case& c : {
             Case{"{", "the capabilities are not valid JSON"},
             Case{R"({"capabilities": {}})", "the capabilities hold no list `capabilities`"},
             Case{R"({"capabilities": [{"operations": {}}]})",
                  "capability 0: `windows` is no list of texts"},
             Case{R"({"capabilities": [{"windows": ["main", 1], "operations": {}}]})",
                  "capability 0: `windows` is no list of texts"},
             Case{R"({"capabilities": [{"windows": [], "operations": {}},
                                       {"windows": ["main"], "operations": ["app.name"]}]})",
                  "capability 1: `operations` is no object"},
             Case{R"({"capabilities": [{"windows": ["main"], "operations": {"app.name": 3}}]})",
                  "capability 0: operation `app.name` has a count other than 1 or 2"},
             Case{R"({"capabilities": [{"windows": ["main"], "operations": {"app.name": "1"}}]})",
                  "capability 0: operation `app.name` has a count other than 1 or 2"},
         }) {
        auto table = read_grant_table(c.json);
        ASSERT_FALSE(table) << c.json;
        EXPECT_EQ(table.error(), c.error) << c.json;
    }
}

// The last argument decides origin: a page from another origin is refused even an operation that
// main holds.
TEST(GrantTable, OnlyPagesOfTheOwnOriginAreGranted) {
    EXPECT_TRUE(grant_table().allows("window.close", "main", "main", true));
    EXPECT_FALSE(grant_table().allows("window.close", "main", "main", false));
}

// Page calls through the shell's router under the application's grants: application commands
// reach the commands from any window, shell operations only where a grant admits the window.
TEST(PageCall, ShellOperationsAreGrantedPerWindowAndCommandsToEveryWindow) {
    // Only found operations run; the router's runner answers for them.
    const shell::Operation found = [](shell::OperationCall&) -> Result<Json> { return Json(); };
    // The plugin's own operation bodies never answer here. The runner passed to route answers
    // "ran", so that answer proves the operation was both found and granted.
    const std::vector<shell::Plugin> plugins{{"window", {{"close", found}, {"hide", found}}, {}},
                                             {"microphone", {{"start_recording", found}}, {}}};
    // Any call that is not a plugin operation goes to this command handler, which resolves
    // "command" and reports that it took the call.
    const shell::Router router(is_allowed, plugins, [](shell::InvokeCall call) {
        call.responder->resolve(Json("command"));
        return true;
    });
    struct Case {
        std::string_view window;
        std::string command;
        std::string answer;  // the resolved text, or the rejection
    };
    // The text a rejected call resolves with, naming the full command including any "plugin:"
    // prefix.
    const auto refused = [](std::string_view command) {
        return "Command " + std::string(command) + " not allowed by ACL";
    };
    // Plain commands reach the handler from every window, even "settings", which holds no grants.
    // "plugin:" calls are checked per window: hide is refused to main, settings gets nothing, the
    // registered microphone operation is ungranted, and an unregistered operation gets the same
    // refusal.
    for (const Case& c : {
             Case{"main", "start_desktop_recording", "command"},
             Case{"recording-popup", "notify_note_created", "command"},
             Case{"settings", "get_notes", "command"},
             Case{"main", "plugin:window.close", "ran"},
             Case{"recording-popup", "plugin:window.hide", "ran"},
             Case{"main", "plugin:window.hide", refused("plugin:window.hide")},
             Case{"settings", "plugin:window.close", refused("plugin:window.close")},
             Case{"recording-popup", "plugin:microphone.start_recording",
                  refused("plugin:microphone.start_recording")},
             Case{"main", "plugin:window.explode", refused("plugin:window.explode")},
         }) {
        auto responder = std::make_shared<testing::RecordingResponder>();
        router.route(
            c.window, c.command, Json::object(), responder,
            [](const shell::Operation&, const Json&) { return Result<Json>(Json("ran")); });
        // Waiting zero milliseconds requires the responder to hold its answer by the time route
        // returns, so every case here is answered within the route call.
        const auto got = responder->wait(std::chrono::milliseconds(0));
        ASSERT_TRUE(got.has_value()) << c.window << " " << c.command;
        // On success the resolved text is compared, otherwise the rejection message.
        EXPECT_EQ(*got ? got->value().get<std::string>() : got->error(), c.answer)
            << c.window << " " << c.command;
    }
}

struct UrlCase {
    std::string_view url;
    bool allowed;
};

class OpenerScopeTest : public ::testing::TestWithParam<UrlCase> {};

TEST_P(OpenerScopeTest, AdmitsTheFourSchemesOnly) {
    const UrlCase& c = GetParam();
    EXPECT_EQ(allowed_to_open(c.url), c.allowed) << c.url;
}

INSTANTIATE_TEST_SUITE_P(
    Urls, OpenerScopeTest,
    ::testing::Values(UrlCase{"mailto:ann@example.com", true}, UrlCase{"tel:+4912345", true},
                      UrlCase{"http://example.com/", true},
                      UrlCase{"https://github.com/settings/tokens/new?scopes=repo,user", true},
                      UrlCase{"https://", true}, UrlCase{"file:///etc/passwd", false},
                      UrlCase{"javascript:alert(1)", false}, UrlCase{"HTTPS://example.com", false},
                      UrlCase{"ftp://example.com", false}, UrlCase{" https://example.com", false},
                      UrlCase{"wexo://localhost/index.html", false}, UrlCase{"", false}));

}  // namespace
}  // namespace wexo
