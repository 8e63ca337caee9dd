/*
 * Builds a frameless window of fixed size that stays on top, with a line of text above a progress
 * bar, and paints it before returning. The caller owns the result, and destroying it takes the
 * splash off the screen. A failure on the way gives null, so start-up can go on without a splash.
 */
#include "shell/ui/splash.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>

#include "shell/ui/dark_theme.h"

namespace lumivane {

namespace {
constexpr const char* SPLASH_BACKGROUND = "#0f1218";
constexpr int SPLASH_BAR_THICKNESS = 14;
constexpr int SPLASH_TEXT_GAP = 18;
}  // namespace

QPoint splash_origin(QSize screen) {
    // On 1920 x 1080 this gives (680, 465); on a screen 500 wide, (500 - 560) / 2 = -30 is raised
    // to 0.
    return {std::max((screen.width() - SPLASH_WIDTH) / 2, 0),
            std::max((screen.height() - SPLASH_HEIGHT) / 2, 0)};
}

std::unique_ptr<QWidget> _create_ai_splash(const std::string& text) {
    try {
        auto splash =
            std::make_unique<QWidget>(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint |
                                                   Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint);
        splash->setObjectName("ai_splash");
        set_window_background(*splash, SPLASH_BACKGROUND);
        const auto* screen = QApplication::primaryScreen();
        // With no screen the splash's own size stands in, which puts the origin at (0, 0).
        const QSize screen_size = screen ? screen->size() : QSize(SPLASH_WIDTH, SPLASH_HEIGHT);
        splash->setGeometry(QRect(splash_origin(screen_size), QSize(SPLASH_WIDTH, SPLASH_HEIGHT)));

        // The layout, label and bar are children of the splash and are deleted with it, hence the
        // plain pointers.
        auto* layout = new QVBoxLayout(splash.get());
        layout->setContentsMargins(38, 28, 38, 28);
        layout->setSpacing(0);
        auto* label = new QLabel(QString::fromStdString(text), splash.get());
        label->setFont(ui_font(14, true));
        label->setStyleSheet("color: #f4f7fb; background: #0f1218;");
        layout->addWidget(label);
        layout->addSpacing(SPLASH_TEXT_GAP);

        auto* bar = new QProgressBar(splash.get());
        bar->setObjectName("VREL.Green.Horizontal.TProgressbar");
        bar->setRange(0, 0);  // indeterminate
        bar->setTextVisible(false);
        bar->setFixedHeight(SPLASH_BAR_THICKNESS);
        bar->setStyleSheet(
            "QProgressBar { background: #252a35; border: 1px solid #252a35; border-radius: 0; }"
            "QProgressBar::chunk { background: #1d9b67; border-left: 1px solid #1d9b67;"
            " border-right: 1px solid #168057; }");
        layout->addWidget(bar);
        layout->addStretch(1);

        splash->show();
        splash->raise();
        // The event loop is not running yet, so pending events are handled here to get the window
        // painted before the caller starts its long loading work.
        QApplication::processEvents();
        return splash;
    } catch (...) {
        return nullptr;
    }
}

}  // namespace lumivane
