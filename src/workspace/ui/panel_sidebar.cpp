// The sidebar of the workspace: title and notes, the open button (or the app label of integrated
// mode), the preview and view selectors, the strength slider, the job buttons and the status.

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <string>

#include "i18n/ui/widget_text.h"
#include "shell/command_line.h"
#include "shell/ui/callback_guard.h"
#include "shell/ui/dark_theme.h"
#include "workspace/canvas_geometry.h"
#include "workspace/ui/object_remover_panel.h"
#include "workspace/ui/preview_canvas.h"
#include "workspace/ui/segmented_selector.h"
#include "workspace/ui/workspace_widgets.h"

namespace lumivane {

// Builds the sidebar as a fixed-width host with a scroll area for the rows and, in integrated
// mode, a back button beneath it. The central widget must already have a QGridLayout, because the
// cast below is unchecked. Widgets that are needed later are stored in members as they are made.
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
    // Makes the rows follow the viewport's width. With the horizontal bar switched off, rows wider
    // than the viewport would otherwise be cut off with no way to reach the rest.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QString("QScrollArea { background: %1; border: none; }").arg(SIDEBAR_BACKGROUND));
    host_layout->addWidget(scroll, 1);

    // Made without a parent; the scroll area takes ownership in setWidget below, once the rows are
    // complete.
    auto* rows = new QWidget;
    rows->setObjectName("sidebar_rows");
    set_window_background(*rows, SIDEBAR_BACKGROUND);
    auto* column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Rows 0 and 1: title and description, bound to their observable texts.
    auto* title = make_label(rows, "sidebar_title", ui_font(21, true), BRIGHT_TEXT);
    // The title's text width is ignored, so a long translation cannot demand a wider column.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    add_row(*column, title, {20, 16, 6});
    // Registered before the set below, since the label gets its text through this callback. The
    // QPointer turns the callback into a no-op if the text changes after the label is gone.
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
    // Integrated mode hides the button but still creates it, so open_button is set in both modes.
    // The label has the button's height of 40, which keeps the rows below in the same place.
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
    // tool_mode holds the translated caption itself, not an index or a key, so it has to be
    // compared with texts of the same language.
    tools->set_selected(tool_mode.get());
    tool_mode.on_change([selector = QPointer<SegmentedSelector>(tools)](const std::string& text) {
        if (selector) {
            selector->set_selected(text);
        }
    });
    // The choice is stored before the drawing is requested, so the drawing finds the new mode.
    // Storing it also runs the listener above, which keeps the selector and the variable in step
    // whichever of them changed first.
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
    // A change of view goes to the canvas itself instead of through _schedule_render. The canvas
    // is tested because the sidebar is built before it.
    views->on_select([this](const std::string& text) {
        view_mode.set(text);
        if (canvas) {
            canvas->view_changed();
        }
    });
    add_row(*column, views, {18, 0, 6});
    view_selector = views;

    // Row 5: the hint on the views.
    auto* hint = make_wrapped_label(rows, "view_hint_label", TEXT_WRAP, ui_font(12), MUTED_TEXT);
    set_widget_text(hint, _tr("view_hint"));
    add_row(*column, hint, {20, 0, 12});
    view_hint_label = hint;
    // The hint depends on nothing but the language, so the widget and its key are enough to look
    // its text up again.
    _i18n_widgets.emplace_back(hint, "view_hint");

    // Rows 6 and 7: the strength.
    auto* slider_rows = new QWidget(rows);
    slider_rows->setAttribute(Qt::WA_TranslucentBackground);
    auto* slider_grid = new QGridLayout(slider_rows);
    slider_grid->setContentsMargins(0, 0, 0, 0);
    slider_grid->setSpacing(0);
    // 0 to 100 in 100 steps makes one slider position one percent, and a snap of 1 leaves the
    // number as it is: position 37 stores 37. The command restarts the blend delay on each
    // movement, so a drag blends after the handle has come to rest. The returned next row is not
    // needed for a single slider.
    _add_slider_row(slider_rows, 0, "denoise_strength", editor_.strength(), 0, 100, 100, "percent_value", 1,
                    [this](double) { _schedule_blend(); });
    column->addWidget(slider_rows);

    // Rows 8 to 10: denoise, cancel, save.
    auto* denoise = make_button(rows, "remove_button", 42, ui_font(14, true), GREEN, GREEN_HOVER);
    set_widget_text(denoise, _tr("denoise_button"));
    // Disabled at first, like cancel and save below, because the window starts with no photo and
    // no job.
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
    // Only the caption depends on the mode; the click runs the same _save_result in both.
    set_widget_text(save, _tr(COMMAND_LINE_OPTIONS.integrated ? "apply_result" : "save_result"));
    save->setEnabled(false);
    QObject::connect(save, &QPushButton::clicked, save, guarded("_save_result", [this] { _save_result(); }));
    add_row(*column, save, {18, 4, 10});
    save_button = save;

