#include "app/object_remover_app.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/failure_trace.h"
#include "base/utf8_text.h"
#include "errors/last_error_file.h"
#include "i18n/catalogs.h"
#include "i18n/ui/dialog_service.h"
#include "i18n/ui/toolkit_translations.h"
#include "i18n/ui/widget_text.h"
#include "platform/windows_api_values.h"
#include "shell/command_line.h"
#include "shell/paths.h"
#include "shell/ui/callback_guard.h"
#include "shell/ui/dark_theme.h"
#include "shell/ui/qt_toolkit_window.h"
#include "shell/ui/ui_scheduler.h"
#include "shell/window_placement.h"

namespace lumivane {

namespace {

constexpr std::size_t FAILURE_DETAIL_CHARACTERS = 4500;
constexpr std::size_t CALLBACK_DIALOG_CHARACTERS = 3500;
constexpr int FIRST_DRAW_RETRY_MS = 150;
constexpr double BOOT_LABEL_HEIGHT_FRACTION = 0.46;

// A label placed with its centre at fractions of its parent's size (the boot text).
class CentredLabel : public QLabel {
  public:
    CentredLabel(QWidget* parent, double x_fraction, double y_fraction)
        : QLabel(parent), x_fraction_(x_fraction), y_fraction_(y_fraction) {
        setAlignment(Qt::AlignCenter);
        parent->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parentWidget() && event->type() == QEvent::Resize) {
            place();
        }
        return QLabel::eventFilter(watched, event);
    }

  private:
    void place() {
        adjustSize();
        const auto* p = parentWidget();
        move(static_cast<int>(p->width() * x_fraction_) - width() / 2,
             static_cast<int>(p->height() * y_fraction_) - height() / 2);
    }
    double x_fraction_;
    double y_fraction_;
};

}  // namespace

ObjectRemoverApp::ObjectRemoverApp(const CommandLineOptions& options) : QMainWindow(nullptr) {
    // In integrated mode the window is parked out of sight from its first moment.
    if (options.integrated) {
        park_window_out_of_sight(*this);
    }
    scheduler_ = new UiScheduler(this);

    // Fields from the command line; the host's window goes to the placement.
    integrated_mode_ = options.integrated;
    const std::int64_t owner_hwnd = std::max<std::int64_t>(options.owner_hwnd, 0);
    input_path_ = options.input_path;
    toolkit_window_ = std::make_unique<QtToolkitWindow>(*this, *scheduler_);
    placement_ = std::make_unique<WindowPlacement>(
        native_windows(), *toolkit_window_, static_cast<NativeHandle>(owner_hwnd),
        [this] {
            if (panel_) {
                panel_->_schedule_render();
            }
        },
        [] { return _icon_path(); });

    // Withdrawn until the opening sequence shows it.
    hide();

    // The dark appearance, process-wide.
    apply_dark_theme();
    set_window_background(*this, WINDOW_BACKGROUND);

    // Language and title.
    language_.set_code(!options.language.empty() ? options.language : _load_application_language());
    apply_toolkit_language(language_.code());
    setWindowTitle(QString::fromStdString(language_.app_title()));

    // The workspace, built later by the start-up stages.
    panel_ = std::make_unique<ObjectRemoverPanel>(
        WorkspaceServices{
            .main_window = *this,
            .ui = *scheduler_,
            .placement = *placement_,
            .language = language_,
            .build_language_flag_bar = [this](QWidget* parent) { return _build_language_flag_bar(parent); },
            .close_application = [this] { _close_application(); },
        },
        WorkspaceLaunch{.integrated_mode = integrated_mode_,
                        .output_path = options.output_path,
                        .model = {VREL_AI_DIR, VREL_AI_PATH, shipped_model_path()}});

    // The program icon.
    placement_->_schedule_windows_program_icon(*toolkit_window_);

    // The base window with its start-up text, under the callback error handler.
    startup_stage_ = STAGE_BASE_WINDOW;
    install_callback_error_handler();
    try {
        build_boot_frame();
    } catch (...) {
        // Start-up ends with this failure (the caller reports it); no handler may outlive the window.
        set_callback_exception_handler({});
        throw;
    }

    // The guarded stages.
    try {
        run_startup_stages();
    } catch (...) {
        _show_startup_failure(std::current_exception());
    }
}

