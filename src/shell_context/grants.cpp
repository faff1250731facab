#include "shell_context/grants.h"

#include <algorithm>
#include <array>
#include <utility>

#include "shell_context/operations.h"

namespace wexo {
namespace {

using namespace ops;

// The two capabilities, by the windows they admit. Their names are not needed at run time.
const GrantEntry& app_windows() {
    static const GrantEntry entry{{"main", "recording-popup"}, {}};
    return entry;
}
const GrantEntry& popup_extras() {
    static const GrantEntry entry{{"recording-popup"}, {}};
    return entry;
}

// Granted by both capabilities, one entry each.
constexpr std::array kBothOnce{
    kAppPackageType,
    kAppIdentifier,
    kAppName,
    kAppShellVersion,
    kAppVersion,
    kEventEmit,
    kEventEmitTo,
    kEventListen,
    kEventUnlisten,
    kImageFromBytes,
    kImageFromPath,
    kImageNew,
    kImageRgba,
    kImageSize,
    kMenuAppend,
    kMenuCreateDefault,
    kMenuGet,
    kMenuInsert,
    kMenuIsChecked,
    kMenuIsEnabled,
    kMenuItems,
    kMenuNew,
    kMenuPopup,
    kMenuPrepend,
    kMenuRemove,
    kMenuRemoveAt,
    kMenuSetAccelerator,
    kMenuSetAsAppMenu,
    kMenuSetAsMacosHelpMenu,
    kMenuSetAsWindowMenu,
    kMenuSetAsMacosWindowMenu,
    kMenuSetChecked,
    kMenuSetEnabled,
    kMenuSetIcon,
    kMenuSetText,
    kMenuText,
    kPathBasename,
    kPathDirname,
    kPathExtname,
    kPathIsAbsolute,
    kPathJoin,
    kPathNormalize,
    kPathResolve,
    kPathResolveDirectory,
    kResourcesClose,
    kTrayGetById,
    kTrayNew,
    kTrayRemoveById,
    kTraySetIcon,
    kTraySetIconAsTemplate,
    kTraySetMenu,
    kTraySetShowMenuOnLeftClick,
    kTraySetTempDirPath,
    kTraySetTitle,
    kTraySetTooltip,
    kTraySetVisible,
    kWebviewClose,
    kWindowClose,
};

// Granted by both capabilities, two entries each (the same effect as one).
constexpr std::array kBothTwice{
    kWebviewList,
    kWebviewToggleDevtools,
    kWebviewPosition,
    kWebviewSize,
    kWindowAvailableMonitors,
    kWindowCurrentMonitor,
    kWindowCursorPosition,
    kWindowList,
    kWindowInnerPosition,
    kWindowInnerSize,
    kWindowToggleMaximize,
    kWindowIsAlwaysOnTop,
    kWindowIsClosable,
    kWindowIsDecorated,
    kWindowIsEnabled,
    kWindowIsFocused,
    kWindowIsFullscreen,
    kWindowIsMaximizable,
    kWindowIsMaximized,
    kWindowIsMinimizable,
    kWindowIsMinimized,
    kWindowIsResizable,
    kWindowIsVisible,
    kWindowMonitorFromPoint,
    kWindowOuterPosition,
    kWindowOuterSize,
    kWindowPrimaryMonitor,
    kWindowScaleFactor,
    kWindowTheme,
    kWindowTitle,
};

constexpr std::array kAppWindowsOnly{
    kOpenerOpenUrl,       kOpenerRevealItem,    kWebviewCreateWindow, kWindowCreate,
    kWindowStartDragging, kWindowSetCursorGrab, kWindowSetCursorIcon,
};

constexpr std::array kPopupExtrasOnly{kWindowHide, kWindowMinimize};

constexpr std::array<std::string_view, 4> kOpenerUrlScope{"mailto:*", "tel:*", "http://*",
                                                          "https://*"};

// Wildcard match where "*" stands for any text and every other character matches itself.
bool matches(std::string_view pattern, std::string_view text) {
    std::size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

bool any_matches(const std::vector<std::string>& patterns, std::string_view label) {
    return std::ranges::any_of(patterns, [&](const std::string& p) { return matches(p, label); });
}

GrantTable build_grant_table() {
    std::map<std::string, std::vector<GrantEntry>, std::less<>> entries;
    auto grant = [&](const auto& operations, std::vector<GrantEntry> list) {
        for (std::string_view op : operations) entries.emplace(std::string(op), list);
    };
    grant(kBothOnce, {app_windows(), popup_extras()});
    grant(kBothTwice, {app_windows(), app_windows(), popup_extras(), popup_extras()});
    grant(kAppWindowsOnly, {app_windows()});
    grant(kPopupExtrasOnly, {popup_extras()});
    return GrantTable(std::move(entries));
}

}  // namespace

GrantTable::GrantTable(std::map<std::string, std::vector<GrantEntry>, std::less<>> entries)
    : entries_(std::move(entries)) {}

bool GrantTable::allows(std::string_view operation, std::string_view window_label,
                        std::string_view webview_label, bool local_page) const {
    auto found = entries_.find(operation);
    if (found == entries_.end() || !local_page) return false;
    return std::ranges::any_of(found->second, [&](const GrantEntry& entry) {
        return any_matches(entry.windows, window_label) ||
               any_matches(entry.webviews, webview_label);
    });
}

const GrantTable& grant_table() {
    static const GrantTable table = build_grant_table();
    return table;
}

bool is_allowed(std::string_view window_label, std::string_view operation) {
    // Every window has exactly one web view, labelled like the window.
    return grant_table().allows(operation, window_label, window_label, true);
}

bool allowed_to_open(std::string_view url) {
    return std::ranges::any_of(kOpenerUrlScope,
                               [&](std::string_view pattern) { return matches(pattern, url); });
}

}  // namespace wexo
