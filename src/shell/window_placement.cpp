/*
 * Places the main window on the work area of a monitor, makes the host's top-level window its
 * owner and gives windows their icon. The native steps run inside best_effort, so a failure ends
 * the step and the caller goes on with a fallback. The maximize, zoom and owner steps take their
 * handle from _main_window_hwnd, which caches it, and test it with is_window before use.
 * _integrated_work_area supplies the rectangle both for maximizing and for the later check of the
 * real window size. Once a zoom step has set vrel_zoom_done_, _ensure_main_window_maximized
 * accepts the toolkit's word that the window is zoomed.
 */
#include "shell/window_placement.h"

#include <algorithm>
#include <charconv>
#include <system_error>
#include <utility>

#include "platform/best_effort.h"
#include "platform/windows_api_values.h"

namespace lumivane {

namespace {

constexpr int HEXADECIMAL = 16;
constexpr int DECIMAL = 10;

// One native icon: kind is passed to send_set_icon, metric is asked of the system, and fallback
// replaces an answer of 0.
struct IconSize {
    int kind;
    int metric;
    int fallback;
};
constexpr std::array<IconSize, 2> ICON_SIZES = {{
    {ICON_SMALL, SM_CXSMICON, DEFAULT_SMALL_ICON_SIZE},
    {ICON_BIG, SM_CXICON, DEFAULT_LARGE_ICON_SIZE},
}};

// Clamps before narrowing, so an empty or inverted rectangle still yields a usable length: 0 and
// -8 both become 1.
int at_least_one(std::int64_t length) {
    return static_cast<int>(std::max<std::int64_t>(length, 1));
}

// The error_code overload makes a missing or unreadable path count as false instead of throwing.
bool is_existing_file(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

// Clears the re-entry guard however the guarded block ends.
class GuardReset {
  public:
    explicit GuardReset(bool& flag) : flag_(flag) { flag_ = true; }
    ~GuardReset() { flag_ = false; }
    // Not copyable: a copy would clear the flag at its own end while the guarded block is still
    // running.
    GuardReset(const GuardReset&) = delete;
    GuardReset& operator=(const GuardReset&) = delete;

  private:
    bool& flag_;
};

}  // namespace

// On a work area of 1920 x 1040 at (0, 0) this gives 1280 x 790 at (320, 125). On one 1024 wide,
// the width shrinks to 1024 and the left margin is 0. Adding the work area's origin keeps the
// window on its own monitor.
WorkArea restore_geometry(const WorkArea& work_area) {
    const int width = std::min(WINDOW_WIDTH, work_area.width);
    const int height = std::min(WINDOW_HEIGHT, work_area.height);
    return WorkArea{work_area.x + std::max((work_area.width - width) / 2, 0),
                    work_area.y + std::max((work_area.height - height) / 2, 0), width, height};
}

std::optional<NativeHandle> parse_native_handle(std::string_view text) {
    int base = DECIMAL;
    // from_chars accepts no prefix, so it is cut off here. A bare "0x" is too short to be cut; it
    // is read as decimal, stops at the x and is rejected below.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = HEXADECIMAL;
    }
    NativeHandle value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, base);
    // The whole text must be consumed: "0x1A" gives 26, while "12 " or "12ab" stops early and
    // gives nothing, as does a number too large for the type.
    if (text.empty() || error != std::errc{} || stop != end) {
        return std::nullopt;
    }
    return value;
}

// The window and the native interface are kept as references, so both must outlive this object.
WindowPlacement::WindowPlacement(NativeWindows& native, ToolkitWindow& main_window, NativeHandle owner_hwnd,
                                 std::function<void()> schedule_render,
                                 std::function<std::filesystem::path()> icon_path)
    : native_(native),
      window_(main_window),
      owner_hwnd_(owner_hwnd),
      schedule_render_(std::move(schedule_render)),
      icon_path_(std::move(icon_path)) {}

NativeHandle WindowPlacement::top_level_window(NativeHandle window) {
    const NativeHandle root = native_.get_ancestor(window, GA_ROOT);
    return root != 0 ? root : window;
}

// A cached handle is returned without a new check, which is why callers test it with is_window
// themselves. A lookup that fails stores 0, so the next call tries again.
NativeHandle WindowPlacement::_main_window_hwnd() {
    if (native_main_hwnd_ != 0) {
        return native_main_hwnd_;
    }
    if (!native_.is_native()) {
        return 0;
    }
    const auto confirmed_frame_handle = [this] {
        const auto answer = window_.frame_handle();
        NativeHandle handle = 0;
        if (const auto* number = std::get_if<NativeHandle>(&answer)) {
            handle = *number;
        } else {
            handle = parse_native_handle(std::get<std::string>(answer)).value_or(0);
        }
        // Only a handle that names a live window may reach the cache; a stale one would be handed
        // out until it is forgotten.
        return handle != 0 && native_.is_window(handle) ? handle : 0;
    };
    // Without a confirmed handle nothing is cached, and callers take their fallbacks.
    native_main_hwnd_ = best_effort(confirmed_frame_handle).value_or(0);
    return native_main_hwnd_;
}

