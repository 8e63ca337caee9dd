/*
 * Builds the controls in a fixed-width frame and ties them to the editor state and the language
 * catalogs. A selector or slider writes the editor's value first and then emits a signal, so a
 * receiver reads the new value. Changes made elsewhere come back through listeners that move the
 * control without emitting, which keeps the two directions from feeding each other. Controls made
 * with a text key are recorded; translate() walks those records, then rebuilds the selectors and
 * selects the editor's choices again.
 */
#include "workspace/ui/sidebar.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "i18n/interface_language.h"
#include "i18n/translation.h"
#include "i18n/ui/widget_text.h"
#include "shell/ui/callback_guard.h"
#include "shell/ui/dark_theme.h"
#include "workspace/canvas_geometry.h"
#include "workspace/ui/segmented_selector.h"
#include "workspace/ui/workspace_widgets.h"

namespace lumivane {

namespace {

// A selector's segments (editor_state.h) with the choice that a text which is none of theirs
// stands for.
template <typename Choice, std::size_t N>
struct Selector {
    const ChoiceSegment<Choice> (&segments)[N];
    Choice fallback;
};
constexpr Selector<PreviewSource, std::size(PREVIEW_SOURCE_SEGMENTS)> PREVIEW_CHOICES{
    PREVIEW_SOURCE_SEGMENTS, PREVIEW_SOURCE_FALLBACK};
constexpr Selector<PreviewView, std::size(PREVIEW_VIEW_SEGMENTS)> VIEW_CHOICES{PREVIEW_VIEW_SEGMENTS,
                                                                               PREVIEW_VIEW_FALLBACK};

// The choice a selected display text stands for: its message key is found over all catalogs, so a
// text of any language counts; a key that is no segment's gives the fallback.
template <typename Choice, std::size_t N>
Choice choice_of(const Selector<Choice, N>& choices, const std::string& text) {
    const std::string key = canonical_text(text);
    for (const auto& [choice_key, choice] : choices.segments) {
        if (choice_key == key) {
            return choice;
        }
    }
    return choices.fallback;
}

// The reverse of choice_of. A choice that is not in the table gets the key of the fallback, so a
// selector still has a segment to show; only a table without the fallback gives an empty view.
template <typename Choice, std::size_t N>
std::string_view key_of(const Selector<Choice, N>& choices, Choice wanted) {
    for (const auto& [key, choice] : choices.segments) {
        if (choice == wanted) {
            return key;
        }
    }
    for (const auto& [key, choice] : choices.segments) {
        if (choice == choices.fallback) {
            return key;
        }
    }
    return {};
}

template <typename Choice, std::size_t N>
std::vector<std::string> values_of(const Selector<Choice, N>& choices, const InterfaceLanguage& language) {
    std::vector<std::string> values;
    for (const auto& [key, choice] : choices.segments) {
        values.push_back(language.text(key));
    }
    return values;
}

// A selector of the choices shown by an observable choice: a choice set anywhere selects its text.
// The choice and the language outlive the selector.
template <typename Choice, std::size_t N>
SegmentedSelector* make_selector(QWidget* parent, const char* name, const Selector<Choice, N>& choices,
                                 const InterfaceLanguage& language, Observable<Choice>& choice) {
    auto* selector = new SegmentedSelector(parent);
    selector->setObjectName(name);
    selector->set_values(values_of(choices, language));
    // The listener can outlive the widget, so it holds a QPointer, which turns null when the
    // selector is destroyed. The choices are held by reference, which works because
    // PREVIEW_CHOICES and VIEW_CHOICES last as long as the program. It ends in set_selected, which
    // emits nothing, so a choice set by a click is not announced a second time.
    choice.on_change(
        [&language, &choices, shown = QPointer<SegmentedSelector>(selector)](const Choice& value) {
            if (shown) {
                shown->set_selected(language.text(key_of(choices, value)));
            }
        });
    return selector;
}

}  // namespace

Sidebar::Sidebar(QWidget* parent, const InterfaceLanguage& language, bool integrated_mode,
                 EditorState& editor)
    : language_(language), integrated_mode_(integrated_mode), editor_(editor) {
    auto* host = new QFrame(parent);
    host->setObjectName("sidebar_host");
    host->setFixedWidth(SIDEBAR_WIDTH);
    set_window_background(*host, SIDEBAR_BACKGROUND);
    frame_ = host;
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

    // Made without a parent: the scroll area takes ownership in setWidget, once the rows have
    // their layout.
    auto* rows = new QWidget;
    rows->setObjectName("sidebar_rows");
    set_window_background(*rows, SIDEBAR_BACKGROUND);
    auto* column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Rows 0 and 1: title and description, bound to their observable texts.
    auto* title = make_label(rows, "sidebar_title", ui_font(21, true), BRIGHT_TEXT);
    // The width of the text is left out of the layout, so a long translation is cut off instead of
    // widening the column.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    add_row(*column, title, {20, 16, 6});
    title_text_.on_change([label = QPointer<QLabel>(title)](const std::string& text) {
        if (label) {
            _vrel_original_configure(label, text);
        }
    });
    title_text_.set(language_.text("sidebar_title", {}));

    auto* description = make_wrapped_label(rows, "sidebar_description", TEXT_WRAP, ui_font(12), MUTED_TEXT);
    add_row(*column, description, {20, 0, 12});
    description_text_.on_change([label = QPointer<QLabel>(description)](const std::string& text) {
        if (label) {
            _vrel_original_configure(label, text);
        }
    });
    description_text_.set(language_.text("sidebar_description", {}));

    // Row 2: the open button, or in integrated mode the app label in its place.
    auto* open_cell = new QWidget(rows);
    open_cell->setAttribute(Qt::WA_TranslucentBackground);
    auto* open_layout = new QVBoxLayout(open_cell);
    open_layout->setContentsMargins(0, 0, 0, 0);
    auto* open = make_button(open_cell, "open_button", 40, ui_font(14, true), GREEN, GREEN_HOVER);
    translated(open, "open_photo");
    QObject::connect(open, &QPushButton::clicked, this, &Sidebar::open_requested);
    open_layout->addWidget(open);
    open_button_ = open;
    // The open button is made in both modes and only hidden here, so the enabling methods need no
    // case for the mode. A hidden widget takes no room in the layout, and the label fills its
    // place.
    if (integrated_mode_) {
        open->hide();
        auto* app_label = new FittedTextLabel(open_cell);
        app_label->setObjectName("ai_app_label");
        app_label->setFont(ui_font(28, true));
        QPalette palette = app_label->palette();
        palette.setColor(QPalette::WindowText, QColor(BRIGHT_TEXT));
        app_label->setPalette(palette);
        app_label->setFixedHeight(40);
        app_label->setAlignment(Qt::AlignCenter);
        translated(app_label, "ai_app_label");
        open_layout->addWidget(app_label);
        ai_app_label_ = app_label;
    }
    add_row(*column, open_cell, {18, 0, 10});

    // Rows 3 and 4: the preview and view selectors, bound to the editor's preview choice and view. A
    // selection is mapped to its choice here, once; a choice set elsewhere selects its text.
    auto* tools = make_selector(rows, "tool_selector", PREVIEW_CHOICES, language_, editor_.preview_source());
    QObject::connect(tools, &SegmentedSelector::chosen, this,
                     guarded("tool_selector", [this](const QString& text) {
                         // The editor gets the choice before the signal goes out, so a slot on
                         // preview_selected already reads it. The view selector below keeps the
                         // same order.
                         editor_.preview_source().set(choice_of(PREVIEW_CHOICES, text.toStdString()));
                         emit preview_selected();
                     }));
    add_row(*column, tools, {18, 0, 8});
    tool_selector_ = tools;
    auto* views = make_selector(rows, "view_selector", VIEW_CHOICES, language_, editor_.view());
    QObject::connect(views, &SegmentedSelector::chosen, this,
                     guarded("view_selector", [this](const QString& text) {
                         editor_.view().set(choice_of(VIEW_CHOICES, text.toStdString()));
                         emit view_selected();
                     }));
    add_row(*column, views, {18, 0, 6});
    view_selector_ = views;
    select_bound_choices();

    // Row 5: the hint on the views.
    auto* hint = make_wrapped_label(rows, "view_hint_label", TEXT_WRAP, ui_font(12), MUTED_TEXT);
    translated(hint, "view_hint");
    add_row(*column, hint, {20, 0, 12});
    view_hint_label_ = hint;

    // Rows 6 and 7: the strength.
    auto* slider_rows = new QWidget(rows);
    slider_rows->setAttribute(Qt::WA_TranslucentBackground);
    auto* slider_grid = new QGridLayout(slider_rows);
    slider_grid->setContentsMargins(0, 0, 0, 0);
    slider_grid->setSpacing(0);
    // From 0 to 100 in 100 steps a position is the strength itself: position 37 stores 37.0, and a
    // snap of 1 leaves it unrounded. The rows are 0 and 1 of this inner grid, so the returned row
    // is not needed.
    add_slider_row(slider_rows, 0, "denoise_strength", editor_.strength(), 0, 100, 100, "percent_value", 1,
                   [this](double) { emit strength_moved(); });
    column->addWidget(slider_rows);

    // Rows 8 to 10: denoise, cancel, save.
    auto* denoise = make_button(rows, "remove_button", 42, ui_font(14, true), GREEN, GREEN_HOVER);
    translated(denoise, "denoise_button");
    denoise->setEnabled(false);
    QObject::connect(denoise, &QPushButton::clicked, this, &Sidebar::denoise_requested);
    add_row(*column, denoise, {18, 2, 5});
    remove_button_ = denoise;

    auto* cancel = make_button(rows, "cancel_button", 36, ui_font(13, true), RED, RED_HOVER);
    translated(cancel, "cancel_button");
    cancel->setEnabled(false);
    QObject::connect(cancel, &QPushButton::clicked, this, &Sidebar::cancel_requested);
    add_row(*column, cancel, {18, 4, 4});
    cancel_button_ = cancel;

    auto* save = make_button(rows, "save_button", 40, ui_font(14, true), PURPLE, PURPLE_HOVER);
    translated(save, integrated_mode_ ? "apply_result" : "save_result");
    save->setEnabled(false);
    QObject::connect(save, &QPushButton::clicked, this, &Sidebar::save_requested);
    add_row(*column, save, {18, 4, 10});
    save_button_ = save;

    // Rows 11 and 12: status and separator.
    auto* status = make_wrapped_label(rows, "status_label", TEXT_WRAP, ui_font(12), MUTED_TEXT);
    // Not registered for re-labelling: set_status replaces this text later, and a registered key
    // would put the opening text back over it on a change of language.
    set_widget_text(status, language_.text("no_image_open", {}));
    add_row(*column, status, {20, 0, 12});
    status_label_ = status;

    auto* separator = new QFrame(rows);
    separator->setObjectName("sidebar_separator");
    separator->setFixedHeight(1);
    set_window_background(*separator, SIDEBAR_SEPARATOR);
    add_row(*column, separator, {18, 2, 14});
    column->addStretch(1);
    scroll->setWidget(rows);

    // Placed in the host below the scroll area, so the button stays in view while the rows scroll.
    // Outside integrated mode back_button_ stays null, which set_back_enabled allows for.
    if (integrated_mode_) {
        auto* back_frame = transparent_frame(host);
        auto* back_layout = new QVBoxLayout(back_frame);
        back_layout->setContentsMargins(18, 6, 18, 12);
        auto* back = make_button(back_frame, "back_button", 34, ui_font(13), BACK_RED, BACK_RED_HOVER);
        set_widget_text(back, language_.text("back_to_menu", {}));
        QObject::connect(back, &QPushButton::clicked, this, &Sidebar::back_requested);
        back_layout->addWidget(back);
        host_layout->addWidget(back_frame, 0);
        back_button_ = back;
    }
}

// Position and value are tied by step = (to - from) / steps, so steps must be above zero and from
// must differ from to. The handlers hold the variable by reference, so it must outlive the slider.
// The range may run down: from 100 to 0 in 100 steps gives a step of -1, and position 30 stands
// for 70.
int Sidebar::add_slider_row(QWidget* parent, int row, std::string_view key, Observable<double>& variable,
                            double from, double to, int steps, std::string_view format, double snap,
                            std::function<void(double)> command) {
    // The cast is unchecked: the parent must already have a grid layout.
    auto* grid = static_cast<QGridLayout*>(parent->layout());

    auto* header = transparent_frame(parent);
    auto* header_layout = new QGridLayout(header);
    header_layout->setContentsMargins(20, 0, 20, 0);
    header_layout->setSpacing(0);
    header_layout->setColumnStretch(0, 1);
    auto* title = new QLabel(header);
    title->setObjectName(QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())) + "_title");
    colour_text(*title, SLIDER_TITLE_TEXT);
    translated(title, std::string(key));
    header_layout->addWidget(title, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    auto* value = new QLabel(header);
    value->setObjectName(QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())) + "_value");
    colour_text(*value, BRIGHT_TEXT);
    header_layout->addWidget(value, 0, 1, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(header, row, 0);

    slider_rows_.push_back(SliderRow{&variable, value, std::string(format)});
    // A copy, not a reference: a later push_back can move the vector's elements, while the handler
    // below keeps its entry as long as the slider lives.
    const SliderRow entry = slider_rows_.back();

    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setObjectName(QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())) + "_slider");
    // The range comes before the value, since a slider clamps its value to the range it has: the
    // default maximum of 99 would cut off 100.
    slider->setRange(0, steps);
    slider->setCursor(Qt::PointingHandCursor);
    const double step = (to - from) / steps;
    const auto position_of = [from, step, steps](double number) {
        // A number outside the range rests at an end: with 0 to 100 in 100 steps, 130 gives
        // position 100. The variable keeps its 130.
        return std::clamp(static_cast<int>(round_half_even((number - from) / step)), 0, steps);
    };
    // Set before valueChanged is connected, so the start position neither writes the variable nor
    // runs the command.
    slider->setValue(position_of(variable.get()));
    auto* slider_cell = new QVBoxLayout;
    slider_cell->setContentsMargins(20, 3, 20, 10);
    slider_cell->addWidget(slider);
    grid->addLayout(slider_cell, row + 1, 0);
    editor_widgets_.emplace_back(slider);

    // The variable leads: a value set elsewhere moves the handle without calling the command again.
    variable.on_change([slider = QPointer<QSlider>(slider), position_of](const double& number) {
        if (slider) {
            // Without the blocker, setValue would emit valueChanged and the handler would write
            // the position's number back: with steps of 1, a 37.4 set elsewhere would become 37.
            const QSignalBlocker quiet(slider);
            slider->setValue(position_of(number));
        }
    });
    QObject::connect(slider, &QSlider::valueChanged, slider,
                     guarded("slider", [this, &variable, entry, from, to, step, snap, command](int position) {
                         double number = from + position * step;
                         if (snap > 1) {
                             // With 0 to 100 in 100 steps and a snap of 5, position 37 gives 37 /
                             // 5 = 7.4, rounded 7, and so 35. The clamp is needed because a
                             // multiple can lie outside the range: with an end of 98, position 98
                             // would snap to 100. min and max put the bounds in the order
                             // std::clamp requires when the range runs down.
                             number = std::clamp(static_cast<double>(round_half_even(number / snap)) * snap,
                                                 std::min(from, to), std::max(from, to));
                         }
                         // The variable comes first, because refresh_slider_value reads the number
                         // from it and not from the slider.
                         variable.set(number);
                         refresh_slider_value(entry);
                         if (command) {
                             command(number);
                         }
                     }));

    refresh_slider_value(entry);
    return row + 2;
}

