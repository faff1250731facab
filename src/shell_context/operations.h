#pragma once

// The names of the shell operations that pages call.

#include <optional>
#include <string_view>

// Names of the shell operations that pages may call, "group.operation". A page sends one as
// "plugin:" followed by the name; the grant tables are keyed by the name without the prefix.
// Arguments and answers are JSON; the comments give the shapes of the ones the pages use.
namespace wexo::ops {

inline constexpr std::string_view kPrefix = "plugin:";

// The operation name of a page call ("plugin:window.close" -> "window.close"), or nothing
// when the call names one of the application's own commands.
constexpr std::optional<std::string_view> shell_operation(std::string_view command) {
    if (!command.starts_with(kPrefix)) return std::nullopt;
    return command.substr(kPrefix.size());
}

// Application information; each answers a text.
inline constexpr std::string_view kAppPackageType = "app.package_type";
inline constexpr std::string_view kAppIdentifier = "app.identifier";
inline constexpr std::string_view kAppName = "app.name";
inline constexpr std::string_view kAppShellVersion = "app.shell_version";
inline constexpr std::string_view kAppVersion = "app.version";

// Events. listen {event, handler} -> listener id; unlisten {event, eventId} -> null;
// emit {event, payload}; emit_to {target, event, payload} (target: a window label).
inline constexpr std::string_view kEventEmit = "event.emit";
inline constexpr std::string_view kEventEmitTo = "event.emit_to";
inline constexpr std::string_view kEventListen = "event.listen";
inline constexpr std::string_view kEventUnlisten = "event.unlisten";

// Images.
inline constexpr std::string_view kImageFromBytes = "image.from_bytes";
inline constexpr std::string_view kImageFromPath = "image.from_path";
inline constexpr std::string_view kImageNew = "image.new";
inline constexpr std::string_view kImageRgba = "image.rgba";
inline constexpr std::string_view kImageSize = "image.size";

// Menus.
inline constexpr std::string_view kMenuAppend = "menu.append";
inline constexpr std::string_view kMenuCreateDefault = "menu.create_default";
inline constexpr std::string_view kMenuGet = "menu.get";
inline constexpr std::string_view kMenuInsert = "menu.insert";
inline constexpr std::string_view kMenuIsChecked = "menu.is_checked";
inline constexpr std::string_view kMenuIsEnabled = "menu.is_enabled";
inline constexpr std::string_view kMenuItems = "menu.items";
inline constexpr std::string_view kMenuNew = "menu.new";
inline constexpr std::string_view kMenuPopup = "menu.popup";
inline constexpr std::string_view kMenuPrepend = "menu.prepend";
inline constexpr std::string_view kMenuRemove = "menu.remove";
inline constexpr std::string_view kMenuRemoveAt = "menu.remove_at";
inline constexpr std::string_view kMenuSetAccelerator = "menu.set_accelerator";
inline constexpr std::string_view kMenuSetAsAppMenu = "menu.set_as_app_menu";
inline constexpr std::string_view kMenuSetAsMacosHelpMenu = "menu.set_as_macos_help_menu";
inline constexpr std::string_view kMenuSetAsWindowMenu = "menu.set_as_window_menu";
inline constexpr std::string_view kMenuSetAsMacosWindowMenu = "menu.set_as_macos_window_menu";
inline constexpr std::string_view kMenuSetChecked = "menu.set_checked";
inline constexpr std::string_view kMenuSetEnabled = "menu.set_enabled";
inline constexpr std::string_view kMenuSetIcon = "menu.set_icon";
inline constexpr std::string_view kMenuSetText = "menu.set_text";
inline constexpr std::string_view kMenuText = "menu.text";

// Link opener. open_url {url} -> null, refused outside the URL scope; reveal_item {path}.
inline constexpr std::string_view kOpenerOpenUrl = "opener.open_url";
inline constexpr std::string_view kOpenerRevealItem = "opener.reveal_item";

// Paths. resolve_directory {directory: "download"} -> the folder's path (text).
inline constexpr std::string_view kPathBasename = "path.basename";
inline constexpr std::string_view kPathDirname = "path.dirname";
inline constexpr std::string_view kPathExtname = "path.extname";
inline constexpr std::string_view kPathIsAbsolute = "path.is_absolute";
inline constexpr std::string_view kPathJoin = "path.join";
inline constexpr std::string_view kPathNormalize = "path.normalize";
inline constexpr std::string_view kPathResolve = "path.resolve";
inline constexpr std::string_view kPathResolveDirectory = "path.resolve_directory";

// Resources the shell holds for a page.
inline constexpr std::string_view kResourcesClose = "resources.close";

// Tray icons.
inline constexpr std::string_view kTrayGetById = "tray.get_by_id";
inline constexpr std::string_view kTrayNew = "tray.new";
inline constexpr std::string_view kTrayRemoveById = "tray.remove_by_id";
inline constexpr std::string_view kTraySetIcon = "tray.set_icon";
inline constexpr std::string_view kTraySetIconAsTemplate = "tray.set_icon_as_template";
inline constexpr std::string_view kTraySetMenu = "tray.set_menu";
inline constexpr std::string_view kTraySetShowMenuOnLeftClick = "tray.set_show_menu_on_left_click";
inline constexpr std::string_view kTraySetTempDirPath = "tray.set_temp_dir_path";
inline constexpr std::string_view kTraySetTitle = "tray.set_title";
inline constexpr std::string_view kTraySetTooltip = "tray.set_tooltip";
inline constexpr std::string_view kTraySetVisible = "tray.set_visible";

// Web views. create_window {options: {label, url, title, width, height, x, y, minWidth,
// minHeight, maxWidth, maxHeight, center, resizable, decorations, transparent, alwaysOnTop,
// skipTaskbar, shadow, dragDrop}} -> null; refused while a window of that label exists.
inline constexpr std::string_view kWebviewCreateWindow = "webview.create_window";
inline constexpr std::string_view kWebviewClose = "webview.close";
inline constexpr std::string_view kWebviewList = "webview.list";
inline constexpr std::string_view kWebviewToggleDevtools = "webview.toggle_devtools";
inline constexpr std::string_view kWebviewPosition = "webview.position";
inline constexpr std::string_view kWebviewSize = "webview.size";

// Windows; each acts on the calling window. inner_size/outer_size -> {width, height}.
inline constexpr std::string_view kWindowCreate = "window.create";
inline constexpr std::string_view kWindowStartDragging = "window.start_dragging";
inline constexpr std::string_view kWindowSetCursorGrab = "window.set_cursor_grab";
inline constexpr std::string_view kWindowSetCursorIcon = "window.set_cursor_icon";
inline constexpr std::string_view kWindowHide = "window.hide";
inline constexpr std::string_view kWindowMinimize = "window.minimize";
inline constexpr std::string_view kWindowClose = "window.close";
inline constexpr std::string_view kWindowAvailableMonitors = "window.available_monitors";
inline constexpr std::string_view kWindowCurrentMonitor = "window.current_monitor";
inline constexpr std::string_view kWindowCursorPosition = "window.cursor_position";
inline constexpr std::string_view kWindowList = "window.list";
inline constexpr std::string_view kWindowInnerPosition = "window.inner_position";
inline constexpr std::string_view kWindowInnerSize = "window.inner_size";
inline constexpr std::string_view kWindowToggleMaximize = "window.toggle_maximize";
inline constexpr std::string_view kWindowIsAlwaysOnTop = "window.is_always_on_top";
inline constexpr std::string_view kWindowIsClosable = "window.is_closable";
inline constexpr std::string_view kWindowIsDecorated = "window.is_decorated";
inline constexpr std::string_view kWindowIsEnabled = "window.is_enabled";
inline constexpr std::string_view kWindowIsFocused = "window.is_focused";
inline constexpr std::string_view kWindowIsFullscreen = "window.is_fullscreen";
inline constexpr std::string_view kWindowIsMaximizable = "window.is_maximizable";
inline constexpr std::string_view kWindowIsMaximized = "window.is_maximized";
inline constexpr std::string_view kWindowIsMinimizable = "window.is_minimizable";
inline constexpr std::string_view kWindowIsMinimized = "window.is_minimized";
inline constexpr std::string_view kWindowIsResizable = "window.is_resizable";
inline constexpr std::string_view kWindowIsVisible = "window.is_visible";
inline constexpr std::string_view kWindowMonitorFromPoint = "window.monitor_from_point";
inline constexpr std::string_view kWindowOuterPosition = "window.outer_position";
inline constexpr std::string_view kWindowOuterSize = "window.outer_size";
inline constexpr std::string_view kWindowPrimaryMonitor = "window.primary_monitor";
inline constexpr std::string_view kWindowScaleFactor = "window.scale_factor";
inline constexpr std::string_view kWindowTheme = "window.theme";
inline constexpr std::string_view kWindowTitle = "window.title";

// The microphone-recorder plugin's operations: registered, granted to no window.
inline constexpr std::string_view kMicrophoneStart = "microphone.start_recording";
inline constexpr std::string_view kMicrophoneStop = "microphone.stop_recording";

}  // namespace wexo::ops