WorkArea WindowPlacement::screen_work_area() {
    const ScreenSize screen = window_.screen_size();
    return WorkArea{0, 0, std::max(screen.width, 1), std::max(screen.height, 1)};
}

std::optional<WorkArea> WindowPlacement::monitor_work_area() {
    NativeHandle reference = 0;
    if (owner_hwnd_ != 0 && native_.is_window(owner_hwnd_)) {
        // The host handle may be that of a child window, so the monitor is chosen by the top-level
        // window around it.
        reference = top_level_window(owner_hwnd_);
    }
    const NativeHandle monitor = reference != 0
                                     ? native_.monitor_from_window(reference, MONITOR_DEFAULTTONEAREST)
                                     : native_.monitor_from_window(0, MONITOR_DEFAULTTOPRIMARY);
    if (monitor == 0) {
        return std::nullopt;
    }
    const auto work = native_.monitor_work_area(monitor);
    if (!work) {
        return std::nullopt;
    }
    // The origin is kept as reported; it can be negative for a monitor left of or above the
    // primary one.
    return WorkArea{work->left, work->top, at_least_one(work->width()), at_least_one(work->height())};
}

WorkArea WindowPlacement::_integrated_work_area() {
    if (native_.is_native()) {
        // Without the monitor or its information: the whole screen below.
        if (const auto work_area = best_effort([this] { return monitor_work_area(); })) {
            return *work_area;
        }
    }
    return screen_work_area();
}

bool WindowPlacement::maximize_natively(const WorkArea& work_area) {
    const auto maximize = [this, &work_area] {
        const NativeHandle hwnd = _main_window_hwnd();
        if (hwnd == 0 || !native_.is_window(hwnd)) {
            return false;
        }
        // A window already zoomed is left alone, so a repeated call neither changes its restore
        // size nor makes it flicker.
        if (native_.is_zoomed(hwnd)) {
            return true;
        }
        // The restore size first, so that the user's restore command returns to it.
        const WorkArea normal = restore_geometry(work_area);
        window_.set_geometry(normal.x, normal.y, normal.width, normal.height);
        // The geometry has to be applied before the maximize below, or the old size could remain
        // as the restore size.
        window_.update_idletasks();
        if (native_.is_iconic(hwnd)) {
            native_.show_window(hwnd, SW_RESTORE);
        }
        native_.show_window(hwnd, SW_MAXIMIZE);
        return true;
    };
    // A failure anywhere leaves the window counting as not maximized.
    return best_effort(maximize).value_or(false);
}

void WindowPlacement::_ensure_main_window_maximized() {
    // Pending toolkit work run by update_idletasks may call back into this method; such a nested
    // call returns here instead of starting a second maximize.
    if (applying_full_work_area_) {
        return;
    }
    if (!best_effort([this] { return window_.exists(); }).value_or(false)) {
        return;
    }
    // A state that cannot be read counts as not zoomed: maximize all the same.
    if (vrel_zoom_done_ && best_effort([this] { return window_.is_zoomed(); }).value_or(false)) {
        return;
    }
    const GuardReset guard(applying_full_work_area_);
    // On a failure the window stays where it is.
    best_effort([this] {
        const WorkArea work_area = _integrated_work_area();
        // Off Windows maximize_natively is not called at all; that case and a failed maximize both
        // end in the plain resize below.
        const bool maximized = native_.is_native() && maximize_natively(work_area);
        if (!maximized) {
            window_.set_geometry(work_area.x, work_area.y, work_area.width, work_area.height);
            window_.update_idletasks();
        }
    });
}

void WindowPlacement::_vrel_apply_zoom() {
    // A failure ends this step where it happens, without the mark and the redraw; the next retry
    // tries again.
    best_effort([this] {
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
                // Falling short in one direction is enough. With a work area 1920 wide and a
                // tolerance of 20, a width of 1899 triggers the correction and 1900 does not. A
                // window larger than the work area passes, and an unreadable rectangle skips the
                // correction.
                if (rect && (rect->width() < work_area.width - ZOOM_TOLERANCE ||
                             rect->height() < work_area.height - ZOOM_TOLERANCE)) {
                    // Restoring first makes the maximize a real change of state, so the window's
                    // size is worked out anew.
                    native_.show_window(hwnd, SW_RESTORE);
                    native_.show_window(hwnd, SW_MAXIMIZE);
                    window_.update_idletasks();
                }
            }
        }
        // Reached even without a usable native handle, since the toolkit's zoomed state is then
        // all there is. Later retries come here too, and each asks for another redraw.
        vrel_zoom_done_ = true;
        schedule_render_();
    });
}

