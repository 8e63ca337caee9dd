#pragma once
// The main window as the placement code sees it: Qt's geometry, states and timers behind the
// ToolkitWindow seam. Called on the UI thread.

#include <QPointer>
#include <QWidget>

#include "shell/window_placement.h"

namespace lumivane {

class UiScheduler;

class QtToolkitWindow : public ToolkitWindow {
  public:
    QtToolkitWindow(QWidget& window, UiScheduler& scheduler);

    bool exists() override;
    std::variant<NativeHandle, std::string> frame_handle() override;
    NativeHandle native_handle() override;
    ScreenSize screen_size() override;
    bool is_zoomed() override;
    void set_zoomed() override;
    void set_geometry(int x, int y, int width, int height) override;
    void update_idletasks() override;
    void show() override;
    void raise() override;
    void force_focus() override;
    bool set_default_icon(const std::filesystem::path& icon_file) override;
    bool set_icon(const std::filesystem::path& icon_file) override;
    void schedule(int delay_ms, std::function<void()> callback) override;

  private:
    QPointer<QWidget> window_;
    UiScheduler& scheduler_;
};

// Hidden creation and the opening sequence keep the window 1 x 1 pixel far outside every screen and
// fully transparent until it is placed; each step is best-effort.
void park_window_out_of_sight(QWidget& window);
// Gives the window its initial size (WINDOW_WIDTH x WINDOW_HEIGHT) and default position (centred
// on the primary screen's work area); for a parked window this releases the parked geometry.
void place_at_initial_geometry(QWidget& window);

}  // namespace lumivane
