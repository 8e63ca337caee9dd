/*
 * Calls a function inside a catch-all and passes what it throws to one process-wide handler; the
 * standard error stream takes the report when no handler is set or the handler throws as well.
 */
#include "shell/ui/callback_guard.h"

#include <cstdio>

#include "base/exception_text.h"

namespace lumivane {

namespace {
// A function-local static is built on first use, so installing a handler does not depend on the
// order of static initialisation.
CallbackExceptionHandler& handler() {
    static CallbackExceptionHandler installed;
    return installed;
}
}  // namespace

void set_callback_exception_handler(CallbackExceptionHandler new_handler) {
    handler() = std::move(new_handler);
}

void run_guarded(const std::string& callback, const std::function<void()>& fn) {
    try {
        fn();
    } catch (...) {
        const auto failure = std::current_exception();
        if (handler()) {
            try {
                handler()(failure, callback);
                return;
            } catch (...) {
                // The handler itself failed: fall through to the plain report below.
            }
        }
        std::fprintf(stderr, "%s: %s\n", callback.c_str(), describe_exception(failure).c_str());
        std::fflush(stderr);
    }
}

}  // namespace lumivane
