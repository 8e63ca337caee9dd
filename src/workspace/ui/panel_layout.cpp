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

#include "i18n/ui/widget_text.h"
#include "shell/command_line.h"
#include "shell/paths.h"
#include "shell/ui/callback_guard.h"
#include "shell/ui/dark_theme.h"
#include "workspace/ui/object_remover_panel.h"
#include "workspace/ui/preview_canvas.h"
#include "workspace/ui/rounded_progress_bar.h"
#include "workspace/ui/segmented_selector.h"
#include "workspace/ui/workspace_widgets.h"

namespace lumivane {

namespace {

constexpr int LOGO_WIDTH = 195;
constexpr int LOGO_HEIGHT = 57;
constexpr const char* LOGO_FILE = "l.png";
constexpr int ACTION_GROUP_RIGHT = 28;  // from the header's right edge to the action group's
constexpr int ACTION_GROUP_TOP = 5;
constexpr int PROGRESS_TEXT_WRAP = 520;
constexpr int STATUS_COLUMN_WIDTH = 650;  // where there is room
constexpr int WORKSPACE_HEADER_MIN_HEIGHT = 42;

std::string trimmed(std::string text) {
    const auto first = text.find_first_not_of(" \t\r\n\f\v");
    if (first == std::string::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r\n\f\v");
    return text.substr(first, last - first + 1);
}

}  // namespace

ObjectRemoverPanel::ObjectRemoverPanel() {
    // The editor's view follows the view's text, whoever sets it.
    view_mode.on_change([this](const std::string& text) {
        editor_.set_view(_canonical_text(text) == "view_100" ? PreviewView::actual_size : PreviewView::fit);
    });
}

void ObjectRemoverPanel::_init_object_remover_state() {
    editor_ = EditorState();
    tool_mode.set(_tr("preview_result"));
    view_mode.set(_tr("view_fit"));
    _blend_job.reset();
    _closing = false;
    _file_dialog_open = false;
    _progress_job.reset();
}

void ObjectRemoverPanel::_build_object_remover_workspace() {
    auto* root = new QWidget(main_window());
    root->setObjectName("workspace_root");
    set_window_background(*root, WORK_BACKGROUND);
    auto* grid = new QGridLayout(root);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->setColumnStretch(0, 0);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(0, 0);
    grid->setRowStretch(1, 1);
    main_window()->setCentralWidget(root);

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
    if (!logo_label) {
        return app_title;
    }
    auto text = trimmed(_language_setting("app_title", ""));
    return text.empty() ? app_title : text;
}

void ObjectRemoverPanel::_build_main_header() {
    auto* root = main_window()->centralWidget();
    auto* header = new QFrame(root);
    header->setObjectName("main_header");
    header->setFixedHeight(HEADER_HEIGHT);
    set_window_background(*header, HEADER_BACKGROUND);
    static_cast<QGridLayout*>(root->layout())->addWidget(header, 0, 0, 1, 2);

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
        logo_label = label;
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
    app_name_label = title;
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
    main_language_bar = _build_language_flag_bar(actions);
    if (main_language_bar) {
        row->addWidget(main_language_bar, 0, Qt::AlignRight | Qt::AlignVCenter);
        row->addSpacing(8);
    }
    auto* help = make_button(actions, "help_button", 30, ui_font(13, true), "#54b948", "#449c3a", 7);
    help->setFixedWidth(72);
    set_widget_text(help, _tr("help"));
    QObject::connect(help, &QPushButton::clicked, help,
                     guarded("open_help_page", [this] { open_help_page(); }));
    row->addWidget(help, 0, Qt::AlignRight | Qt::AlignVCenter);
    help_button = help;
    auto* anchor = new TopRightAnchor(actions, ACTION_GROUP_RIGHT, ACTION_GROUP_TOP);
    anchor->on_room_changed([grid = QPointer<QGridLayout>(grid), actions_column](int room) {
        if (grid) {
            grid->setColumnMinimumWidth(actions_column, room);
        }
    });
}

void ObjectRemoverPanel::_build_object_canvas() {
    auto* root = main_window()->centralWidget();
    auto* work = new QFrame(root);
    work->setObjectName("work_area");
    set_window_background(*work, WORK_BACKGROUND);
    static_cast<QGridLayout*>(root->layout())->addWidget(work, 1, 1);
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
    set_widget_text(title, _tr("workspace_title"));
    header_grid->addWidget(title, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    workspace_title_label = title;

    // The status column is 650 wide where the window has room for it; on a small screen it gives way
    // down to what the progress text and percentage need, and the progress bar shrinks with it.
    auto* status_area = new PreferredWidthFrame(header, STATUS_COLUMN_WIDTH);
    status_area->setObjectName("status_area");
    auto* status_grid = new QGridLayout(status_area);
    status_grid->setContentsMargins(24, 0, 12, 0);
    status_grid->setSpacing(0);
    status_grid->setColumnStretch(0, 1);
    header_grid->addWidget(status_area, 0, 1, Qt::AlignTop);

    auto* progress_header = transparent_frame(status_area);
    auto* progress_grid = new QGridLayout(progress_header);
    progress_grid->setContentsMargins(0, 15, 0, 6);
    progress_grid->setSpacing(0);
    progress_grid->setColumnStretch(0, 1);
    auto* progress_text =
        make_label(progress_header, "progress_text_label", ui_font(20, true), PROGRESS_TEXT);
    progress_text->setWordWrap(true);
    progress_text->setMaximumWidth(PROGRESS_TEXT_WRAP);
    set_widget_text(progress_text, _tr("progress"));
    progress_grid->addWidget(progress_text, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    auto* progress_percent =
        make_label(progress_header, "progress_percent_label", ui_font(20, true), PROGRESS_TEXT);
    set_widget_text(progress_percent, _tr("progress_zero"));
    progress_grid->addWidget(progress_percent, 0, 1, Qt::AlignRight | Qt::AlignVCenter);
    status_grid->addWidget(progress_header, 0, 0);
    progress_text_label = progress_text;
    progress_percent_label = progress_percent;

    auto* bar = new RoundedProgressBar(status_area, 18, 9, QColor(GREEN), QColor(PROGRESS_TRACK));
    bar->setObjectName("progress_bar");
    status_grid->addWidget(bar, 1, 0);
    progress_bar = bar;

    // Row 1: the canvas card.
    auto* card = new QFrame(work);
    card->setObjectName("canvas_card");
    card->setAttribute(Qt::WA_StyledBackground, true);
    card->setStyleSheet(
        "QFrame#canvas_card { background: #0f1218; border: 1px solid #262c38; border-radius: 14px; }");
    auto* card_cell = new QVBoxLayout;
    card_cell->setContentsMargins(28, 0, 28, 22);
    card_cell->addWidget(card);
    work_grid->addLayout(card_cell, 1, 0);
    auto* card_layout = new QVBoxLayout(card);
    card_layout->setContentsMargins(12, 12, 12, 12);

    auto* preview = new PreviewCanvas(
        card, ui(), editor_,
        {
            .preview_image = [this] { return _preview_image(); },
            .text = [this](std::string_view key, const TextFields& fields) { return _tr(key, fields); },
            .report_draw_failure = [this](const std::string& message) { _set_status(message); },
        });
    card_layout->addWidget(preview);
    canvas = preview;
}

void ObjectRemoverPanel::_build_object_sidebar() {
    auto* root = main_window()->centralWidget();
    sidebar_ = std::make_unique<Sidebar>(
        root, [this](std::string_view key, const TextFields& fields) { return _tr(key, fields); },
        Sidebar::Bindings{tool_mode, view_mode, editor_.strength()},
        Sidebar::Actions{
            .open_photo = [this] { _open_image(); },
            .denoise = [this] { _start_denoise(); },
            .cancel = [this] { _cancel_denoise(); },
            .save = [this] { _save_result(); },
            .back = [this] { _close_application(); },
            .preview_selected = [this] { _schedule_render(); },
            .view_selected =
                [this] {
                    if (canvas) {
                        canvas->view_changed();
                    }
                },
            .strength_moved = [this] { _schedule_blend(); },
        });
    static_cast<QGridLayout*>(root->layout())->addWidget(sidebar_->frame(), 1, 0);
}

void ObjectRemoverPanel::_set_editor_enabled(bool enabled) {
    if (sidebar_) {
        sidebar_->set_editor_enabled(enabled, editor_.has_result());
    }
}

void ObjectRemoverPanel::_translate_object_remover_controls() {
    // Titles.
    app_title = _compose_app_title();
    main_window()->setWindowTitle(QString::fromStdString(app_title));
    if (app_name_label) {
        set_widget_text(app_name_label, _header_title_text());
    }

    // The selected preview and view survive the change of language.
    const auto tool_key = _canonical_text(tool_mode.get());
    const auto view_key = _canonical_text(view_mode.get());

    // Header and sidebar texts; the selectors get the values of the new language.
    if (help_button) {
        set_widget_text(help_button, _tr("help"));
    }
    if (sidebar_) {
        sidebar_->translate();
    }

    // Work-area titles.
    if (progress_text_label) {
        set_widget_text(progress_text_label, _tr("progress"));
    }
    if (workspace_title_label) {
        set_widget_text(workspace_title_label, _tr("workspace_title"));
    }

    // The selectors select again, in the new language.
    tool_mode.set(_tr(tool_key));
    view_mode.set(_tr(view_key));

    // The status speaks the new language only while it has nothing to report.
    if (!editor_.has_photo()) {
        _set_status(_tr("no_image_open"));
    }

    // Draw now, or later when drawing fails here.
    try {
        _render_canvas();
    } catch (...) {
        _schedule_render();
    }
}

void ObjectRemoverPanel::_set_status(const std::string& text) {
    if (sidebar_) {
        sidebar_->set_status(text);
    }
}

}  // namespace lumivane
