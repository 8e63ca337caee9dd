/*
 * Gives tests real Win32 windows to work on, with helpers that read their rectangles. Windows are
 * created from one shared class, and most operations that change a window then empty the message
 * queue, so its effects are handled before the test looks. Timers are the exception to real
 * behaviour: callbacks are only stored, and run when a test calls run_timers().
 */
#include "real_windows/test_windows.h"

#include <algorithm>
#include <stdexcept>

namespace lumivane::testing {
namespace {

constexpr const wchar_t* WINDOW_CLASS = L"LumivaneTestWindow";

void register_window_class() {
    // Registering the same class name twice fails, so the static runs this once per process. A
    // failed result is kept too, and every later call throws again.
    static const ATOM atom = [] {
        WNDCLASSEXW description{};
        description.cbSize = sizeof(description);
        description.lpfnWndProc = DefWindowProcW;
        description.hInstance = GetModuleHandleW(nullptr);
        description.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
        description.lpszClassName = WINDOW_CLASS;
        return RegisterClassExW(&description);
    }();
    if (atom == 0) {
        throw std::runtime_error("RegisterClassExW failed");
    }
}

}  // namespace

void pump_messages() {
    MSG message;
    // The null window handle takes messages for all windows of the calling thread. PeekMessageW
    // returns at once when none is left, where GetMessageW would wait.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != FALSE) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

NativeRect window_rect(HWND window) {
    // Zeroed first, so a failed call, for instance for a destroyed window, doesn't leave random
    // numbers.
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect_of(rect);
}

NativeRect normal_rect(HWND window) {
    WINDOWPLACEMENT placement{};
    // Windows requires the length to be set before the call.
    placement.length = sizeof(placement);
    GetWindowPlacement(window, &placement);
    return rect_of(placement.rcNormalPosition);
}

NativeRect primary_work_area() {
    RECT rect{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &rect, 0);
    return rect_of(rect);
}

TestWindow::TestWindow(NativeRect rect, HWND parent) {
    register_window_class();
    // A child's position counts from its parent's client area, a top-level window's from the
    // screen.
    const DWORD style = parent != nullptr ? WS_CHILD | WS_VISIBLE : WS_OVERLAPPEDWINDOW;
    window_ = CreateWindowExW(0, WINDOW_CLASS, L"Lumivane test", style, rect.left, rect.top,
                              static_cast<int>(rect.width()), static_cast<int>(rect.height()), parent,
                              nullptr, GetModuleHandleW(nullptr), nullptr);
    if (window_ == nullptr) {
        throw std::runtime_error("CreateWindowExW failed");
    }
    pump_messages();
}

TestWindow::~TestWindow() {
    destroy();
}

// Clearing the handle makes a second call do nothing, so a test may destroy the window early and
// still let the destructor run.
void TestWindow::destroy() {
    if (window_ != nullptr) {
        DestroyWindow(window_);
        window_ = nullptr;
        pump_messages();
    }
}

void Win32ToolkitWindow::run_timers() {
    // The list is taken out first, so a callback may schedule another timer without disturbing the
    // loop; that one waits for the next run.
    auto due = std::move(timers);
    timers.clear();
    // Delays only set the order, nothing waits. Equal delays keep the order of scheduling: 50 a, 0
    // b, 50 c runs b, a, c.
    std::stable_sort(due.begin(), due.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [delay, callback] : due) {
        callback();
    }
}

ScreenSize Win32ToolkitWindow::screen_size() {
    return ScreenSize{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

void Win32ToolkitWindow::set_zoomed() {
    ShowWindow(window_, SW_MAXIMIZE);
    pump_messages();
}

void Win32ToolkitWindow::set_geometry(int x, int y, int width, int height) {
    SetWindowPos(window_, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    pump_messages();
}

void Win32ToolkitWindow::show() {
    ShowWindow(window_, SW_SHOW);
    pump_messages();
}

void Win32ToolkitWindow::raise() {
    // The flags make Windows ignore the four zeros, so only the stacking order changes.
    SetWindowPos(window_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

void Win32ToolkitWindow::force_focus() {
    SetForegroundWindow(window_);
    SetFocus(window_);
}

void Win32ToolkitWindow::schedule(int delay_ms, std::function<void()> callback) {
    timers.emplace_back(delay_ms, std::move(callback));
}

}  // namespace lumivane::testing