ObjectRemoverApp::~ObjectRemoverApp() {
    set_callback_exception_handler({});
    // Nothing the panel left pending may run once it is gone; posts of its ending threads are dropped.
    scheduler_->shut_down();
    panel_.reset();
}

void ObjectRemoverApp::build_boot_frame() {
    pages_ = new QStackedWidget(this);
    setCentralWidget(pages_);
    boot_frame_ = std::make_unique<QWidget>(pages_);
    set_window_background(*boot_frame_, WINDOW_BACKGROUND);
    pages_->addWidget(boot_frame_.get());
    auto* label = new CentredLabel(boot_frame_.get(), 0.5, BOOT_LABEL_HEIGHT_FRACTION);
    label->setFont(ui_font(20, true));
    label->setStyleSheet("color: #f4f7fb;");
    _vrel_original_configure(label, _tr("startup_message", {{"app_title", language_.app_title()}}));
    boot_label_ = label;
}

void ObjectRemoverApp::run_startup_stages() {
    startup_stage_ = STAGE_APPLICATION_FOLDER;
    _ensure_application_directories();

    startup_stage_ = STAGE_LANGUAGE_AND_FLAGS;
    language_button_groups_.clear();
    language_flag_images_ = _load_language_flag_images();

    startup_stage_ = STAGE_PROGRAM_STATE;
    panel_->_init_object_remover_state();

    startup_stage_ = STAGE_USER_INTERFACE;
    boot_frame_.reset();
    pages_->addWidget(panel_.get());
    panel_->_build_object_remover_workspace();

    startup_stage_ = STAGE_TRANSLATIONS;
    _apply_language_to_all_windows();
    remove_language_bar_in_integrated_mode();

    startup_stage_ = STAGE_WINDOW_EVENTS;
    open_shortcut_ = std::make_unique<QShortcut>(QKeySequence(Qt::CTRL | Qt::Key_O), this);
    open_shortcut_->setContext(Qt::ApplicationShortcut);
    QObject::connect(open_shortcut_.get(), &QShortcut::activated, this,
                     guarded("open shortcut (Ctrl+O)", [this] { panel_->_open_image(); }));
    // The close request is routed in closeEvent.

    startup_stage_ = STAGE_CANVAS;
    ui().after_idle([this] { panel_->_render_canvas(); }, "_render_canvas");
    ui().after(
        FIRST_DRAW_RETRY_MS, [this] { panel_->_render_canvas(); }, "_render_canvas");
    ui().after_idle([this] { _open_main_window(); }, "_open_main_window");
}

void ObjectRemoverApp::remove_language_bar_in_integrated_mode() {
    if (integrated_mode_ && panel_->main_language_bar() != nullptr) {
        panel_->main_language_bar()->hide();
    }
}

void ObjectRemoverApp::_ensure_application_directories() {
    std::filesystem::create_directories(VREL_REG_PATH);
}

void ObjectRemoverApp::install_callback_error_handler() {
    set_callback_exception_handler([this](std::exception_ptr failure, const std::string& callback) {
        report_callback_exception(failure, callback);
    });
}

void ObjectRemoverApp::report_callback_exception(std::exception_ptr failure, const std::string& callback) {
    const auto trace = format_failure_trace(failure, {callback});
    _write_startup_log(trace);
    write_to_standard_error(trace);
    try {
        show_error(this, _tr("program_error_title"), last_code_points(trace, CALLBACK_DIALOG_CHARACTERS));
    } catch (...) {
        // The dialog runs the translation hooks, which fill catalog texts and write the last-error
        // file, and either may fail. This handler is where escaping failures end: nothing may leave
        // it, and the program goes on with the trace in the log and on the standard error stream.
    }
}