// The delays all count from this call and are not chained. A successful step does not cancel the
// later ones, which check the size again.
void WindowPlacement::_vrel_start_zoom_retries() {
    for (const int delay : ZOOM_RETRY_DELAYS_MS) {
        // One missing retry leaves the others.
        best_effort([this, delay] { window_.schedule(delay, [this] { _vrel_apply_zoom(); }); });
    }
}

void WindowPlacement::_attach_to_owner_window() {
    if (!native_.is_native() || owner_hwnd_ == 0) {
        return;
    }
    // On a failure the window stays unowned.
    best_effort([this] {
        if (!native_.is_window(owner_hwnd_)) {
            return;
        }
        // Ownership links top-level windows, so the host's root is used rather than the handle as
        // given.
        const NativeHandle root_owner = top_level_window(owner_hwnd_);
        const NativeHandle hwnd = _main_window_hwnd();
        if (hwnd == 0 || !native_.is_window(hwnd)) {
            return;
        }
        native_.set_owner(hwnd, root_owner);
    });
}

void WindowPlacement::_restore_after_native_dialog() {
    // On a failure the window stays as the dialog left it.
    best_effort([this] {
        if (!window_.exists()) {
            return;
        }
        // The window must be visible before it is maximized, and it is raised and focused last.
        // _ensure_main_window_maximized absorbs its own failures, so those do not prevent the last
        // two steps.
        window_.show();
        _ensure_main_window_maximized();
        window_.raise();
        window_.force_focus();
    });
}

void WindowPlacement::_schedule_windows_program_icon(ToolkitWindow& window) {
    if (!native_.is_native()) {
        return;
    }
    _apply_windows_program_icon(window);
    for (const int delay : ICON_RETRY_DELAYS_MS) {
        // When one cannot be scheduled, the later re-applications are not scheduled either.
        if (!best_effort([this, &window, delay] {
                // The callback keeps a reference to window, relying on schedule never to run it
                // once the window is gone. Only the native icon is sent again, not the toolkit's.
                window.schedule(delay, [this, &window] { reapply_native_icon(window); });
            })) {
            return;
        }
    }
}

void WindowPlacement::reapply_native_icon(ToolkitWindow& window) {
    // On a failure the icon set earlier stays.
    best_effort([this, &window] {
        if (!window.exists()) {
            return;
        }
        // The search runs anew at each retry, so a file that was absent at first can still be
        // picked up.
        const std::filesystem::path icon_file = icon_path_();
        if (is_existing_file(icon_file)) {
            _set_native_window_icon(window, icon_file);
        }
    });
}

bool WindowPlacement::_apply_windows_program_icon(ToolkitWindow& window) {
    if (!native_.is_native()) {
        return true;
    }
    const auto apply = [this, &window] {
        const std::filesystem::path icon_file = icon_path_();
        if (!is_existing_file(icon_file)) {
            return false;
        }
        // Refused as the default icon: this window's icon alone; refused as well: the native icon
        // alone.
        bool toolkit_icon_set =
            best_effort([&] { return window.set_default_icon(icon_file); }).value_or(false);
        if (!toolkit_icon_set) {
            toolkit_icon_set = best_effort([&] { return window.set_icon(icon_file); }).value_or(false);
        }
        // Runs whether or not the toolkit took the icon; one success of either kind makes the
        // result true.
        const bool native_icon_set = _set_native_window_icon(window, icon_file);
        return toolkit_icon_set || native_icon_set;
    };
    return best_effort(apply).value_or(false);
}

bool WindowPlacement::_set_native_window_icon(ToolkitWindow& window, const std::filesystem::path& icon_file) {
    const auto set_both_sizes = [this, &window, &icon_file] {
        // The toolkit's handle may lie inside a frame window, and the icon belongs on the
        // outermost one.
        const NativeHandle target = top_level_window(window.native_handle());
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
            // The window goes on using the icon after the message, so the handle is recorded and
            // not released. Each call adds up to two more.
            native_icon_handles_.push_back(icon);
            native_.send_set_icon(target, icon_size.kind, icon);
            any_set = true;
        }
        return any_set;
    };
    return best_effort(set_both_sizes).value_or(false);
}

}  // namespace lumivane
