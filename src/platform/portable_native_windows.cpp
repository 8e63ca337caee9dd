/*
 * Answers the native calls with the value that stands for failure or absence: false, 0 or an empty
 * optional. No parameter is read and no state is kept, so the calls may come in any order and with
 * any handle.
 */
#include "platform/portable_native_windows.h"

namespace lumivane {

bool PortableNativeWindows::is_window(NativeHandle) {
    return false;
}

NativeHandle PortableNativeWindows::get_ancestor(NativeHandle, int) {
    return 0;
}

void PortableNativeWindows::show_window(NativeHandle, int) {}

bool PortableNativeWindows::is_zoomed(NativeHandle) {
    return false;
}

bool PortableNativeWindows::is_iconic(NativeHandle) {
    return false;
}

std::optional<NativeRect> PortableNativeWindows::get_window_rect(NativeHandle) {
    return std::nullopt;
}

NativeHandle PortableNativeWindows::monitor_from_window(NativeHandle, int) {
    return 0;
}

std::optional<NativeRect> PortableNativeWindows::monitor_work_area(NativeHandle) {
    return std::nullopt;
}

void PortableNativeWindows::set_owner(NativeHandle, NativeHandle) {}

// 0 is the interface's mark for an unknown value, so a caller must not take it as a real size.
int PortableNativeWindows::system_metric(int) {
    return 0;
}

NativeHandle PortableNativeWindows::load_icon_from_file(const std::filesystem::path&, int) {
    return 0;
}

void PortableNativeWindows::send_set_icon(NativeHandle, int, NativeHandle) {}

void PortableNativeWindows::set_process_dpi_awareness() {}

void PortableNativeWindows::set_app_user_model_id(std::string_view) {}

std::optional<std::filesystem::path> PortableNativeWindows::pictures_known_folder() {
    return std::nullopt;
}

std::optional<std::uint16_t> PortableNativeWindows::user_default_ui_language() {
    return std::nullopt;
}

std::optional<std::filesystem::path> PortableNativeWindows::executable_path() {
    return std::nullopt;
}

// Empty tells the caller to keep the arguments that main received; an empty list would claim that
// there were none.
std::optional<std::vector<std::string>> PortableNativeWindows::command_line_arguments() {
    return std::nullopt;
}

}  // namespace lumivane
