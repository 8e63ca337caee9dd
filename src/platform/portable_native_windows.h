#pragma once
// The native calls on systems without the Windows API: no handle, no monitor, no owner, no icon;
// nothing happens and every optional answer is empty, so callers use their toolkit fallbacks.

#include "platform/native_windows.h"

namespace lumivane {

class PortableNativeWindows final : public NativeWindows {
  public:
    bool is_native() const override { return false; }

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
};

}  // namespace lumivane