    // Rows 11 and 12: status and separator.
    auto* status = make_wrapped_label(rows, "status_label", TEXT_WRAP, ui_font(12), MUTED_TEXT);
    // Not recorded in _i18n_widgets like the hint, since this label later carries messages that a
    // plain look-up of its first key would overwrite.
    set_widget_text(status, _tr("no_image_open"));
    add_row(*column, status, {20, 0, 12});
    status_label = status;

    auto* separator = new QFrame(rows);
    separator->setObjectName("sidebar_separator");
    separator->setFixedHeight(1);
    set_window_background(*separator, "#272c37");
    add_row(*column, separator, {18, 2, 14});
    // Takes the spare height of a tall window, so the rows stay packed at the top instead of
    // spreading out.
    column->addStretch(1);
    // Qt wants the widget's layout in place before this call; a layout added afterwards would
    // leave the rows invisible.
    scroll->setWidget(rows);

    // The back button belongs to the host's layout, not to the scrolled rows, so it stays in view
    // at the bottom however far the rows are scrolled.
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

// Fills two rows of the parent's QGridLayout, the title and value in row and the slider in row +
// 1, and returns row + 2 as the next free one. The variable is kept by address and by reference,
// so it must outlive the slider and its entry in _slider_rows. steps must be above zero and from
// must differ from to, because both end up in divisors.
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
    // The size is passed along because a string_view need not end in a null character.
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
    // A copy, not a reference: a later push_back may move the vector's elements, while the slot
    // below uses this entry for as long as the slider lives.
    const SliderRow entry = _slider_rows.back();

    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())) + "_slider");
    slider->setRange(0, steps);
    slider->setCursor(Qt::PointingHandCursor);
    // The slider counts whole positions and this is the value of one of them. From 0 to 10 in 4
    // steps it is 2.5; 6.25 then lies at 2.5 positions and rounds to the even 2, and 12 gives 5,
    // which is clamped to 4.
    const double step = (to - from) / steps;
    const auto position_of = [from, step, steps](double number) {
        return std::clamp(static_cast<int>(round_half_even((number - from) / step)), 0, steps);
    };
    // Set before valueChanged is connected, so building the row neither writes to the variable nor
    // runs the command.
    slider->setValue(position_of(variable.get()));
    auto* slider_cell = new QVBoxLayout;
    slider_cell->setContentsMargins(20, 3, 20, 10);
    slider_cell->addWidget(slider);
    grid->addLayout(slider_cell, row + 1, 0);
    _editor_widgets.emplace_back(slider);

    // The variable leads: a value set elsewhere moves the handle without calling the command again.
    variable.on_change([slider = QPointer<QSlider>(slider), position_of](const double& number) {
        if (slider) {
            // Without the blocker, setValue would emit valueChanged and the slot would write the
            // rounded position back over the exact value that was just set.
            const QSignalBlocker quiet(slider);
            slider->setValue(position_of(number));
        }
    });
    QObject::connect(slider, &QSlider::valueChanged, slider,
                     guarded("slider", [this, &variable, entry, from, to, step, snap, command](int position) {
                         // The inverse of position_of. A snap above 1 then rounds to its
                         // multiples: with a snap of 5, 37 becomes 35. Near the end of a range to
                         // 98, 98 would become 100 and is clamped back to 98. Taking min and max
                         // of the ends lets a range run downwards too.
                         double number = from + position * step;
                         if (snap > 1) {
                             number = std::clamp(static_cast<double>(round_half_even(number / snap)) * snap,
                                                 std::min(from, to), std::max(from, to));
                         }
                         // Setting the variable runs the listener above, which puts the handle on
                         // the snapped value with signals blocked, so this slot is not entered
                         // again. The command comes last and finds the variable and the label up
                         // to date.
                         variable.set(number);
                         _refresh_slider_value(entry);
                         if (command) {
                             command(number);
                         }
                     }));

    // The first value was set without a signal, so the label has to be filled here once.
    _refresh_slider_value(entry);
    return row + 2;
}

void ObjectRemoverPanel::_refresh_slider_value(const SliderRow& row) {
    if (row.label == nullptr || row.variable == nullptr) {
        return;
    }
    // The label shows whole numbers, with halves going to the even neighbour: 49.5 and 50.5 both
    // read 50. The variable keeps its exact value.
    const auto whole = round_half_even(row.variable->get());
    set_widget_text(row.label, _tr(row.format, {{"value", std::to_string(whole)}}));
}

// Translated afresh on each call, so the captions are those of the current language. The original
// comes first, then the result.
std::vector<std::string> ObjectRemoverPanel::_preview_values() const {
    return {_tr("preview_original"), _tr("preview_result")};
}

std::vector<std::string> ObjectRemoverPanel::_view_values() const {
    return {_tr("view_fit"), _tr("view_100")};
}

}  // namespace lumivane
