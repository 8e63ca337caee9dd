#pragma once
// Real windows of the Windows API for the tests that check the native calls and the window placement
// against the system itself (under Wine on a virtual X server in CI): plain top-level and child
// windows, and the toolkit side of a main window made of Win32 calls alone.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/native_windows.h"
#include "shell/window_placement.h"

namespace lumivane::testing {

inline NativeHandle handle_of(HWND window) {
    return static_cast<NativeHandle>(reinterpret_cast<std::uintptr_t>(window));
}

inline HWND hwnd_of(NativeHandle handle) {
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(handle));
}

inline NativeRect rect_of(const RECT& rect) {
    return NativeRect{static_cast<std::int32_t>(rect.left), static_cast<std::int32_t>(rect.top),
                      static_cast<std::int32_t>(rect.right), static_cast<std::int32_t>(rect.bottom)};
}

// Handles the messages that are waiting, as an event loop would between two steps.
void pump_messages();

// GetWindowRect, read directly.
NativeRect window_rect(HWND window);
// The rectangle a restore brings a maximized or minimized window back to (GetWindowPlacement).
NativeRect normal_rect(HWND window);
// SystemParametersInfoW(SPI_GETWORKAREA): the primary monitor's work area.
NativeRect primary_work_area();

// A window of its own class, destroyed with the object. Top-level with a frame, caption and sizing
// border like a main window, or a child of parent.
class TestWindow {
  public:
    TestWindow(NativeRect rect, HWND parent = nullptr);
    ~TestWindow();
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    HWND hwnd() const { return window_; }
    NativeHandle handle() const { return handle_of(window_); }
    // Destroys the window early, so that its handle names no window any more.
    void destroy();

  private:
    HWND window_ = nullptr;
};

// The toolkit side of a main window, done with the Windows API: geometry as the outer rectangle,
// the zoomed state as the system's maximized state, timers kept for the test to run.
class Win32ToolkitWindow final : public ToolkitWindow {
  public:
    explicit Win32ToolkitWindow(HWND window) : window_(window) {}

    std::vector<std::pair<int, std::function<void()>>> timers;
    // Runs the armed timers in the order of their delays.
    void run_timers();

    bool exists() override { return IsWindow(window_) != FALSE; }
    std::variant<NativeHandle, std::string> frame_handle() override { return handle_of(window_); }
    NativeHandle native_handle() override { return handle_of(window_); }
    ScreenSize screen_size() override;
    bool is_zoomed() override { return IsZoomed(window_) != FALSE; }
    void set_zoomed() override;
    void set_geometry(int x, int y, int width, int height) override;
    void update_idletasks() override { pump_messages(); }
    void show() override;
    void raise() override;
    void force_focus() override;
    // No toolkit here: only the native icon is set.
    bool set_default_icon(const std::filesystem::path&) override { return false; }
    bool set_icon(const std::filesystem::path&) override { return false; }
    void schedule(int delay_ms, std::function<void()> callback) override;

  private:
    HWND window_;
};

}  // namespace lumivane::testing
