#pragma once
// A scripted stand-in for the Windows API, so that tests run the Windows paths of window placement
// on any system: windows with top-level ancestors, monitors with work areas, zoomed and minimized
// states, icons that load or not, and a log of every call in the order made.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/native_windows.h"

namespace lumivane::testing {

class FakeNativeWindows final : public NativeWindows {
  public:
    // Where Windows parks a minimized window, with the size Wine gives it.
    static constexpr NativeRect MINIMIZED_RECT{-32000, -32000, -31840, -31976};

    struct Window {
        NativeHandle root = 0;  // top-level ancestor (GA_ROOT); 0 for a top-level window
        NativeRect rect;        // outer rectangle while neither maximized nor minimized
        // Maximized, or minimized from maximized (a restore then maximizes it again). As on Windows,
        // IsZoomed says true only while the window is not minimized as well.
        bool zoomed = false;
        bool iconic = false;  // minimized: parked at MINIMIZED_RECT
        // How far the sizing border of a maximized window lies beyond the work area on every side
        // (4 under Wine, 8 on Windows 10 and 11).
        std::int32_t sizing_border = 4;
        NativeHandle owner = 0;  // GWLP_HWNDPARENT
        NativeRect normal_rect;  // where SW_RESTORE puts a maximized window back
    };
    struct Monitor {
        NativeHandle handle = 0;
        NativeRect bounds;
        NativeRect work;
        bool primary = false;
        bool info_fails = false;  // GetMonitorInfoW fails for this monitor
    };
    struct IconLoad {
        std::filesystem::path path;
        int size = 0;
        NativeHandle icon = 0;  // 0 when the load failed
    };
    struct IconMessage {
        NativeHandle window = 0;
        int kind = 0;
        NativeHandle icon = 0;
    };

    // Whether the fake plays Windows (true) or a system without the native calls.
    bool native = true;
    std::map<NativeHandle, Window> windows;
    std::vector<Monitor> monitors;
    std::map<int, int> metrics;           // GetSystemMetrics answers; absent indices give 0
    std::set<int> failing_icon_sizes;     // LoadImageW gives 0 for these sizes (and for missing files)
    std::set<std::string> failing_calls;  // calls by name ("ShowWindow", ...) that throw
    std::optional<std::filesystem::path> pictures_folder;
    std::optional<std::uint16_t> ui_language;
    std::optional<std::filesystem::path> executable;
    std::optional<std::vector<std::string>> arguments;

    std::vector<std::string> calls;  // "ShowWindow(16, 3)", "IsWindow(16)", ... in call order
    std::vector<IconLoad> icon_loads;
    std::vector<IconMessage> icon_messages;
    bool dpi_awareness_set = false;
    std::optional<std::string> app_user_model_id;

    // Adds (or replaces) a window with its outer rectangle and top-level ancestor (0 for a top-level
    // window) and returns it for further settings.
    Window& add_window(NativeHandle handle, NativeRect rect, NativeHandle root = 0);
    // Adds a monitor and returns its handle (monitors are numbered from 0x1000 on).
    NativeHandle add_monitor(NativeRect bounds, NativeRect work, bool primary = false);
    // The calls made so far whose name is name, e.g. calls_named("ShowWindow").
    std::vector<std::string> calls_named(std::string_view name) const;

    bool is_native() const override { return native; }

    bool is_window(NativeHandle window) override;
    NativeHandle get_ancestor(NativeHandle window, int flags) override;
    void show_window(NativeHandle window, int command) override;
    bool is_zoomed(NativeHandle window) override;
    bool is_iconic(NativeHandle window) override;
    std::optional<NativeRect> get_window_rect(NativeHandle window) override;
    NativeHandle monitor_from_window(NativeHandle window, int flags) override;
    std::optional<NativeRect> monitor_work_area(NativeHandle monitor) override;
    void set_owner(NativeHandle window, NativeHandle owner) override;
    int system_metric(int index) override;
    NativeHandle load_icon_from_file(const std::filesystem::path& path, int size) override;
    void send_set_icon(NativeHandle window, int kind, NativeHandle icon) override;

    void set_process_dpi_awareness() override;
    void set_app_user_model_id(std::string_view id) override;
    std::optional<std::filesystem::path> pictures_known_folder() override;
    std::optional<std::uint16_t> user_default_ui_language() override;
    std::optional<std::filesystem::path> executable_path() override;
    std::optional<std::vector<std::string>> command_line_arguments() override;

  private:
    // Logs the call and throws when it is one of failing_calls.
    void record(std::string_view name, const std::string& call_arguments);
    const Monitor* monitor_for(NativeHandle window) const;

    NativeHandle next_icon_ = 0x5000;
};

}  // namespace lumivane::testing
