/*
 * Keeps a row of toggle buttons in step with a list of texts and one selected text. The selection
 * is stored as text, not as a button, so it outlives the buttons, which are destroyed and made
 * again when the texts are replaced. A click takes the same selection step as a call from code and
 * then emits the signal; a selection set from code stays silent, so a listener that sets it back
 * causes no loop.
 */
#include "workspace/ui/segmented_selector.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>

#include "i18n/ui/widget_text.h"
#include "shell/ui/callback_guard.h"

namespace lumivane {

namespace {

constexpr int SEGMENT_HEIGHT = 30;
constexpr int TRACK_PADDING = 3;

// The checked and the hover rule weigh the same, so the later one wins: a hovered selected segment
// keeps its white text, and the combined rule lightens its blue.
constexpr const char* SELECTOR_STYLE_SHEET = R"(
QFrame[segmented_track="true"] { background: #1a1e27; border: 1px solid #2a3040; border-radius: 8px; }
QPushButton { background: transparent; color: #c3cad6; border: none; border-radius: 6px; padding: 0 10px; }
QPushButton:hover { background: #2f3644; color: #f4f7fb; }
QPushButton:checked { background: #1f6aa5; color: #ffffff; font-weight: bold; }
QPushButton:checked:hover { background: #2479bb; }
QPushButton:disabled { color: #5d6576; }
QPushButton:checked:disabled { background: #2c3a4d; color: #8d97a8; }
)";

}  // namespace

SegmentedSelector::SegmentedSelector(QWidget* parent) : QFrame(parent) {
    // A property, not the object name, marks the track: callers name their selectors.
    setProperty("segmented_track", true);
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QString::fromLatin1(SELECTOR_STYLE_SHEET));
    layout_ = new QHBoxLayout(this);
    layout_->setContentsMargins(TRACK_PADDING, TRACK_PADDING, TRACK_PADDING, TRACK_PADDING);
    layout_->setSpacing(TRACK_PADDING);
    group_ = new QButtonGroup(this);
    group_->setExclusive(true);
}

void SegmentedSelector::set_values(const std::vector<std::string>& values) {
    values_ = values;
    rebuild();
}

void SegmentedSelector::rebuild() {
    // buttons() returns a list of its own, so the removals do not disturb the loop. A deleted
    // button leaves the layout by itself.
    for (auto* button : group_->buttons()) {
        group_->removeButton(button);
        delete button;
    }
    for (std::size_t i = 0; i < values_.size(); ++i) {
        auto* button = new QPushButton(this);
        button->setCheckable(true);
        button->setProperty("segment", QString::fromStdString(values_[i]));
        button->setProperty("segment_position",
                            i == 0 ? "first" : (i + 1 == values_.size() ? "last" : "middle"));
        button->setFixedHeight(SEGMENT_HEIGHT);
        button->setCursor(Qt::PointingHandCursor);
        button->setFocusPolicy(Qt::TabFocus);
        _vrel_original_configure(button, values_[i]);
        button->setChecked(values_[i] == selected_);
        // The click handler keeps its own copy of the text, since values_ can be replaced later.
        const auto text = values_[i];
        connect(button, &QPushButton::clicked, this,
                guarded("segmented_selector", [this, text] { select_by_user(text); }));
        group_->addButton(button);
        layout_->addWidget(button, 1);
    }
}

void SegmentedSelector::set_selected(const std::string& text) {
    selected_ = text;
    // An exclusive group never unchecks its last button; a text that is no segment must show none.
    group_->setExclusive(false);
    // setChecked does not emit clicked, so this does not lead back into select_by_user.
    for (auto* button : group_->buttons()) {
        button->setChecked(button->property("segment").toString().toStdString() == text);
    }
    group_->setExclusive(true);
}

// Can be a text that no segment has, if set_selected was given one.
std::string SegmentedSelector::selected() const {
    return selected_;
}

QAbstractButton* SegmentedSelector::segment_button(const std::string& text) const {
    for (auto* button : group_->buttons()) {
        if (button->property("segment").toString().toStdString() == text) {
            return button;
        }
    }
    return nullptr;
}

void SegmentedSelector::select_by_user(const std::string& text) {
    set_selected(text);
    emit chosen(QString::fromStdString(text));
}

}  // namespace lumivane
