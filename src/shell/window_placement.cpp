#include "shell/window_placement.h"

#include <algorithm>
#include <charconv>
#include <system_error>
#include <utility>

#include "platform/windows_api_values.h"

namespace lumivane {

std::vector<NativeHandle> NATIVE_ICON_HANDLES;

namespace {

constexpr int HEXADECIMAL = 16;
constexpr int DECIMAL = 10;

struct IconSize {
    int kind;
    int metric;
    int fallback;
};
constexpr std::array<IconSize, 2> ICON_SIZES = {{
    {ICON_SMALL, SM_CXSMICON, DEFAULT_SMALL_ICON_SIZE},
    {ICON_BIG, SM_CXICON, DEFAULT_LARGE_ICON_SIZE},
}};

int at_least_one(std::int64_t length) {
    return static_cast<int>(std::max<std::int64_t>(length, 1));
}

bool is_existing_file(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

// Clears the re-entry guard however the guarded block ends.
class GuardReset {
  public:
    explicit GuardReset(bool& flag) : flag_(flag) { flag_ = true; }
    ~GuardReset() { flag_ = false; }
    GuardReset(const GuardReset&) = delete;
    GuardReset& operator=(const GuardReset&) = delete;

  private:
    bool& flag_;
};

}  // namespace

WorkArea restore_geometry(const WorkArea& work_area) {
    const int width = std::min(WINDOW_WIDTH, work_area.width);
    const int height = std::min(WINDOW_HEIGHT, work_area.height);
    return WorkArea{work_area.x + std::max((work_area.width - width) / 2, 0),
                    work_area.y + std::max((work_area.height - height) / 2, 0), width, height};
}

std::optional<NativeHandle> parse_native_handle(std::string_view text) {
    int base = DECIMAL;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = HEXADECIMAL;
    }
    NativeHandle value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, base);
    if (text.empty() || error != std::errc{} || stop != end) {
        return std::nullopt;
    }
    return value;
}

WindowPlacement::WindowPlacement(NativeWindows& native, ToolkitWindow& main_window,
                                 std::function<void()> schedule_render,
                                 std::function<std::filesystem::path()> icon_path)
    : native_(native),
      window_(main_window),
      schedule_render_(std::move(schedule_render)),
      icon_path_(std::move(icon_path)) {}

NativeHandle WindowPlacement::_main_window_hwnd() {
    if (_native_main_hwnd != 0) {
        return _native_main_hwnd;
    }
    if (!native_.is_native()) {
        return 0;
    }
    try {
        const auto answer = window_.frame_handle();
        NativeHandle handle = 0;
        if (const auto* number = std::get_if<NativeHandle>(&answer)) {
            handle = *number;
        } else {
            handle = parse_native_handle(std::get<std::string>(answer)).value_or(0);
        }
        if (handle != 0 && native_.is_window(handle)) {
            _native_main_hwnd = handle;
            return handle;
        }
    } catch (...) {
        // No handle; callers take their fallbacks.
    }
    return 0;
}

WorkArea WindowPlacement::screen_work_area() {
    const ScreenSize screen = window_.screen_size();
    return WorkArea{0, 0, std::max(screen.width, 1), std::max(screen.height, 1)};
}

WorkArea WindowPlacement::_integrated_work_area() {
    if (!native_.is_native()) {
        return screen_work_area();
    }
    try {
        NativeHandle reference = 0;
        if (owner_hwnd != 0 && native_.is_window(owner_hwnd)) {
            reference = native_.get_ancestor(owner_hwnd, GA_ROOT);
            if (reference == 0) {
                reference = owner_hwnd;
            }
        }
        const NativeHandle monitor = reference != 0
                                         ? native_.monitor_from_window(reference, MONITOR_DEFAULTTONEAREST)
                                         : native_.monitor_from_window(0, MONITOR_DEFAULTTOPRIMARY);
        if (monitor != 0) {
            if (const auto work = native_.monitor_work_area(monitor)) {
                return WorkArea{work->left, work->top, at_least_one(work->width()),
                                at_least_one(work->height())};
            }
        }
    } catch (...) {
        // The monitor cannot be obtained: the whole screen below.
    }
    return screen_work_area();
}

bool WindowPlacement::maximize_natively(const WorkArea& work_area) {
    try {
        const NativeHandle hwnd = _main_window_hwnd();
        if (hwnd == 0 || !native_.is_window(hwnd)) {
            return false;
        }
        if (native_.is_zoomed(hwnd)) {
            return true;
        }
        // The restore size first, so that the user's restore command returns to it.
        const WorkArea normal = restore_geometry(work_area);
        window_.set_geometry(normal.x, normal.y, normal.width, normal.height);
        window_.update_idletasks();
        if (native_.is_iconic(hwnd)) {
            native_.show_window(hwnd, SW_RESTORE);
        }
        native_.show_window(hwnd, SW_MAXIMIZE);
        return true;
    } catch (...) {
        return false;
    }
}

