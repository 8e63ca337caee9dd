#pragma once
// Where and how the main window is shown: its native handle, the work area of the monitor to use (the
// host window's monitor, else the primary one), truly maximized with a centred restore size, owned by
// the host's top-level window in integrated mode, brought back after native dialogs, and the program
// icon in both native sizes. Native calls go through NativeWindows; where it is not native (off
// Windows) each operation falls back to the toolkit's own means. Every operation is best-effort and
// runs on the UI thread.

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/native_windows.h"

namespace lumivane {

// The restore size of the main window, each limited to the work area.
inline constexpr int WINDOW_WIDTH = 1280;
inline constexpr int WINDOW_HEIGHT = 790;
// A maximized window this close to the work area in both directions is left as it is.
inline constexpr int ZOOM_TOLERANCE = 20;
inline constexpr std::array<int, 4> ZOOM_RETRY_DELAYS_MS = {50, 300, 1000, 2500};
inline constexpr std::array<int, 4> ICON_RETRY_DELAYS_MS = {120, 400, 1000, 2500};
// Icon sizes when the system reports none.
inline constexpr int DEFAULT_SMALL_ICON_SIZE = 16;
inline constexpr int DEFAULT_LARGE_ICON_SIZE = 32;

// The usable rectangle of one monitor in screen pixels; width and height are at least 1.
struct WorkArea {
    int x = 0;
    int y = 0;
    int width = 1;
    int height = 1;
    friend constexpr bool operator==(const WorkArea&, const WorkArea&) = default;
};

struct ScreenSize {
    int width = 0;
    int height = 0;
};

// The normal (restored) place of the window: WINDOW_WIDTH x WINDOW_HEIGHT at most, centred in the
// work area with the margins rounded down on the left and top.
WorkArea restore_geometry(const WorkArea& work_area);

// A native handle written as text: "0x" (or "0X") introduces hexadecimal, otherwise decimal.
// Nothing for text that is no such number.
std::optional<NativeHandle> parse_native_handle(std::string_view text);

// What the GUI toolkit provides for one window. Any method may throw to report a failure; the
// placement code drops it (best_effort) and takes its fallback.
class ToolkitWindow {
  public:
    virtual ~ToolkitWindow() = default;

    // Whether the window still exists (false once it is being destroyed).
    virtual bool exists() = 0;
    // The native handle of the window-manager frame that wraps the window, as a number or as text.
    virtual std::variant<NativeHandle, std::string> frame_handle() = 0;
    // The native handle of the window itself.
    virtual NativeHandle native_handle() = 0;
    // The size of the screen as the toolkit reports it.
    virtual ScreenSize screen_size() = 0;
    // Whether the toolkit reports the window as zoomed (maximized).
    virtual bool is_zoomed() = 0;
    // Puts the window in the window manager's maximized state; throws when that is refused.
    virtual void set_zoomed() = 0;
    // Size and place of the window.
    virtual void set_geometry(int x, int y, int width, int height) = 0;
    // Completes pending layout before the next native call looks at the window.
    virtual void update_idletasks() = 0;
    // Shows the window; a minimized or hidden window comes back.
    virtual void show() = 0;
    virtual void raise() = 0;
    // Forces the keyboard focus to the window.
    virtual void force_focus() = 0;
    // Makes the icon file the default icon of this and every later window; false when refused.
    virtual bool set_default_icon(const std::filesystem::path& icon_file) = 0;
    // Makes the icon file the icon of this window only; false when refused.
    virtual bool set_icon(const std::filesystem::path& icon_file) = 0;
    // Runs callback once on the UI thread after delay_ms (a UI timer), never after the window is
    // gone; throws when the timer cannot be armed.
    virtual void schedule(int delay_ms, std::function<void()> callback) = 0;
};

// The placement state and operations of the main window, owned by it. The zoom and icon timers call
// back into this object, so it must live as long as the window whose timers they are.
class WindowPlacement {
  public:
    // owner_hwnd is the host window from --owner-hwnd (0 means no owner); schedule_render asks the
    // preview to redraw; icon_path performs the icon search.
    WindowPlacement(NativeWindows& native, ToolkitWindow& main_window, NativeHandle owner_hwnd,
                    std::function<void()> schedule_render, std::function<std::filesystem::path()> icon_path);
    // The zoom and icon timers hold this object's address.
    WindowPlacement(const WindowPlacement&) = delete;
    WindowPlacement& operator=(const WindowPlacement&) = delete;

    // The native handle of the main window's top-level frame, or 0; cached after the first success.
    NativeHandle _main_window_hwnd();
    // The work area of the host window's monitor (with an owner), else of the primary monitor, else
    // the whole screen. Throws only when the toolkit cannot report the screen size.
    WorkArea _integrated_work_area();
    // Opens the window maximized on that work area with a centred restore size; off Windows, or
    // without a usable handle, sizes it to the work area.
    void _ensure_main_window_maximized();
    // One zoom step: the toolkit's zoomed state, a native re-maximize when the window falls short of
    // the work area, then a redraw of the preview.
    void _vrel_apply_zoom();
    // Schedules the zoom step after each of ZOOM_RETRY_DELAYS_MS.
    void _vrel_start_zoom_retries();
    // Makes the host's top-level window the owner of the main window (integrated mode).
    void _attach_to_owner_window();
    // Shows, maximizes, raises and focuses the main window after an open or save dialog.
    void _restore_after_native_dialog();
    // Applies the program icon to window now and again after each of ICON_RETRY_DELAYS_MS.
    void _schedule_windows_program_icon(ToolkitWindow& window);
    // True when some form of the icon was set (always true off Windows).
    bool _apply_windows_program_icon(ToolkitWindow& window);
    // Sends the icon file in the small and the large size to window's top-level native window; true
    // when at least one size was set.
    bool _set_native_window_icon(ToolkitWindow& window, const std::filesystem::path& icon_file);

    // Forgets the cached handle, so that the next _main_window_hwnd looks it up again (the opening
    // sequence does so once the window is first shown).
    void forget_main_window_hwnd() { native_main_hwnd_ = 0; }
    // The cached handle of the main window's frame; 0 while none is cached.
    NativeHandle native_main_hwnd() const { return native_main_hwnd_; }
    // True while _ensure_main_window_maximized runs.
    bool applying_full_work_area() const { return applying_full_work_area_; }
    // True once the first zoom step has completed, for the rest of the run.
    bool vrel_zoom_done() const { return vrel_zoom_done_; }
    // Every native icon handle loaded, in load order; handles are never destroyed, so they stay
    // valid until the process ends.
    const std::vector<NativeHandle>& native_icon_handles() const { return native_icon_handles_; }

  private:
    WorkArea screen_work_area();
    // The work area of the monitor that _integrated_work_area names; nothing when there is none.
    std::optional<WorkArea> monitor_work_area();
    // The top-level ancestor of window, or window itself when it has none.
    NativeHandle top_level_window(NativeHandle window);
    // Steps the native maximize; false when the window does not count as maximized.
    bool maximize_natively(const WorkArea& work_area);
    void reapply_native_icon(ToolkitWindow& window);

    NativeWindows& native_;
    ToolkitWindow& window_;
    const NativeHandle owner_hwnd_;
    std::function<void()> schedule_render_;
    std::function<std::filesystem::path()> icon_path_;
    NativeHandle native_main_hwnd_ = 0;
    bool applying_full_work_area_ = false;  // the re-entry guard of _ensure_main_window_maximized
    bool vrel_zoom_done_ = false;
    std::vector<NativeHandle> native_icon_handles_;
};

}  // namespace lumivane
