#include "shell_context/grants.h"

#include <gtest/gtest.h>

#include <string>

#include "shell_context/operations.h"

namespace wexo {
namespace {

struct GrantCase {
    std::string_view window;
    std::string_view operation;
    bool allowed;
};

class GrantTest : public testing::TestWithParam<GrantCase> {};

TEST_P(GrantTest, AnswersTheGrantOfTheCallingWindow) {
    const GrantCase& c = GetParam();
    EXPECT_EQ(is_allowed(c.window, c.operation), c.allowed) << c.window << " " << c.operation;
}

INSTANTIATE_TEST_SUITE_P(
    Windows, GrantTest,
    testing::Values(
        // Hiding and minimizing belong to the pop-up's extras only.
        GrantCase{"main", ops::kWindowHide, false}, GrantCase{"main", ops::kWindowMinimize, false},
        GrantCase{"recording-popup", ops::kWindowHide, true},
        GrantCase{"recording-popup", ops::kWindowMinimize, true},
        // Both windows: window creation, dragging and the size.
        GrantCase{"main", ops::kWebviewCreateWindow, true},
        GrantCase{"recording-popup", ops::kWebviewCreateWindow, true},
        GrantCase{"main", ops::kWindowStartDragging, true},
        GrantCase{"recording-popup", ops::kWindowStartDragging, true},
        GrantCase{"main", ops::kWindowInnerSize, true},
        GrantCase{"recording-popup", ops::kWindowOuterSize, true},
        // One operation of each group.
        GrantCase{"main", ops::kAppVersion, true}, GrantCase{"main", ops::kEventListen, true},
        GrantCase{"main", ops::kEventUnlisten, true}, GrantCase{"main", ops::kImageNew, true},
        GrantCase{"main", ops::kMenuPopup, true}, GrantCase{"main", ops::kOpenerOpenUrl, true},
        GrantCase{"recording-popup", ops::kOpenerOpenUrl, true},
        GrantCase{"recording-popup", ops::kPathResolveDirectory, true},
        GrantCase{"main", ops::kResourcesClose, true}, GrantCase{"main", ops::kTrayNew, true},
        GrantCase{"main", ops::kWebviewClose, true},
        GrantCase{"recording-popup", ops::kWindowClose, true},
        // The microphone recorder is registered but granted to nobody.
        GrantCase{"main", ops::kMicrophoneStart, false},
        GrantCase{"recording-popup", ops::kMicrophoneStart, false},
        GrantCase{"main", ops::kMicrophoneStop, false},
        GrantCase{"recording-popup", ops::kMicrophoneStop, false},
        // Any other label gets nothing; unknown names and prefixed names are no operations.
        GrantCase{"settings", ops::kWindowClose, false},
        GrantCase{"settings", ops::kEventListen, false}, GrantCase{"", ops::kAppName, false},
        GrantCase{"main*", ops::kAppName, false}, GrantCase{"main", "window.explode", false},
        GrantCase{"main", "plugin:window.close", false}));

// The pop-up may call every granted operation, the main window all but hiding and minimizing;
// the microphone recorder's operations are granted to no window.
TEST(GrantTable, ThePopUpMayCallEveryGrantedOperationAndMainAllButHideAndMinimize) {
    for (const auto& [operation, grants] : grant_table().entries()) {
        EXPECT_FALSE(grants.empty()) << operation;
        for (const GrantEntry& entry : grants) EXPECT_TRUE(entry.webviews.empty()) << operation;
        const bool popup_only = operation == ops::kWindowHide || operation == ops::kWindowMinimize;
        EXPECT_EQ(is_allowed("main", operation), !popup_only) << operation;
        EXPECT_TRUE(is_allowed("recording-popup", operation)) << operation;
        EXPECT_FALSE(operation.starts_with("microphone")) << operation;
    }
}

TEST(GrantTable, EntriesFollowTheCapabilityOrder) {
    const auto& entries = grant_table().entries();
    const std::vector<std::string> app_windows{"main", "recording-popup"};
    const std::vector<std::string> popup_extras{"recording-popup"};
    auto windows_of = [&](std::string_view operation) {
        std::vector<std::vector<std::string>> windows;
        for (const GrantEntry& entry : entries.find(operation)->second) {
            windows.push_back(entry.windows);
        }
        return windows;
    };
    using Lists = std::vector<std::vector<std::string>>;
    EXPECT_EQ(windows_of(ops::kWindowClose), (Lists{app_windows, popup_extras}));
    EXPECT_EQ(windows_of(ops::kWindowTitle),
              (Lists{app_windows, app_windows, popup_extras, popup_extras}));
    EXPECT_EQ(windows_of(ops::kWindowCreate), (Lists{app_windows}));
    EXPECT_EQ(windows_of(ops::kWindowHide), (Lists{popup_extras}));
}

TEST(GrantTable, OnlyPagesOfTheOwnOriginAreGranted) {
    EXPECT_TRUE(grant_table().allows(ops::kWindowClose, "main", "main", true));
    EXPECT_FALSE(grant_table().allows(ops::kWindowClose, "main", "main", false));
}

TEST(PageCall, ApplicationCommandsAreNoShellOperations) {
    for (std::string_view command : {"start_desktop_recording", "notify_note_created", "get_notes",
                                     "greet", "no_such_command"}) {
        EXPECT_EQ(ops::shell_operation(command), std::nullopt) << command;
    }
}

TEST(PageCall, ShellOperationsAreGrantedPerWindow) {
    struct Case {
        std::string_view window;
        std::string_view command;
        bool allowed;
    };
    for (const Case& c :
         {Case{"main", "plugin:window.close", true},
          Case{"recording-popup", "plugin:window.hide", true},
          Case{"main", "plugin:window.hide", false}, Case{"settings", "plugin:window.close", false},
          Case{"recording-popup", "plugin:microphone.start_recording", false},
          Case{"main", "plugin:window.explode", false}}) {
        const auto operation = ops::shell_operation(c.command);
        ASSERT_TRUE(operation.has_value()) << c.command;
        EXPECT_EQ(is_allowed(c.window, *operation), c.allowed) << c.window << " " << c.command;
    }
}

struct UrlCase {
    std::string_view url;
    bool allowed;
};

class OpenerScopeTest : public testing::TestWithParam<UrlCase> {};

TEST_P(OpenerScopeTest, AdmitsTheFourSchemesOnly) {
    const UrlCase& c = GetParam();
    EXPECT_EQ(allowed_to_open(c.url), c.allowed) << c.url;
}

INSTANTIATE_TEST_SUITE_P(
    Urls, OpenerScopeTest,
    testing::Values(UrlCase{"mailto:ann@example.com", true}, UrlCase{"tel:+4912345", true},
                    UrlCase{"http://example.com/", true},
                    UrlCase{"https://github.com/settings/tokens/new?scopes=repo,user", true},
                    UrlCase{"https://", true}, UrlCase{"file:///etc/passwd", false},
                    UrlCase{"javascript:alert(1)", false}, UrlCase{"HTTPS://example.com", false},
                    UrlCase{"ftp://example.com", false}, UrlCase{" https://example.com", false},
                    UrlCase{"wexo://localhost/index.html", false}, UrlCase{"", false}));

}  // namespace
}  // namespace wexo
