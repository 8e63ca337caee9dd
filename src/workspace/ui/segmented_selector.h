#pragma once
// A row of joined toggle buttons of which exactly one is selected (the preview and view choices):
// a dark rounded track with the selected segment in blue. Called on the UI thread.

#include <QFrame>
#include <QString>
#include <string>
#include <vector>

class QAbstractButton;
class QButtonGroup;
class QHBoxLayout;

namespace lumivane {

class SegmentedSelector : public QFrame {
    Q_OBJECT

  public:
    explicit SegmentedSelector(QWidget* parent = nullptr);

    // Replaces the segments; the selection is kept when its text is still among them.
    void set_values(const std::vector<std::string>& values);
    std::vector<std::string> values() const { return values_; }
    // Selects the segment with this text (no segment when none has it), without announcing it.
    void set_selected(const std::string& text);
    std::string selected() const;
    // Selects a segment as a click would (tests, keyboard).
    void select_by_user(const std::string& text);
    // The button of a segment, or nullptr (tests, styling).
    QAbstractButton* segment_button(const std::string& text) const;

  signals:
    // The user selected a segment; the text is the segment's.
    void chosen(const QString& text);

  private:
    void rebuild();

    std::vector<std::string> values_;
    std::string selected_;
    QButtonGroup* group_ = nullptr;
    QHBoxLayout* layout_ = nullptr;
};

}  // namespace lumivane
