/*
 * Carries out the placement code's requests on a QWidget. The window is held by a QPointer, which
 * turns null when the widget is destroyed, so the methods check it before use: queries report 0 or
 * false, most actions do nothing, and set_zoomed throws. Delayed work goes through the shared
 * scheduler. The two free functions work on a plain widget: one parks it out of sight, the other
 * gives it its first real geometry.
 */
#include "shell/ui/qt_toolkit_window.h"

#include <QApplication>
#include <QIcon>
#include <QScreen>
#include <QWindow>
#include <algorithm>

#include "base/utf8_text.h"
#include "shell/ui/ui_scheduler.h"

namespace lumivane {

namespace {
constexpr int PARKED_OFFSET = 32000;
constexpr QSize INITIAL_WINDOW_SIZE(WINDOW_WIDTH, WINDOW_HEIGHT);
}  // namespace

QtToolkitWindow::QtToolkitWindow(QWidget& window, UiScheduler& scheduler)
    : window_(&window), scheduler_(scheduler) {}

bool QtToolkitWindow::exists() {
    return window_ != nullptr;
}

std::variant<NativeHandle, std::string> QtToolkitWindow::frame_handle() {
    // The string alternative of the result is not used here; a destroyed window shows as handle 0.
    return native_handle();
}

NativeHandle QtToolkitWindow::native_handle() {
    if (!window_) {
        return 0;
    }
    // winId creates the native window if the widget has none yet, so even this query can have a
    // side effect.
    return static_cast<NativeHandle>(window_->winId());
}

ScreenSize QtToolkitWindow::screen_size() {
    const auto* screen = window_ && window_->screen() ? window_->screen() : QApplication::primaryScreen();
    if (screen == nullptr) {
        throw std::runtime_error("no screen");
    }
    const auto size = screen->size();
    return {size.width(), size.height()};
}

bool QtToolkitWindow::is_zoomed() {
    return window_ && window_->isMaximized();
}

void QtToolkitWindow::set_zoomed() {
    if (!window_) {
        throw std::runtime_error("window gone");
    }
    // Adding the flag keeps the other state bits and, unlike showMaximized, does not make a hidden
    // window visible.
    window_->setWindowState(window_->windowState() | Qt::WindowMaximized);
}

void QtToolkitWindow::set_geometry(int x, int y, int width, int height) {
    if (window_) {
        window_->setGeometry(x, y, width, height);
    }
}

void QtToolkitWindow::update_idletasks() {
    // Delivers events already posted, such as layout requests, but takes no new input from the
    // window system. Calls waiting in UiScheduler are posted events too, so they can run inside
    // this call.
    QApplication::sendPostedEvents();
}

void QtToolkitWindow::show() {
    if (window_) {
        // A plain show would leave a minimised window minimised.
        if (window_->isMinimized()) {
            window_->showNormal();
        }
        window_->show();
    }
}

void QtToolkitWindow::raise() {
    if (window_) {
        window_->raise();
    }
}

void QtToolkitWindow::force_focus() {
    if (window_) {
        window_->activateWindow();
        window_->setFocus(Qt::OtherFocusReason);
    }
}

bool QtToolkitWindow::set_default_icon(const std::filesystem::path& icon_file) {
    QIcon icon(QString::fromStdString(path_to_utf8(icon_file)));
    if (icon.isNull()) {
        return false;
    }
    QApplication::setWindowIcon(icon);
    return true;
}

bool QtToolkitWindow::set_icon(const std::filesystem::path& icon_file) {
    QIcon icon(QString::fromStdString(path_to_utf8(icon_file)));
    if (icon.isNull() || !window_) {
        return false;
    }
    window_->setWindowIcon(icon);
    return true;
}

void QtToolkitWindow::schedule(int delay_ms, std::function<void()> callback) {
    // The timer's lambda holds its own weak pointer instead of this, so it can outlive the
    // adapter; if the window is gone when the delay ends, the callback is dropped.
    QPointer<QWidget> window = window_;
    scheduler_.after(
        delay_ms,
        [window, callback = std::move(callback)] {
            if (window) {
                callback();
            }
        },
        "placement");
}

void park_window_out_of_sight(QWidget& window) {
    window.hide();
    const auto* screen = QApplication::primaryScreen();
    // Without a screen the size counts as 0 x 0. On a 1920 x 1080 screen the position becomes
    // (-30081, -30921).
    const QSize screen_size = screen ? screen->size() : QSize(0, 0);
    // Right and bottom edges 32000 pixels beyond the screen's left and top.
    window.setGeometry(screen_size.width() - PARKED_OFFSET - 1, screen_size.height() - PARKED_OFFSET - 1, 1,
                       1);
    // place_at_initial_geometry does not undo this; the opacity has to be raised separately before
    // the window can be seen.
    window.setWindowOpacity(0.0);
}

void place_at_initial_geometry(QWidget& window) {
    const auto* screen = QApplication::primaryScreen();
    if (screen == nullptr) {
        window.resize(INITIAL_WINDOW_SIZE);
        return;
    }
    // Never larger than the work area, centred in it like the restore size.
    const auto available = screen->availableGeometry();
    // Width and height are raised to at least 1, so restore_geometry never receives an empty area.
    const WorkArea place = restore_geometry(WorkArea{
        available.x(), available.y(), std::max(available.width(), 1), std::max(available.height(), 1)});
    window.setGeometry(place.x, place.y, place.width, place.height);
}

}  // namespace lumivane