// The label shows a whole number while the variable keeps its fraction: 36.8 reads as 37 in the
// text of the format key. A row without a label or a variable is left alone.
void Sidebar::refresh_slider_value(const SliderRow& row) {
    if (row.label == nullptr || row.variable == nullptr) {
        return;
    }
    const auto whole = round_half_even(row.variable->get());
    set_widget_text(row.label, language_.text(row.format, {{"value", std::to_string(whole)}}));
}

std::vector<std::string> Sidebar::preview_values() const {
    return values_of(PREVIEW_CHOICES, language_);
}

std::vector<std::string> Sidebar::view_values() const {
    return values_of(VIEW_CHOICES, language_);
}

// Starts from the editor's choices, not from the texts on show, so it also works right after a
// change of language.
void Sidebar::select_bound_choices() {
    if (tool_selector_) {
        tool_selector_->set_selected(
            language_.text(key_of(PREVIEW_CHOICES, editor_.preview_source().get()), {}));
    }
    if (view_selector_) {
        view_selector_->set_selected(language_.text(key_of(VIEW_CHOICES, editor_.view().get()), {}));
    }
}

// Saving needs both an enabled editor and a result. The open button belongs to the group, so a
// call here overrides an earlier set_open_enabled; the last call counts.
void Sidebar::set_editor_enabled(bool enabled, bool has_result) {
    for (QWidget* control :
         std::initializer_list<QWidget*>{open_button_, tool_selector_, view_selector_, remove_button_}) {
        if (control != nullptr) {
            control->setEnabled(enabled);
        }
    }
    for (const auto& control : editor_widgets_) {
        if (control) {
            control->setEnabled(enabled);
        }
    }
    if (save_button_) {
        save_button_->setEnabled(enabled && has_result);
    }
}

