// The workspace's panel state, window grid, header and work area, the editor's enabled states and
// the re-labelling after a language change. The sidebar is a Sidebar of its own (sidebar.cpp).

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QPalette>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <string>

#include "i18n/interface_language.h"
#include "i18n/ui/widget_text.h"
#include "shell/paths.h"
#include "shell/ui/callback_guard.h"
#include "shell/ui/dark_theme.h"
#include "shell/ui/ui_scheduler.h"
#include "workspace/ui/object_remover_panel.h"
#include "workspace/ui/preview_canvas.h"
#include "workspace/ui/progress_display.h"
#include "workspace/ui/save_flow.h"
#include "workspace/ui/sidebar.h"
#include "workspace/ui/workspace_widgets.h"

namespace lumivane {

namespace {

constexpr int LOGO_WIDTH = 195;
constexpr int LOGO_HEIGHT = 57;
constexpr const char* LOGO_FILE = "l.png";
constexpr int ACTION_GROUP_RIGHT = 28;  // from the header's right edge to the action group's
constexpr int ACTION_GROUP_TOP = 5;
constexpr int WORKSPACE_HEADER_MIN_HEIGHT = 42;

}  // namespace

void ObjectRemoverPanel::_init_object_remover_state() {
    // A new editor shows the result in the fitted view; the selectors and the slider stay bound to it.
    editor_.reset();
    blend_job_.reset();
    file_dialog_open_ = false;
    progress_->forget_pending_tick();
}

void ObjectRemoverPanel::_build_object_remover_workspace() {
    set_window_background(*this, WORK_BACKGROUND);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->setColumnStretch(0, 0);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(0, 0);
    grid->setRowStretch(1, 1);

    _build_main_header();
    _build_object_sidebar();
    _build_object_canvas();
}

QPixmap ObjectRemoverPanel::_load_header_logo() const {
    try {
        const auto path = RUNTIME_BASE_DIRECTORY / LOGO_FILE;
        std::error_code error;
        if (!std::filesystem::is_regular_file(path, error)) {
            return {};
        }
        QImage image;
        if (!image.load(QString::fromStdU16String(path.u16string()))) {
            return {};
        }
        image = image.convertToFormat(QImage::Format_RGBA8888);
        // The picture keeps its own pixels (the shipped one is drawn at 4 x for scaled screens); only
        // a picture of another shape is brought to the logo's shape at its own scale.
        const double scale = std::max(1.0, static_cast<double>(image.width()) / LOGO_WIDTH);
        const QSize device(qRound(LOGO_WIDTH * scale), qRound(LOGO_HEIGHT * scale));
        if (image.size() != device) {
            image = image.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
        QPixmap logo = QPixmap::fromImage(image);
        logo.setDevicePixelRatio(scale);
        return logo;
    } catch (...) {
        // No logo is no fault: the title takes its place.
        return {};
    }
}

std::string ObjectRemoverPanel::_header_title_text() const {
    if (!logo_label_) {
        return language_.app_title();
    }
    auto text = language_.setting("app_title", "");
    return text.empty() ? language_.app_title() : text;
}

void ObjectRemoverPanel::_build_main_header() {
    auto* header = new QFrame(this);
    header->setObjectName("main_header");
    header->setFixedHeight(HEADER_HEIGHT);
    set_window_background(*header, HEADER_BACKGROUND);
    static_cast<QGridLayout*>(layout())->addWidget(header, 0, 0, 1, 2);

    auto* grid = new QGridLayout(header);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);

    int title_column = 0;
    int title_left = 22;
    const QPixmap logo = _load_header_logo();
    if (!logo.isNull()) {
        auto* label = new SharpPictureLabel(header, logo.toImage(), QSize(LOGO_WIDTH, LOGO_HEIGHT));
        label->setObjectName("logo_label");
        label->setStyleSheet("background: transparent;");
        auto* cell = new QHBoxLayout;
        cell->setContentsMargins(22, 2, 8, 2);
        cell->addWidget(label);
        grid->addLayout(cell, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
        logo_label_ = label;
        title_column = 1;
        title_left = 0;
    }

    // The title takes the room between the logo and the action group and never holds the window
    // wide: where its text does not fit, it shrinks its font and at last elides.
    auto* title = new FittedTextLabel(header);
    title->setObjectName("app_name_label");
    title->setFont(ui_font(22, true));
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QPalette palette = title->palette();
    palette.setColor(QPalette::WindowText, QColor(BRIGHT_TEXT));
    title->setPalette(palette);
    title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    app_name_label_ = title;
    set_widget_text(title, _header_title_text());
    auto* title_cell = new QHBoxLayout;
    title_cell->setContentsMargins(title_left, 17, 12, 17);
    title_cell->addWidget(title);
    grid->addLayout(title_cell, 0, title_column);
    grid->setColumnStretch(title_column, 1);
    // The column right of the title is kept free for the floating action group.
    const int actions_column = title_column + 1;

    auto* actions = transparent_frame(header);
    actions->setObjectName("header_actions");
    auto* row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    main_language_bar_ = build_language_flag_bar_(actions);
    if (main_language_bar_) {
        row->addWidget(main_language_bar_, 0, Qt::AlignRight | Qt::AlignVCenter);
        row->addSpacing(8);
    }
    auto* help = make_button(actions, "help_button", 30, ui_font(13, true), HELP_GREEN, HELP_GREEN_HOVER, 7);
    help->setFixedWidth(72);
    set_widget_text(help, language_.text("help"));
    QObject::connect(help, &QPushButton::clicked, help,
                     guarded("open_help_page", [this] { open_help_page(); }));
    row->addWidget(help, 0, Qt::AlignRight | Qt::AlignVCenter);
    help_button_ = help;
    auto* anchor = new TopRightAnchor(actions, ACTION_GROUP_RIGHT, ACTION_GROUP_TOP);
    anchor->on_room_changed([grid = QPointer<QGridLayout>(grid), actions_column](int room) {
        if (grid) {
            grid->setColumnMinimumWidth(actions_column, room);
        }
    });
}

void ObjectRemoverPanel::_build_object_canvas() {
    auto* work = new QFrame(this);
    work->setObjectName("work_area");
    set_window_background(*work, WORK_BACKGROUND);
    static_cast<QGridLayout*>(layout())->addWidget(work, 1, 1);
    auto* work_grid = new QGridLayout(work);
    work_grid->setContentsMargins(0, 0, 0, 0);
    work_grid->setSpacing(0);
    work_grid->setColumnStretch(0, 1);
    work_grid->setRowStretch(1, 1);

    // Row 0: the workspace title and the progress display.
    auto* header = transparent_frame(work);
    header->setObjectName("workspace_header");
    auto* header_grid = new QGridLayout(header);
    header_grid->setContentsMargins(28, 0, 28, 16);
    header_grid->setSpacing(0);
    header_grid->setColumnStretch(0, 1);
    header_grid->setRowMinimumHeight(0, WORKSPACE_HEADER_MIN_HEIGHT);
    work_grid->addWidget(header, 0, 0);

    auto* title = make_label(header, "workspace_title_label", ui_font(24, true), BRIGHT_TEXT);
    set_widget_text(title, language_.text("workspace_title"));
    header_grid->addWidget(title, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    workspace_title_label_ = title;

    header_grid->addWidget(progress_->build(header), 0, 1, Qt::AlignTop);

    // Row 1: the canvas_ card.
    auto* card = new QFrame(work);
    card->setObjectName("canvas_card");
    card->setAttribute(Qt::WA_StyledBackground, true);
    card->setStyleSheet(
        QString("QFrame#canvas_card { background: %1; border: 1px solid %2; border-radius: 14px; }")
            .arg(CANVAS_BACKGROUND, CANVAS_CARD_BORDER));
    auto* card_cell = new QVBoxLayout;
    card_cell->setContentsMargins(28, 0, 28, 22);
    card_cell->addWidget(card);
    work_grid->addLayout(card_cell, 1, 0);
    auto* card_layout = new QVBoxLayout(card);
    card_layout->setContentsMargins(12, 12, 12, 12);

    auto* preview = new PreviewCanvas(card, ui_, editor_, language_);
    QObject::connect(
        preview, &PreviewCanvas::draw_failed, this,
        guarded("draw_failed", [this](const QString& message) { set_status(message.toStdString()); }));
    card_layout->addWidget(preview);
    canvas_ = preview;
}

void ObjectRemoverPanel::_build_object_sidebar() {
    sidebar_ = std::make_unique<Sidebar>(this, language_, launch_.integrated_mode, editor_);
    const Sidebar* sidebar = sidebar_.get();
    connect(sidebar, &Sidebar::open_requested, this, guarded("_open_image", [this] { _open_image(); }));
    connect(sidebar, &Sidebar::denoise_requested, this,
            guarded("_start_denoise", [this] { _start_denoise(); }));
    connect(sidebar, &Sidebar::cancel_requested, this,
            guarded("_cancel_denoise", [this] { _cancel_denoise(); }));
    connect(sidebar, &Sidebar::save_requested, this,
            guarded("_save_result", [this] { save_flow_->_save_result(); }));
    connect(sidebar, &Sidebar::back_requested, this,
            guarded("_close_application", [this] { close_application_(); }));
    connect(sidebar, &Sidebar::preview_selected, this,
            guarded("_schedule_render", [this] { _schedule_render(); }));
    connect(sidebar, &Sidebar::view_selected, this, guarded("_view_changed", [this] {
                if (canvas_) {
                    canvas_->view_changed();
                }
            }));
    connect(sidebar, &Sidebar::strength_moved, this,
            guarded("_schedule_blend", [this] { _schedule_blend(); }));
    static_cast<QGridLayout*>(layout())->addWidget(sidebar_->frame(), 1, 0);
}

void ObjectRemoverPanel::_set_editor_enabled(bool enabled) {
    if (sidebar_) {
        sidebar_->set_editor_enabled(enabled, editor_.has_result());
    }
}

void ObjectRemoverPanel::_translate_object_remover_controls() {
    // Titles.
    main_window_.setWindowTitle(QString::fromStdString(language_.app_title()));
    if (app_name_label_) {
        set_widget_text(app_name_label_, _header_title_text());
    }

    // Header and sidebar texts; the selectors get the values of the new language and select the
    // editor's preview and view again, which survive the change of language.
    if (help_button_) {
        set_widget_text(help_button_, language_.text("help"));
    }
    if (sidebar_) {
        sidebar_->translate();
    }

    // Work-area titles.
    progress_->translate();
    if (workspace_title_label_) {
        set_widget_text(workspace_title_label_, language_.text("workspace_title"));
    }

    // The status speaks the new language only while it has nothing to report.
    if (!editor_.has_photo()) {
        set_status(language_.text("no_image_open"));
    }

    // Draw now, or later when drawing fails here.
    try {
        _render_canvas();
    } catch (...) {
        _schedule_render();
    }
}

void ObjectRemoverPanel::set_status(const std::string& text) {
    if (sidebar_) {
        sidebar_->set_status(text);
    }
}

}  // namespace lumivane
