#pragma once
// The native windowing and process calls of the desktop platform behind one interface, so that
// callers need no #ifdef: on Windows they are the Windows API, elsewhere a fallback in which nothing
// happens. Window calls run on the UI thread; the process calls run once, during start-up.
//
// Every call is best-effort. The real implementations never throw; the fake may throw to stand in for
// a call that fails, and callers treat that like any other failure of the call.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane {

// A native handle (window, monitor or icon) as a number; 0 means none.
using NativeHandle = std::uint64_t;

// A rectangle in screen pixels as Windows reports it (right and bottom exclusive).
struct NativeRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    constexpr std::int64_t width() const { return std::int64_t{right} - left; }
    constexpr std::int64_t height() const { return std::int64_t{bottom} - top; }
    friend constexpr bool operator==(const NativeRect&, const NativeRect&) = default;
};

// The identity under which the taskbar groups the program's windows.
inline constexpr std::string_view APP_USER_MODEL_ID = "VREL.Lumivane.Application";

class NativeWindows {
  public:
    virtual ~NativeWindows() = default;

    // True where these calls reach the native windowing system (Windows). False means that every
    // window call below does nothing and callers take their toolkit fallbacks.
    virtual bool is_native() const = 0;

    // IsWindow: whether the handle names an existing window.
    virtual bool is_window(NativeHandle window) = 0;
    // GetAncestor(window, flags); 0 when there is none.
    virtual NativeHandle get_ancestor(NativeHandle window, int flags) = 0;
    // ShowWindow(window, command), for example SW_RESTORE or SW_MAXIMIZE.
    virtual void show_window(NativeHandle window, int command) = 0;
    // IsZoomed: whether the window is maximized.
    virtual bool is_zoomed(NativeHandle window) = 0;
    // IsIconic: whether the window is minimized.
    virtual bool is_iconic(NativeHandle window) = 0;
    // GetWindowRect: the window's outer rectangle, or nothing when it cannot be read.
    virtual std::optional<NativeRect> get_window_rect(NativeHandle window) = 0;
    // MonitorFromWindow(window, flags); window 0 asks without a reference window. 0 when none.
    virtual NativeHandle monitor_from_window(NativeHandle window, int flags) = 0;
    // GetMonitorInfoW(monitor).rcWork: the monitor's work area, or nothing when the call fails.
    virtual std::optional<NativeRect> monitor_work_area(NativeHandle monitor) = 0;
    // Makes owner the owner of window through its GWLP_HWNDPARENT attribute (SetWindowLongPtrW in a
    // 64-bit process, SetWindowLongW in a 32-bit one). The previous owner is not reported.
    virtual void set_owner(NativeHandle window, NativeHandle owner) = 0;
    // GetSystemMetrics(index); 0 when the value is unknown.
    virtual int system_metric(int index) = 0;
    // LoadImageW(no module, path, IMAGE_ICON, size, size, LR_LOADFROMFILE); 0 when loading fails.
    // The caller keeps the handle; it is never destroyed.
    virtual NativeHandle load_icon_from_file(const std::filesystem::path& path, int size) = 0;
    // SendMessageW(window, WM_SETICON, kind, icon) with kind ICON_SMALL or ICON_BIG.
    virtual void send_set_icon(NativeHandle window, int kind, NativeHandle icon) = 0;

    // SetProcessDpiAwareness(PROCESS_PER_MONITOR_DPI_AWARE) from shcore, whose refusal is accepted;
    // SetProcessDPIAware only when that function cannot be called at all.
    virtual void set_process_dpi_awareness() = 0;
    // SetCurrentProcessExplicitAppUserModelID(id); the result is not examined.
    virtual void set_app_user_model_id(std::string_view id) = 0;
    // SHGetKnownFolderPath(FOLDERID_Pictures) for the current user: the path when the call succeeds
    // with a non-empty one. Whether it names an existing directory is the caller's test.
    virtual std::optional<std::filesystem::path> pictures_known_folder() = 0;
    // GetUserDefaultUILanguage: the user's interface language identifier.
    virtual std::optional<std::uint16_t> user_default_ui_language() = 0;
    // GetModuleFileNameW of the running executable; nothing where the system gives no such answer.
    virtual std::optional<std::filesystem::path> executable_path() = 0;
    // The process's arguments after the program name as UTF-8 (CommandLineToArgvW of
    // GetCommandLineW); nothing where main's own arguments are already the truth.
    virtual std::optional<std::vector<std::string>> command_line_arguments() = 0;
};

// The implementation for the system the program was built for: the Windows API on Windows, the
// portable fallback elsewhere. It lives as long as the process.
NativeWindows& native_windows();

}  // namespace lumivane