void Sidebar::set_open_enabled(bool enabled) {
    if (open_button_) {
        open_button_->setEnabled(enabled);
    }
}

void Sidebar::set_cancel_enabled(bool enabled) {
    if (cancel_button_) {
        cancel_button_->setEnabled(enabled);
    }
}

void Sidebar::set_back_enabled(bool enabled) {
    if (back_button_) {
        back_button_->setEnabled(enabled);
    }
}

void Sidebar::set_status(const std::string& text) {
    if (status_label_) {
        set_widget_text(status_label_, text);
    }
}

std::string Sidebar::status() const {
    return status_label_ ? status_label_->text().toStdString() : std::string();
}

// The record keeps the key, not the text, so translate() can look it up again in another language.
// The key is moved only after the lookup that uses it.
void Sidebar::translated(QWidget* control, std::string key) {
    set_widget_text(control, language_.text(key, {}));
    translated_widgets_.emplace_back(control, std::move(key));
}

void Sidebar::translate() {
    title_text_.set(language_.text("sidebar_title", {}));
    description_text_.set(language_.text("sidebar_description", {}));

    // The registered controls and the slider values; one failing control does not stop the rest.
    for (const auto& [control, key] : translated_widgets_) {
        try {
            if (control) {
                set_widget_text(control, language_.text(key, {}));
            }
        } catch (...) {
            // A text that cannot be made leaves this control as it was; the others are relabelled.
        }
    }
    for (const auto& row : slider_rows_) {
        refresh_slider_value(row);
    }

    // The new segments carry the new language's texts while each selector still remembers its old
    // text, so a segment whose text changed loses its mark here. select_bound_choices therefore
    // has to follow both set_values calls.
    if (tool_selector_) {
        tool_selector_->set_values(preview_values());
    }
    if (view_selector_) {
        view_selector_->set_values(view_values());
    }
    select_bound_choices();
}

}  // namespace lumivane
