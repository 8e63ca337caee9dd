#pragma once
// The sidebar of the workspace: title and notes, the open button (or the app label of integrated
// mode), the preview and view selectors, the strength slider, the job buttons, the status and, in
// integrated mode, the back button. It owns these controls, their texts and their enabling, and
// announces with signals what the user asked for; the panel connects them. The selectors show display texts;
// the choice is mapped to the editor's PreviewSource and PreviewView once, where a selector changes. Called
// on the UI thread.

#include <QFrame>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "i18n/text_fields.h"
#include "workspace/editor_state.h"
#include "workspace/observable.h"
#include "workspace/ui/segmented_selector.h"

namespace lumivane {

class InterfaceLanguage;

// One row of a slider: its variable, the label that shows the value and the key that formats it.
struct SliderRow {
    Observable<double>* variable = nullptr;
    QLabel* label = nullptr;
    std::string format;
};

class Sidebar : public QObject {
    Q_OBJECT

  public:
    // Builds the controls in a frame of the parent's, with the texts of the language and their
    // initial states, bound to the editor's preview choice, view and strength. In integrated mode the
    // app label stands in place of the open button, the save button reads apply_result, and a back
    // button sits below the rows. The language and the editor outlive the sidebar.
    Sidebar(QWidget* parent, const InterfaceLanguage& language, bool integrated_mode, EditorState& editor);
    Sidebar(const Sidebar&) = delete;
    Sidebar& operator=(const Sidebar&) = delete;

    // The frame that holds the sidebar, for the window's grid.
    QFrame* frame() const { return frame_; }

    // Enables the editing controls (open, selectors, slider, denoise), and saving where there is a
    // result; the cancel, help and back buttons keep their states.
    void set_editor_enabled(bool enabled, bool has_result);
    // The open button alone (while the open dialog is up), the cancel button of a running job and
    // the back button of integrated mode (disabled while saving).
    void set_open_enabled(bool enabled);
    void set_cancel_enabled(bool enabled);
    void set_back_enabled(bool enabled);
    void set_status(const std::string& text);
    std::string status() const;
    // Gives every control the text of the current language; the selectors get the new values and
    // select the bound choices again.
    void translate();

    // Adds a slider's title row and slider row at `row` of the parent's grid and returns the next
    // free row. The slider moves in `steps` steps from `from` to `to`, snaps to multiples of `snap`
    // when that is above 1, and shows its value formatted by the `format` key.
    int add_slider_row(QWidget* parent, int row, std::string_view key, Observable<double>& variable,
                       double from, double to, int steps, std::string_view format = "percent_value",
                       double snap = 1, std::function<void(double)> command = {});
    void refresh_slider_value(const SliderRow& row);
    const std::vector<SliderRow>& slider_rows() const { return slider_rows_; }

    Observable<std::string>& title_text() { return title_text_; }
    Observable<std::string>& description_text() { return description_text_; }

    QPushButton* open_button() const { return open_button_; }
    QLabel* ai_app_label() const { return ai_app_label_; }
    SegmentedSelector* tool_selector() const { return tool_selector_; }
    SegmentedSelector* view_selector() const { return view_selector_; }
    QLabel* view_hint_label() const { return view_hint_label_; }
    QPushButton* remove_button() const { return remove_button_; }
    QPushButton* cancel_button() const { return cancel_button_; }
    QPushButton* save_button() const { return save_button_; }
    QLabel* status_label() const { return status_label_; }
    QPushButton* back_button() const { return back_button_; }

  signals:
    // The buttons were pressed.
    void open_requested();
    void denoise_requested();
    void cancel_requested();
    void save_requested();
    void back_requested();
    // The user chose a preview or a view, or moved the strength; the editor holds the new value.
    void preview_selected();
    void view_selected();
    void strength_moved();

  private:
    // The selectors' display texts, in their order.
    std::vector<std::string> preview_values() const;
    std::vector<std::string> view_values() const;
    // Selects the bound choices' texts in the selectors.
    void select_bound_choices();
    // Gives a control the text of its key now and on every re-labelling.
    void translated(QWidget* control, std::string key);

    const InterfaceLanguage& language_;
    const bool integrated_mode_;
    EditorState& editor_;
    Observable<std::string> title_text_;
    Observable<std::string> description_text_;
    std::vector<std::pair<QPointer<QWidget>, std::string>> translated_widgets_;
    std::vector<SliderRow> slider_rows_;
    std::vector<QPointer<QWidget>> editor_widgets_;

    QPointer<QFrame> frame_;
    QPointer<QPushButton> open_button_;
    QPointer<QLabel> ai_app_label_;
    QPointer<SegmentedSelector> tool_selector_;
    QPointer<SegmentedSelector> view_selector_;
    QPointer<QLabel> view_hint_label_;
    QPointer<QPushButton> remove_button_;
    QPointer<QPushButton> cancel_button_;
    QPointer<QPushButton> save_button_;
    QPointer<QLabel> status_label_;
    QPointer<QPushButton> back_button_;
};

}  // namespace lumivane
