#pragma once
// Brings the main window back after a native dialog, however the dialog ends: the system's dialogs
// may leave the window minimised, behind others or no longer maximised. Called on the UI thread.

#include <filesystem>
#include <functional>
#include <optional>

#include "shell/window_placement.h"

namespace lumivane {

class NativeDialogRestore {
  public:
    explicit NativeDialogRestore(WindowPlacement& placement) : placement_(placement) {}
    ~NativeDialogRestore() { placement_._restore_after_native_dialog(); }
    NativeDialogRestore(const NativeDialogRestore&) = delete;
    NativeDialogRestore& operator=(const NativeDialogRestore&) = delete;

  private:
    WindowPlacement& placement_;
};

// The one way the workspace opens a file dialog: the main window is brought back when the dialog
// closes, however it ends.
inline std::optional<std::filesystem::path> run_file_dialog(
    WindowPlacement& placement, const std::function<std::optional<std::filesystem::path>()>& dialog) {
    const NativeDialogRestore restore(placement);
    return dialog();
}

}  // namespace lumivane
