#pragma once
// No exception may cross Qt's event loop: every slot, UI timer and idle callback runs inside
// run_guarded, which hands a failure to the installed handler (the main window's
// report_callback_exception) instead.

#include <exception>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

namespace lumivane {

// Receives a failure that escaped a callback, and the name of that callback.
using CallbackExceptionHandler = std::function<void(std::exception_ptr failure, const std::string& callback)>;

// Installs the process-wide handler (the main window does this in its constructor).
void set_callback_exception_handler(CallbackExceptionHandler handler);

// Runs fn; a failure goes to the handler (or, before one is installed, to the standard error stream).
// Called on the UI thread.
void run_guarded(const std::string& callback, const std::function<void()>& fn);

// Wraps a callable for Qt's connect: the returned lambda runs it through run_guarded. A callable
// that takes no arguments ignores the signal's arguments (clicked(bool) and the like).
template <typename F>
auto guarded(std::string callback, F fn) {
    return [callback = std::move(callback), fn = std::move(fn)](auto&&... args) {
        run_guarded(callback, [&] {
            if constexpr (std::is_invocable_v<const F&, decltype(args)...>) {
                fn(std::forward<decltype(args)>(args)...);
            } else {
                fn();
            }
        });
    };
}

}  // namespace lumivane
