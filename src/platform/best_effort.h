#pragma once
// The one rule at the native-window boundary: a call there is best-effort. Such a call fails for
// reasons that the program neither causes nor can mend: the window was destroyed meanwhile, a
// monitor was unplugged, the window manager refuses a state, the system keeps a known folder or the
// user's language to itself. None of this is worth a message, and none of it may stop what the user
// is doing: the caller drops the call and takes its named fallback (the whole screen, no owner, the
// toolkit's icon, the locale's language, ...). NativeWindows and the toolkit's window report such a
// failure by throwing; best_effort turns that into "no answer" in one place.

#include <optional>
#include <type_traits>
#include <utility>

namespace lumivane {

namespace best_effort_detail {

template <typename Answer>
struct Optional {
    using type = std::optional<Answer>;
};
// An answer that may already be missing stays one optional.
template <typename Answer>
struct Optional<std::optional<Answer>> {
    using type = std::optional<Answer>;
};

}  // namespace best_effort_detail

// Runs call and gives its answer, or nothing when it failed. A call that answers with an optional
// gives that optional, empty as well on failure. A call without an answer gives whether it ended
// without failing.
template <typename Call>
auto best_effort(Call&& call) noexcept {
    using Answer = std::remove_cvref_t<std::invoke_result_t<Call>>;
    if constexpr (std::is_void_v<Answer>) {
        try {
            std::forward<Call>(call)();
            return true;
        } catch (...) {
            return false;
        }
    } else {
        using Result = typename best_effort_detail::Optional<Answer>::type;
        try {
            return Result(std::forward<Call>(call)());
        } catch (...) {
            return Result();
        }
    }
}

}  // namespace lumivane
