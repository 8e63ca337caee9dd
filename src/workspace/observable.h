#pragma once
// A value that tells its listeners when it changes: the bond between a panel field and the control
// that shows it (a selector's selected text, the strength slider's value).

#include <functional>
#include <utility>
#include <vector>

namespace lumivane {

template <typename T>
class Observable {
  public:
    using Listener = std::function<void(const T&)>;

    Observable() = default;
    explicit Observable(T initial) : value_(std::move(initial)) {}
    // The listeners belong to the object, not to its value: a copy starts without any, and an
    // assignment keeps this object's listeners and tells them the new value (so an editor reset by
    // assignment keeps the controls bound to it in step).
    Observable(const Observable& other) : value_(other.value_) {}
    Observable(Observable&& other) noexcept : value_(std::move(other.value_)) {}
    Observable& operator=(const Observable& other) {
        if (this != &other) {
            set(other.value_);
        }
        return *this;
    }
    Observable& operator=(Observable&& other) {
        if (this != &other) {
            set(std::move(other.value_));
        }
        return *this;
    }
    ~Observable() = default;

    const T& get() const { return value_; }

    // Stores the value and tells every listener, even when it equals the old one (a control that
    // is re-labelled must show the value again).
    void set(T value) {
        value_ = std::move(value);
        for (const auto& listener : listeners_) {
            listener(value_);
        }
    }

    void on_change(Listener listener) { listeners_.push_back(std::move(listener)); }

  private:
    T value_{};
    std::vector<Listener> listeners_;
};

}  // namespace lumivane
