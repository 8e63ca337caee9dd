/*
 * Simulates the native window calls in memory, so window logic can be tested without real windows
 * or monitors. Tests fill in windows, monitors and metrics; the overridden calls read and change
 * that state. Each of them first goes through one recorder, which logs the call as text and can
 * make it fail on request. Placement queries share one monitor search, based on the stored
 * rectangles, so maximising and monitor lookup agree with each other.
 */
#include "support/fake_native_windows.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <stdexcept>
#include <system_error>

#include "platform/windows_api_values.h"

namespace lumivane::testing {
namespace {

// Starts above 0 because a handle of 0 means "no monitor" in the results below.
constexpr NativeHandle FIRST_FAKE_MONITOR = 0x1000;

// Tests compare logged calls as text, so this lower-case form without padding is part of what they
// rely on: 4097 becomes "0x1001".
std::string hex(NativeHandle handle) {
    char text[32];
    std::snprintf(text, sizeof(text), "0x%llx", static_cast<unsigned long long>(handle));
    return text;
}

std::int64_t intersection_area(const NativeRect& a, const NativeRect& b) {
    // Widened to 64 bits before subtracting, so extreme coordinates cannot overflow. Spans 0..100
    // and 50..150 overlap by 50.
    const std::int64_t width = std::int64_t{std::min(a.right, b.right)} - std::max(a.left, b.left);
    const std::int64_t height = std::int64_t{std::min(a.bottom, b.bottom)} - std::max(a.top, b.top);
    // Both sides must be positive: two negative ones would otherwise multiply to a positive area.
    // Rectangles that merely touch give 0.
    return width > 0 && height > 0 ? width * height : 0;
}

// Squared distance from the centre of window to the nearest point of bounds.
std::int64_t distance_squared(const NativeRect& window, const NativeRect& bounds) {
    const std::int64_t x = (std::int64_t{window.left} + window.right) / 2;
    const std::int64_t y = (std::int64_t{window.top} + window.bottom) / 2;
    // At most one outer term is positive, and 0 wins when the centre lies within the span. A
    // centre at x = 50 against bounds 100..200 gives 50; with y inside, the result is 2500.
    const std::int64_t dx = std::max({std::int64_t{bounds.left} - x, std::int64_t{0}, x - bounds.right});
    const std::int64_t dy = std::max({std::int64_t{bounds.top} - y, std::int64_t{0}, y - bounds.bottom});
    return dx * dx + dy * dy;
}

}  // namespace

FakeNativeWindows::Window& FakeNativeWindows::add_window(NativeHandle handle, NativeRect rect,
                                                         NativeHandle root) {
    Window& window = windows[handle];
    // Adding a handle again starts from a fresh state, so flags from its earlier use do not
    // linger.
    window = Window{};
    window.rect = rect;
    window.normal_rect = rect;
    window.root = root;
    return window;
}

NativeHandle FakeNativeWindows::add_monitor(NativeRect bounds, NativeRect work, bool primary) {
    // Handles follow the count: the first monitor gets 0x1000, the third 0x1002. They stay unique
    // as long as none is removed.
    const NativeHandle handle = FIRST_FAKE_MONITOR + monitors.size();
    monitors.push_back(Monitor{handle, bounds, work, primary, false});
    return handle;
}

std::vector<std::string> FakeNativeWindows::calls_named(std::string_view name) const {
    std::vector<std::string> named;
    for (const std::string& call : calls) {
        // The character after the name must be the bracket, so asking for "GetWindow" does not
        // match "GetWindowRect(0x1)". The size check keeps the index in range.
        if (call.starts_with(name) && call.size() > name.size() && call[name.size()] == '(') {
            named.push_back(call);
        }
    }
    return named;
}

void FakeNativeWindows::record(std::string_view name, const std::string& call_arguments) {
    // Logged before the failure check, so a failing call still appears in the log. The callers
    // record first, so a throw leaves their state unchanged.
    calls.push_back(std::string(name) + "(" + call_arguments + ")");
    if (failing_calls.contains(std::string(name))) {
        throw std::runtime_error(std::string(name) + " failed");
    }
}

// Picks the monitor with the largest overlap, or the nearest one when nothing overlaps. Null means
// an unknown window or no monitors at all.
const FakeNativeWindows::Monitor* FakeNativeWindows::monitor_for(NativeHandle window) const {
    const auto found = windows.find(window);
    if (found == windows.end()) {
        return nullptr;
    }
    const NativeRect& rect = found->second.rect;
    const Monitor* best = nullptr;
    std::int64_t best_area = 0;
    for (const Monitor& monitor : monitors) {
        // Strictly greater, so on equal overlap the monitor added first wins, and a monitor with
        // no overlap is not chosen here.
        if (const std::int64_t area = intersection_area(rect, monitor.bounds); area > best_area) {
            best = &monitor;
            best_area = area;
        }
    }
    if (best != nullptr) {
        return best;
    }
    std::int64_t best_distance = std::numeric_limits<std::int64_t>::max();
    for (const Monitor& monitor : monitors) {
        if (const std::int64_t distance = distance_squared(rect, monitor.bounds); distance < best_distance) {
            best = &monitor;
            best_distance = distance;
        }
    }
    return best;
}

bool FakeNativeWindows::is_window(NativeHandle window) {
    record("IsWindow", hex(window));
    return windows.contains(window);
}

NativeHandle FakeNativeWindows::get_ancestor(NativeHandle window, int flags) {
    record("GetAncestor", hex(window) + ", " + std::to_string(flags));
    const auto found = windows.find(window);
    // Only GA_ROOT is modelled; other flags give 0, like an unknown window. A window whose stored
    // root is 0 is its own root.
    if (found == windows.end() || flags != GA_ROOT) {
        return 0;
    }
    return found->second.root != 0 ? found->second.root : window;
}

// Only maximise and restore change state. Other commands, minimise included, are just logged, so a
// test that needs a minimised window sets its `iconic` flag itself.
void FakeNativeWindows::show_window(NativeHandle window, int command) {
    record("ShowWindow", hex(window) + ", " + std::to_string(command));
    const auto found = windows.find(window);
    if (found == windows.end()) {
        return;
    }
    Window& state = found->second;
    if (command == SW_MAXIMIZE) {
        // Maximising twice must not save the maximised rectangle as the normal one, or a later
        // restore would have nothing to return to.
        if (!state.zoomed) {
            state.normal_rect = state.rect;
        }
        state.zoomed = true;
        state.iconic = false;
        // The search uses the rectangle from before the change, so the window fills the monitor it
        // was on.
        if (const Monitor* monitor = monitor_for(window); monitor != nullptr) {
            const NativeRect& work = monitor->work;
            const std::int32_t border = state.sizing_border;
            // A maximised window overhangs the work area by its sizing border: work 0, 0, 1920,
            // 1040 with border 8 gives -8, -8, 1928, 1048.
            state.rect = {work.left - border, work.top - border, work.right + border, work.bottom + border};
        }
    } else if (command == SW_RESTORE) {
        // Restoring goes one step at a time. A window minimised while maximised comes back
        // maximised, and only a second restore returns it to its normal rectangle.
        if (state.iconic) {
            state.iconic = false;
        } else if (state.zoomed) {
            state.zoomed = false;
            state.rect = state.normal_rect;
        }
    }
}

bool FakeNativeWindows::is_zoomed(NativeHandle window) {
    record("IsZoomed", hex(window));
    const auto found = windows.find(window);
    // The `zoomed` flag survives minimising so that restore can use it, but it is not reported
    // while the window is iconic.
    return found != windows.end() && found->second.zoomed && !found->second.iconic;
}

bool FakeNativeWindows::is_iconic(NativeHandle window) {
    record("IsIconic", hex(window));
    const auto found = windows.find(window);
    return found != windows.end() && found->second.iconic;
}

std::optional<NativeRect> FakeNativeWindows::get_window_rect(NativeHandle window) {
    record("GetWindowRect", hex(window));
    const auto found = windows.find(window);
    if (found == windows.end()) {
        return std::nullopt;
    }
    // The stored rectangle is left alone while minimised, so it is still there after the restore.
    return found->second.iconic ? MINIMIZED_RECT : found->second.rect;
}

NativeHandle FakeNativeWindows::monitor_from_window(NativeHandle window, int flags) {
    record("MonitorFromWindow", hex(window) + ", " + std::to_string(flags));
    if (window != 0 && windows.contains(window)) {
        const Monitor* monitor = monitor_for(window);
        // With the nearest flag any monitor found will do; with the others the window must really
        // overlap it, or the code falls through to the primary monitor or 0.
        if (monitor != nullptr && (flags == MONITOR_DEFAULTTONEAREST ||
                                   intersection_area(windows.at(window).rect, monitor->bounds) > 0)) {
            return monitor->handle;
        }
    }
    if (flags == MONITOR_DEFAULTTOPRIMARY) {
        for (const Monitor& monitor : monitors) {
            if (monitor.primary) {
                return monitor.handle;
            }
        }
    }
    return 0;
}

std::optional<NativeRect> FakeNativeWindows::monitor_work_area(NativeHandle monitor) {
    record("GetMonitorInfoW", hex(monitor));
    for (const Monitor& candidate : monitors) {
        // A monitor marked `info_fails` is still found by the window lookup but yields no work
        // area, which lets tests reach that failure path.
        if (candidate.handle == monitor && !candidate.info_fails) {
            return candidate.work;
        }
    }
    return std::nullopt;
}

void FakeNativeWindows::set_owner(NativeHandle window, NativeHandle owner) {
    record("SetOwner", hex(window) + ", " + hex(owner));
    if (const auto found = windows.find(window); found != windows.end()) {
        found->second.owner = owner;
    }
}

int FakeNativeWindows::system_metric(int index) {
    record("GetSystemMetrics", std::to_string(index));
    const auto found = metrics.find(index);
    // A metric the test did not set reads as 0, the value GetSystemMetrics itself returns on
    // failure.
    return found != metrics.end() ? found->second : 0;
}

NativeHandle FakeNativeWindows::load_icon_from_file(const std::filesystem::path& path, int size) {
    record("LoadImageW", path.string() + ", " + std::to_string(size));
    // Like LoadImageW, nothing loads from a path that names no file.
    std::error_code error;
    // The error_code overload turns an unreadable path into "not loadable" instead of an
    // exception.
    const bool loadable = std::filesystem::is_regular_file(path, error) && !failing_icon_sizes.contains(size);
    const NativeHandle icon = loadable ? next_icon_++ : 0;
    // Failed loads are listed too, with icon 0. Only successful ones use up a handle number, so
    // each loaded icon has its own.
    icon_loads.push_back(IconLoad{path, size, icon});
    return icon;
}

void FakeNativeWindows::send_set_icon(NativeHandle window, int kind, NativeHandle icon) {
    record("SendMessageW", hex(window) + ", WM_SETICON, " + std::to_string(kind) + ", " + hex(icon));
    // Kept as values besides the text log, so tests can match an icon with the load that produced
    // it.
    icon_messages.push_back(IconMessage{window, kind, icon});
}

void FakeNativeWindows::set_process_dpi_awareness() {
    record("SetProcessDpiAwareness", std::to_string(PROCESS_PER_MONITOR_DPI_AWARE));
    // Reached only if the recorder did not throw, so the flag stays unset when this call is told
    // to fail.
    dpi_awareness_set = true;
}

void FakeNativeWindows::set_app_user_model_id(std::string_view id) {
    record("SetCurrentProcessExplicitAppUserModelID", std::string(id));
    app_user_model_id = std::string(id);
}

std::optional<std::filesystem::path> FakeNativeWindows::pictures_known_folder() {
    record("SHGetKnownFolderPath", "FOLDERID_Pictures");
    // Returns what the test stored, as do the queries below; an empty optional plays the part of a
    // failed call, whereas a name in `failing_calls` throws instead.
    return pictures_folder;
}

std::optional<std::uint16_t> FakeNativeWindows::user_default_ui_language() {
    record("GetUserDefaultUILanguage", "");
    return ui_language;
}

std::optional<std::filesystem::path> FakeNativeWindows::executable_path() {
    record("GetModuleFileNameW", "");
    return executable;
}

std::optional<std::vector<std::string>> FakeNativeWindows::command_line_arguments() {
    record("CommandLineToArgvW", "");
    return arguments;
}

}  // namespace lumivane::testing