void WindowPlacement::_ensure_main_window_maximized() {
    if (_applying_full_work_area) {
        return;
    }
    try {
        if (!window_.exists()) {
            return;
        }
    } catch (...) {
        return;
    }
    if (_vrel_zoom_done) {
        try {
            if (window_.is_zoomed()) {
                return;
            }
        } catch (...) {
            // Unknown state: maximize all the same.
        }
    }
    const GuardReset guard(_applying_full_work_area);
    try {
        const WorkArea work_area = _integrated_work_area();
        const bool maximized = native_.is_native() && maximize_natively(work_area);
        if (!maximized) {
            window_.set_geometry(work_area.x, work_area.y, work_area.width, work_area.height);
            window_.update_idletasks();
        }
    } catch (...) {
        // Best-effort: the window stays where it is.
    }
}

void WindowPlacement::_vrel_apply_zoom() {
    try {
        if (!window_.exists()) {
            return;
        }
        if (!window_.is_zoomed()) {
            window_.set_zoomed();
            window_.update_idletasks();
        }
        if (native_.is_native()) {
            const NativeHandle hwnd = _main_window_hwnd();
            if (hwnd != 0 && native_.is_window(hwnd)) {
                const auto rect = native_.get_window_rect(hwnd);
                const WorkArea work_area = _integrated_work_area();
                if (rect && (rect->width() < work_area.width - ZOOM_TOLERANCE ||
                             rect->height() < work_area.height - ZOOM_TOLERANCE)) {
                    native_.show_window(hwnd, SW_RESTORE);
                    native_.show_window(hwnd, SW_MAXIMIZE);
                    window_.update_idletasks();
                }
            }
        }
        _vrel_zoom_done = true;
        schedule_render_();
    } catch (...) {
        // This step ends here; the next retry tries again.
    }
}

void WindowPlacement::_vrel_start_zoom_retries() {
    for (const int delay : ZOOM_RETRY_DELAYS_MS) {
        try {
            window_.schedule(delay, [this] { _vrel_apply_zoom(); });
        } catch (...) {
            // One missing retry leaves the others.
        }
    }
}

void WindowPlacement::_attach_to_owner_window() {
    if (!native_.is_native() || owner_hwnd == 0) {
        return;
    }
    try {
        if (!native_.is_window(owner_hwnd)) {
            return;
        }
        NativeHandle root_owner = native_.get_ancestor(owner_hwnd, GA_ROOT);
        if (root_owner == 0) {
            root_owner = owner_hwnd;
        }
        const NativeHandle hwnd = _main_window_hwnd();
        if (hwnd == 0 || !native_.is_window(hwnd)) {
            return;
        }
        native_.set_owner(hwnd, root_owner);
    } catch (...) {
        // The window stays unowned.
    }
}

void WindowPlacement::_restore_after_native_dialog() {
    try {
        if (!window_.exists()) {
            return;
        }
        window_.show();
        _ensure_main_window_maximized();
        window_.raise();
        window_.force_focus();
    } catch (...) {
        // The window stays as the dialog left it.
    }
}

void WindowPlacement::_schedule_windows_program_icon(ToolkitWindow& window) {
    if (!native_.is_native()) {
        return;
    }
    _apply_windows_program_icon(window);
    for (const int delay : ICON_RETRY_DELAYS_MS) {
        try {
            window.schedule(delay, [this, &window] { reapply_native_icon(window); });
        } catch (...) {
            return;  // The later re-applications are not scheduled either.
        }
    }
}

void WindowPlacement::reapply_native_icon(ToolkitWindow& window) {
    try {
        if (!window.exists()) {
            return;
        }
        const std::filesystem::path icon_file = icon_path_();
        if (is_existing_file(icon_file)) {
            _set_native_window_icon(window, icon_file);
        }
    } catch (...) {
        // The icon set earlier stays.
    }
}

bool WindowPlacement::_apply_windows_program_icon(ToolkitWindow& window) {
    if (!native_.is_native()) {
        return true;
    }
    try {
        const std::filesystem::path icon_file = icon_path_();
        if (!is_existing_file(icon_file)) {
            return false;
        }
        bool toolkit_icon_set = false;
        try {
            toolkit_icon_set = window.set_default_icon(icon_file);
        } catch (...) {
            // Refused: this window alone below.
        }
        if (!toolkit_icon_set) {
            try {
                toolkit_icon_set = window.set_icon(icon_file);
            } catch (...) {
                // Refused as well: the native icon alone.
            }
        }
        const bool native_icon_set = _set_native_window_icon(window, icon_file);
        return toolkit_icon_set || native_icon_set;
    } catch (...) {
        return false;
    }
}

bool WindowPlacement::_set_native_window_icon(ToolkitWindow& window, const std::filesystem::path& icon_file) {
    try {
        const NativeHandle handle = window.native_handle();
        NativeHandle target = native_.get_ancestor(handle, GA_ROOT);
        if (target == 0) {
            target = handle;
        }
        bool any_set = false;
        for (const IconSize& icon_size : ICON_SIZES) {
            int size = native_.system_metric(icon_size.metric);
            if (size == 0) {
                size = icon_size.fallback;
            }
            const NativeHandle icon = native_.load_icon_from_file(icon_file, size);
            if (icon == 0) {
                continue;  // This size is skipped; the other may still load.
            }
            NATIVE_ICON_HANDLES.push_back(icon);
            native_.send_set_icon(target, icon_size.kind, icon);
            any_set = true;
        }
        return any_set;
    } catch (...) {
        return false;
    }
}

}  // namespace lumivane
