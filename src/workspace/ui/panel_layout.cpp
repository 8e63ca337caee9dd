// The workspace's panel state, window grid, header, sidebar and work area, the editor's enabled
// states and the re-labelling after a language change.

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "i18n/ui/widget_text.h"
#include "shell/command_line.h"
#include "shell/paths.h"
#include "shell/ui/callback_guard.h"
#include "shell/ui/dark_theme.h"
#include "workspace/canvas_geometry.h"
#include "workspace/ui/object_remover_panel.h"
#include "workspace/ui/preview_canvas.h"
#include "workspace/ui/rounded_progress_bar.h"
#include "workspace/ui/segmented_selector.h"

namespace lumivane {

namespace {

constexpr int HEADER_HEIGHT = 62;
constexpr int SIDEBAR_WIDTH = 330;
constexpr int LOGO_WIDTH = 195;
constexpr int LOGO_HEIGHT = 57;
constexpr const char* LOGO_FILE = "l.png";
constexpr int ACTION_GROUP_RIGHT = 28;  // from the header's right edge to the action group's
constexpr int ACTION_GROUP_TOP = 5;
constexpr int TEXT_WRAP = 275;
constexpr int PROGRESS_TEXT_WRAP = 520;
constexpr int STATUS_COLUMN_MIN_WIDTH = 650;
constexpr int WORKSPACE_HEADER_MIN_HEIGHT = 42;

constexpr const char* HEADER_BACKGROUND = "#0f1218";
constexpr const char* SIDEBAR_BACKGROUND = "#11141b";
constexpr const char* WORK_BACKGROUND = "#0b0d12";
constexpr const char* BRIGHT_TEXT = "#f4f7fb";
constexpr const char* MUTED_TEXT = "#aab3c2";
constexpr const char* SLIDER_TITLE_TEXT = "#cfd6e2";
constexpr const char* PROGRESS_TEXT = "#9faeff";
constexpr const char* PROGRESS_TRACK = "#262c38";
constexpr const char* GREEN = "#1d9b67";
constexpr const char* GREEN_HOVER = "#168057";

// Margins of one control in its row, as the layout gives them: left and right, top, bottom.
struct Margins {
    int sides, top, bottom;
};

// Adds a control to a column of rows with its own margins, stretched across the row unless an
// alignment is given.
void add_row(QVBoxLayout& column, QWidget* control, Margins margins, Qt::Alignment alignment = {}) {
    auto* cell = new QVBoxLayout;
    cell->setContentsMargins(margins.sides, margins.top, margins.sides, margins.bottom);
    cell->setSpacing(0);
    cell->addWidget(control, 0, alignment);
    column.addLayout(cell);
}

void colour_text(QLabel& label, const char* colour) {
    label.setStyleSheet(QString("color: %1; background: transparent;").arg(QString::fromLatin1(colour)));
}

QLabel* make_label(QWidget* parent, const char* name, const QFont& font, const char* colour) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setFont(font);
    colour_text(*label, colour);
    return label;
}

// A left-justified text that wraps at a fixed line length, as the sidebar's notes do. It must fill
// its row (no alignment in the layout), or the layout sizes it for one line and cuts the rest.
QLabel* make_wrapped_label(QWidget* parent, const char* name, int wrap, const QFont& font,
                           const char* colour) {
    auto* label = make_label(parent, name, font, colour);
    label->setWordWrap(true);
    label->setMaximumWidth(wrap);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

QPushButton* make_button(QWidget* parent, const char* name, int height, const QFont& font, const char* colour,
                         const char* hover, int corner_radius = 6) {
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setFixedHeight(height);
    button->setFont(font);
    style_button(*button, colour, hover, corner_radius);
    return button;
}

QWidget* transparent_frame(QWidget* parent) {
    auto* frame = new QWidget(parent);
    frame->setAttribute(Qt::WA_TranslucentBackground);
    return frame;
}

// Keeps a floating widget with its top-right corner at a fixed distance from its parent's top-right
// corner, also when its own content changes (the flag bar is hidden in integrated mode).
class TopRightAnchor : public QObject {
  public:
    TopRightAnchor(QWidget* floating, int right, int top)
        : QObject(floating), floating_(floating), right_(right), top_(top) {
        floating->parentWidget()->installEventFilter(this);
        floating->installEventFilter(this);
        place();
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const bool parent_resized = watched == floating_->parentWidget() && event->type() == QEvent::Resize;
        const bool content_changed = watched == floating_ && event->type() == QEvent::LayoutRequest;
        if (parent_resized || content_changed) {
            place();
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    void place() {
        floating_->adjustSize();
        floating_->move(floating_->parentWidget()->width() - right_ - floating_->width(), top_);
        floating_->raise();
    }

    QWidget* floating_;
    int right_;
    int top_;
};

// A one-line text drawn centred in its font, or smaller where the row is too narrow for it, so that
// a long app name in some language is never cut off at the sidebar's edge.
class FittedTextLabel : public QLabel {
  public:
    explicit FittedTextLabel(QWidget* parent) : QLabel(parent) {
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QFont fitted = font();
        const int room = contentsRect().width();
        for (int size = font().pixelSize(); size > MIN_FITTED_FONT_SIZE; --size) {
            fitted.setPixelSize(size);
            if (QFontMetrics(fitted).horizontalAdvance(text()) <= room) {
                break;
            }
        }
        painter.setFont(fitted);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(contentsRect(), Qt::AlignCenter, text());
    }

  private:
    static constexpr int MIN_FITTED_FONT_SIZE = 12;
};

std::string trimmed(std::string text) {
    const auto first = text.find_first_not_of(" \t\r\n\f\v");
    if (first == std::string::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r\n\f\v");
    return text.substr(first, last - first + 1);
}

}  // namespace

ObjectRemoverPanel::~ObjectRemoverPanel() = default;

void ObjectRemoverPanel::_init_object_remover_state() {
    original_image = Photo();
    result_image = Photo();
    source_path.clear();
    tool_mode.set(_tr("preview_result"));
    view_mode.set(_tr("view_fit"));
    strength_var.set(100.0);
    _denoise_session.reset();
    _denoised = Photo();
    _i18n_widgets.clear();
    _slider_rows.clear();
    _editor_widgets.clear();
    _blend_job.reset();
    _cancel_requested = false;
    _run_options.reset();
    _closing = false;
    _file_dialog_open = false;
    _canvas_photo = Photo();
    _pan_center.reset();
    _pan_start.reset();
    _render_job.reset();
    _processing = false;
    _progress_value = 0.0;
    _progress_target = 0.0;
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
        if (image.size() != QSize(LOGO_WIDTH, LOGO_HEIGHT)) {
            image = image.scaled(LOGO_WIDTH, LOGO_HEIGHT, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
        return QPixmap::fromImage(image);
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
    grid->setColumnStretch(0, 0);
    grid->setColumnStretch(1, 1);

    int title_column = 0;
    int title_left = 22;
    const QPixmap logo = _load_header_logo();
    if (!logo.isNull()) {
        auto* label = new QLabel(header);
        label->setObjectName("logo_label");
        label->setFixedSize(LOGO_WIDTH, LOGO_HEIGHT);
        label->setPixmap(logo);
        label->setStyleSheet("background: transparent;");
        auto* cell = new QHBoxLayout;
        cell->setContentsMargins(22, 2, 8, 2);
        cell->addWidget(label);
        grid->addLayout(cell, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
        logo_label = label;
        title_column = 1;
        title_left = 0;
    }

    auto* title = make_label(header, "app_name_label", ui_font(22, true), BRIGHT_TEXT);
    title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    app_name_label = title;
    set_widget_text(title, _header_title_text());
    auto* title_cell = new QHBoxLayout;
    title_cell->setContentsMargins(title_left, 17, 12, 17);
    title_cell->addWidget(title);
    grid->addLayout(title_cell, 0, title_column, Qt::AlignLeft | Qt::AlignVCenter);
    if (title_column == 0) {
        grid->setColumnStretch(0, 1);
    }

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
    new TopRightAnchor(actions, ACTION_GROUP_RIGHT, ACTION_GROUP_TOP);
}

void ObjectRemoverPanel::_build_object_sidebar() {
    auto* root = main_window()->centralWidget();
    auto* host = new QFrame(root);
    host->setObjectName("sidebar_host");
    host->setFixedWidth(SIDEBAR_WIDTH);
    set_window_background(*host, SIDEBAR_BACKGROUND);
    static_cast<QGridLayout*>(root->layout())->addWidget(host, 1, 0);
    auto* host_layout = new QVBoxLayout(host);
    host_layout->setContentsMargins(0, 0, 0, 0);
    host_layout->setSpacing(0);

    auto* scroll = new QScrollArea(host);
    scroll->setObjectName("sidebar_scroll");
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QString("QScrollArea { background: %1; border: none; }").arg(SIDEBAR_BACKGROUND));
    host_layout->addWidget(scroll, 1);

    auto* rows = new QWidget;
    rows->setObjectName("sidebar_rows");
    set_window_background(*rows, SIDEBAR_BACKGROUND);
    auto* column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Rows 0 and 1: title and description, bound to their observable texts.
    auto* title = make_label(rows, "sidebar_title", ui_font(21, true), BRIGHT_TEXT);
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    add_row(*column, title, {20, 16, 6});
    sidebar_title_text_var.on_change([label = QPointer<QLabel>(title)](const std::string& text) {
        if (label) {
            _vrel_original_configure(label, text);
        }
    });
    sidebar_title_text_var.set(_tr("sidebar_title"));

    auto* description = make_wrapped_label(rows, "sidebar_description", TEXT_WRAP, ui_font(12), MUTED_TEXT);
    add_row(*column, description, {20, 0, 12});
    sidebar_description_text_var.on_change([label = QPointer<QLabel>(description)](const std::string& text) {
        if (label) {
            _vrel_original_configure(label, text);
        }
    });
    sidebar_description_text_var.set(_tr("sidebar_description"));

    // Row 2: the open button, or in integrated mode the app label in its place.
    auto* open_cell = new QWidget(rows);
    open_cell->setAttribute(Qt::WA_TranslucentBackground);
    auto* open_layout = new QVBoxLayout(open_cell);
    open_layout->setContentsMargins(0, 0, 0, 0);
    auto* open = make_button(open_cell, "open_button", 40, ui_font(14, true), GREEN, GREEN_HOVER);
    set_widget_text(open, _tr("open_photo"));
    QObject::connect(open, &QPushButton::clicked, open, guarded("_open_image", [this] { _open_image(); }));
    open_layout->addWidget(open);
    open_button = open;
    if (COMMAND_LINE_OPTIONS.integrated) {
        open->hide();
        auto* app_label = new FittedTextLabel(open_cell);
        app_label->setObjectName("ai_app_label");
        app_label->setFont(ui_font(28, true));
        QPalette palette = app_label->palette();
        palette.setColor(QPalette::WindowText, QColor(BRIGHT_TEXT));
        app_label->setPalette(palette);
        app_label->setFixedHeight(40);
        app_label->setAlignment(Qt::AlignCenter);
        set_widget_text(app_label, _tr("ai_app_label"));
        open_layout->addWidget(app_label);
        ai_app_label = app_label;
    }
    add_row(*column, open_cell, {18, 0, 10});

    // Rows 3 and 4: the preview and view selectors, bound to tool_mode and view_mode.
    auto* tools = new SegmentedSelector(rows);
    tools->setObjectName("tool_selector");
    tools->set_values(_preview_values());
    tools->set_selected(tool_mode.get());
    tool_mode.on_change([selector = QPointer<SegmentedSelector>(tools)](const std::string& text) {
        if (selector) {
            selector->set_selected(text);
        }
    });
    tools->on_select([this](const std::string& text) {
        tool_mode.set(text);
        _schedule_render();
    });
    add_row(*column, tools, {18, 0, 8});
    tool_selector = tools;

    auto* views = new SegmentedSelector(rows);
    views->setObjectName("view_selector");
    views->set_values(_view_values());
    views->set_selected(view_mode.get());
    view_mode.on_change([selector = QPointer<SegmentedSelector>(views)](const std::string& text) {
        if (selector) {
            selector->set_selected(text);
        }
    });
    views->on_select([this](const std::string& text) {
        view_mode.set(text);
        _view_changed();
    });
    add_row(*column, views, {18, 0, 6});
    view_selector = views;

    // Row 5: the hint on the views.
    auto* hint = make_wrapped_label(rows, "view_hint_label", TEXT_WRAP, ui_font(12), MUTED_TEXT);
    set_widget_text(hint, _tr("view_hint"));
    add_row(*column, hint, {20, 0, 12});
    view_hint_label = hint;
    _i18n_widgets.emplace_back(hint, "view_hint");

    // Rows 6 and 7: the strength.
    auto* slider_rows = new QWidget(rows);
    slider_rows->setAttribute(Qt::WA_TranslucentBackground);
    auto* slider_grid = new QGridLayout(slider_rows);
    slider_grid->setContentsMargins(0, 0, 0, 0);
    slider_grid->setSpacing(0);
    _add_slider_row(slider_rows, 0, "denoise_strength", strength_var, 0, 100, 100, "percent_value", 1,
                    [this](double) { _schedule_blend(); });
    column->addWidget(slider_rows);

    // Rows 8 to 10: denoise, cancel, save.
    auto* denoise = make_button(rows, "remove_button", 42, ui_font(14, true), GREEN, GREEN_HOVER);
    set_widget_text(denoise, _tr("denoise_button"));
    denoise->setEnabled(false);
    QObject::connect(denoise, &QPushButton::clicked, denoise,
                     guarded("_start_denoise", [this] { _start_denoise(); }));
    add_row(*column, denoise, {18, 2, 5});
    remove_button = denoise;

    auto* cancel = make_button(rows, "cancel_button", 36, ui_font(13, true), "#b8443f", "#9a3733");
    set_widget_text(cancel, _tr("cancel_button"));
    cancel->setEnabled(false);
    QObject::connect(cancel, &QPushButton::clicked, cancel,
                     guarded("_cancel_denoise", [this] { _cancel_denoise(); }));
    add_row(*column, cancel, {18, 4, 4});
    cancel_button = cancel;

    auto* save = make_button(rows, "save_button", 40, ui_font(14, true), "#6c5ce7", "#5948d8");
    set_widget_text(save, _tr(COMMAND_LINE_OPTIONS.integrated ? "apply_result" : "save_result"));
    save->setEnabled(false);
    QObject::connect(save, &QPushButton::clicked, save, guarded("_save_result", [this] { _save_result(); }));
    add_row(*column, save, {18, 4, 10});
    save_button = save;

    // Rows 11 and 12: status and separator.
    auto* status = make_wrapped_label(rows, "status_label", TEXT_WRAP, ui_font(12), MUTED_TEXT);
    set_widget_text(status, _tr("no_image_open"));
    add_row(*column, status, {20, 0, 12});
    status_label = status;

    auto* separator = new QFrame(rows);
    separator->setObjectName("sidebar_separator");
    separator->setFixedHeight(1);
    set_window_background(*separator, "#272c37");
    add_row(*column, separator, {18, 2, 14});
    column->addStretch(1);
    scroll->setWidget(rows);

    if (COMMAND_LINE_OPTIONS.integrated) {
        auto* back_frame = transparent_frame(host);
        auto* back_layout = new QVBoxLayout(back_frame);
        back_layout->setContentsMargins(18, 6, 18, 12);
        auto* back = make_button(back_frame, "back_button", 34, ui_font(13), "#c42b1c", "#a82318");
        set_widget_text(back, _tr("back_to_menu"));
        QObject::connect(back, &QPushButton::clicked, back,
                         guarded("_close_application", [this] { _close_application(); }));
        back_layout->addWidget(back);
        host_layout->addWidget(back_frame, 0);
        back_button = back;
    }
}

int ObjectRemoverPanel::_add_slider_row(QWidget* parent, int row, std::string_view key,
                                        Observable<double>& variable, double from, double to, int steps,
                                        std::string_view format, double snap,
                                        std::function<void(double)> command) {
    auto* grid = static_cast<QGridLayout*>(parent->layout());

    auto* header = transparent_frame(parent);
    auto* header_layout = new QGridLayout(header);
    header_layout->setContentsMargins(20, 0, 20, 0);
    header_layout->setSpacing(0);
    header_layout->setColumnStretch(0, 1);
    auto* title = new QLabel(header);
    title->setObjectName(QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())) + "_title");
    colour_text(*title, SLIDER_TITLE_TEXT);
    set_widget_text(title, _tr(key));
    header_layout->addWidget(title, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    auto* value = new QLabel(header);
    value->setObjectName(QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())) + "_value");
    colour_text(*value, BRIGHT_TEXT);
    header_layout->addWidget(value, 0, 1, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(header, row, 0);

    _i18n_widgets.emplace_back(title, std::string(key));
    _slider_rows.push_back(SliderRow{&variable, value, std::string(format)});
    const SliderRow entry = _slider_rows.back();

    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())) + "_slider");
    slider->setRange(0, steps);
    slider->setCursor(Qt::PointingHandCursor);
    const double step = (to - from) / steps;
    const auto position_of = [from, step, steps](double number) {
        return std::clamp(static_cast<int>(round_half_even((number - from) / step)), 0, steps);
    };
    slider->setValue(position_of(variable.get()));
    auto* slider_cell = new QVBoxLayout;
    slider_cell->setContentsMargins(20, 3, 20, 10);
    slider_cell->addWidget(slider);
    grid->addLayout(slider_cell, row + 1, 0);
    _editor_widgets.emplace_back(slider);

    // The variable leads: a value set elsewhere moves the handle without calling the command again.
    variable.on_change([slider = QPointer<QSlider>(slider), position_of](const double& number) {
        if (slider) {
            const QSignalBlocker quiet(slider);
            slider->setValue(position_of(number));
        }
    });
    QObject::connect(slider, &QSlider::valueChanged, slider,
                     guarded("slider", [this, &variable, entry, from, to, step, snap, command](int position) {
                         double number = from + position * step;
                         if (snap > 1) {
                             number = std::clamp(static_cast<double>(round_half_even(number / snap)) * snap,
                                                 std::min(from, to), std::max(from, to));
                         }
                         variable.set(number);
                         _refresh_slider_value(entry);
                         if (command) {
                             command(number);
                         }
                     }));

    _refresh_slider_value(entry);
    return row + 2;
}

void ObjectRemoverPanel::_refresh_slider_value(const SliderRow& row) {
    if (row.label == nullptr || row.variable == nullptr) {
        return;
    }
    const auto whole = round_half_even(row.variable->get());
    set_widget_text(row.label, _tr(row.format, {{"value", std::to_string(whole)}}));
}

std::vector<std::string> ObjectRemoverPanel::_preview_values() const {
    return {_tr("preview_original"), _tr("preview_result")};
}

std::vector<std::string> ObjectRemoverPanel::_view_values() const {
    return {_tr("view_fit"), _tr("view_100")};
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
    header_grid->setColumnMinimumWidth(1, STATUS_COLUMN_MIN_WIDTH);
    header_grid->setRowMinimumHeight(0, WORKSPACE_HEADER_MIN_HEIGHT);
    work_grid->addWidget(header, 0, 0);

    auto* title = make_label(header, "workspace_title_label", ui_font(24, true), BRIGHT_TEXT);
    set_widget_text(title, _tr("workspace_title"));
    header_grid->addWidget(title, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    workspace_title_label = title;

    auto* status_area = transparent_frame(header);
    status_area->setObjectName("status_area");
    status_area->setMinimumWidth(STATUS_COLUMN_MIN_WIDTH);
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

    auto* preview = new PreviewCanvas(card);
    card_layout->addWidget(preview);
    preview->on_resize = [this] { _schedule_render(); };
    preview->on_press = [this](double x, double y) { _on_canvas_press(x, y); };
    preview->on_drag = [this](double x, double y) { _on_canvas_drag(x, y); };
    preview->on_release = [this](double x, double y) { _on_canvas_release(x, y); };
    canvas = preview;
}

void ObjectRemoverPanel::_set_editor_enabled(bool enabled) {
    for (QWidget* control :
         std::initializer_list<QWidget*>{open_button, tool_selector, view_selector, remove_button}) {
        if (control != nullptr) {
            control->setEnabled(enabled);
        }
    }
    for (const auto& control : _editor_widgets) {
        if (control) {
            control->setEnabled(enabled);
        }
    }
    if (save_button) {
        save_button->setEnabled(enabled && !result_image.empty());
    }
}

void ObjectRemoverPanel::_translate_object_remover_controls() {
    // 1. and 2. Titles.
    app_title = _compose_app_title();
    main_window()->setWindowTitle(QString::fromStdString(app_title));
    if (app_name_label) {
        set_widget_text(app_name_label, _header_title_text());
    }

    // 3. and 4. Header, open button, app label, sidebar texts.
    if (help_button) {
        set_widget_text(help_button, _tr("help"));
    }
    if (open_button) {
        set_widget_text(open_button, _tr("open_photo"));
    }
    if (ai_app_label) {
        set_widget_text(ai_app_label, _tr("ai_app_label"));
    }
    sidebar_title_text_var.set(_tr("sidebar_title"));
    sidebar_description_text_var.set(_tr("sidebar_description"));

    // 5. and 6. Registered controls and slider values; one failing control does not stop the rest.
    for (const auto& [control, key] : _i18n_widgets) {
        try {
            if (control) {
                set_widget_text(control, _tr(key));
            }
        } catch (...) {
        }
    }
    for (const auto& row : _slider_rows) {
        _refresh_slider_value(row);
    }

    // 7. Buttons and work-area titles.
    if (remove_button) {
        set_widget_text(remove_button, _tr("denoise_button"));
    }
    if (cancel_button) {
        set_widget_text(cancel_button, _tr("cancel_button"));
    }
    if (save_button) {
        set_widget_text(save_button, _tr(COMMAND_LINE_OPTIONS.integrated ? "apply_result" : "save_result"));
    }
    if (progress_text_label) {
        set_widget_text(progress_text_label, _tr("progress"));
    }
    if (workspace_title_label) {
        set_widget_text(workspace_title_label, _tr("workspace_title"));
    }

    // 8. Selectors: the selected preview and view survive the change of language.
    const auto tool_key = _canonical_text(tool_mode.get());
    const auto view_key = _canonical_text(view_mode.get());
    if (tool_selector) {
        tool_selector->set_values(_preview_values());
    }
    if (view_selector) {
        view_selector->set_values(_view_values());
    }
    tool_mode.set(_tr(tool_key));
    view_mode.set(_tr(view_key));

    // 9. The status speaks the new language only while it has nothing to report.
    if (original_image.empty()) {
        _set_status(_tr("no_image_open"));
    }

    // 10. Draw now, or later when drawing fails here.
    try {
        _render_canvas();
    } catch (...) {
        _schedule_render();
    }
}

void ObjectRemoverPanel::_set_status(const std::string& text) {
    if (status_label) {
        set_widget_text(status_label, text);
    }
}

}  // namespace lumivane
