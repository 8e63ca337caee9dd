#pragma once
// The buttons of one language flag bar, by language code, in the order of the bar. A button that
// Qt has destroyed reads as empty; a group without any live button is dropped at the next refresh.

#include <QPointer>
#include <QPushButton>
#include <string>
#include <utility>
#include <vector>

namespace lumivane {

class LanguageButtonGroup {
  public:
    struct Entry {
        std::string code;
        QPointer<QPushButton> button;
    };

    void add(std::string code, QPushButton* button) { entries_.push_back({std::move(code), button}); }
    const std::vector<Entry>& entries() const { return entries_; }

    // The button of a language code, or nullptr when there is none (any longer).
    QPushButton* button(const std::string& code) const {
        for (const auto& entry : entries_) {
            if (entry.code == code) {
                return entry.button.data();
            }
        }
        return nullptr;
    }

  private:
    std::vector<Entry> entries_;
};

}  // namespace lumivane