void ObjectRemoverApp::_show_startup_failure(std::exception_ptr failure) {
    const auto trace = format_failure_trace(failure, {std::string("Startabschnitt ") + startup_stage_});
    const auto log_path = _write_startup_log(trace);
    write_to_standard_error(trace);

    // The workspace stays with the window, out of sight; whatever else was shown goes.
    pages_->removeWidget(panel_.get());
    boot_frame_.reset();

    auto* frame = new QWidget(pages_);
    set_window_background(*frame, WINDOW_BACKGROUND);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(30, 45, 30, 30);
    layout->setSpacing(0);

    auto* heading = new QLabel(frame);
    heading->setObjectName("startup_failure_title");
    heading->setFont(ui_font(22, true));
    heading->setStyleSheet("color: #ff6b6b;");
    set_widget_text(heading, _tr("startup_failed_title"));
    layout->addWidget(heading);
    layout->addSpacing(15);

    std::string detail =
        "Startabschnitt: " + startup_stage_ + "\n\n" + last_code_points(trace, FAILURE_DETAIL_CHARACTERS);
    if (log_path) {
        detail += "\n\nFehlerprotokoll:\n" + path_to_utf8(*log_path);
    }
    auto* text = new QPlainTextEdit(frame);
    text->setObjectName("startup_failure_detail");
    text->setFont(monospace_font(12));
    text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    text->setPlainText(QString::fromStdString(detail));
    text->setReadOnly(true);
    layout->addWidget(text, 1);
    layout->addSpacing(20);

    auto* close_button = new QPushButton(frame);
    close_button->setObjectName("startup_failure_close");
    close_button->setFixedSize(180, 40);
    style_button(*close_button, "#c42b1c", "#a82318");
    set_widget_text(close_button, _tr("close_program"));
    QObject::connect(close_button, &QPushButton::clicked, this,
                     guarded("close_program", [this] { _close_application(); }));
    layout->addWidget(close_button, 0, Qt::AlignHCenter);
    pages_->addWidget(frame);
    pages_->setCurrentWidget(frame);

    if (integrated_mode_) {
        setWindowOpacity(1.0);
    }
    // The initial size and default position, in both modes: in integrated mode this releases the
    // parked 1 x 1 geometry, in normal mode it keeps the window from shrinking to the screen's
    // content (which would wrap the trace).
    place_at_initial_geometry(*this);
    show();
    raise();
    activateWindow();
    setFocus(Qt::OtherFocusReason);
}

void ObjectRemoverApp::_open_main_window() {
    _apply_language_to_all_windows();
    park_window_out_of_sight(*this);
    show();
    QApplication::processEvents();
    placement_->forget_main_window_hwnd();
    const auto hwnd = placement_->_main_window_hwnd();
    if (hwnd != 0) {
        native_windows().show_window(hwnd, SW_HIDE);
    }
    placement_->_attach_to_owner_window();
    placement_->_ensure_main_window_maximized();
    setWindowOpacity(1.0);
    if (hwnd != 0) {
        native_windows().show_window(hwnd, SW_SHOW);
    } else {
        show();
    }
    placement_->_ensure_main_window_maximized();
    raise();
    activateWindow();
    placement_->_vrel_start_zoom_retries();
    remove_language_bar_in_integrated_mode();
    if (!input_path_.empty() && !panel_->editor().has_photo()) {
        const auto path = expand_user(input_path_);
        ui().after_idle([this, path] { panel_->_open_image(path); }, "_open_image");
    }
}

void ObjectRemoverApp::_close_application() {
    if (closing_ || !panel_->ready_to_close()) {
        return;
    }
    closing_ = true;
    scheduler_->shut_down();
    panel_->release_before_exit();
    open_shortcut_.reset();
    std::fflush(stdout);
    std::fflush(stderr);
    // Ends at once: no clean-up handlers, no waiting for a denoise worker.
    std::_Exit(0);
}

void ObjectRemoverApp::closeEvent(QCloseEvent* event) {
    event->ignore();
    run_guarded("close request", [this] { _close_application(); });
}

}  // namespace lumivane
