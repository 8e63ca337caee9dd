#pragma once
// The large-photo confirmation: a photo above 50 million pixels asks before it is decoded.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "errors/error_texts.h"

namespace lumivane {

// The pixel count (width × height) above which opening a photo asks first.
inline constexpr std::uint64_t VREL_LARGE_IMAGE_PIXELS = 50000000;
inline constexpr std::uint64_t PIXELS_PER_MEGAPIXEL = 1000000;

// The yes/no question to ask, already in the owner's language.
struct VrelLargeImageQuestion {
    std::string title;
    std::string text;
};

// Megapixels of a pixel count, rounded to a whole number with an exact half going to the even neighbour.
std::uint64_t _vrel_megapixels(std::uint64_t pixels);

// The decision of `_vrel_confirm_large_image`: the question to ask for a photo of this size, or nothing
// when it opens without asking (at most 50,000,000 pixels, or any failure here). The caller shows the
// question as a yes/no dialog owned by the window and opens the photo only on yes. `owner_language`
// and `initial_language` as for `_vrel_error_texts`. Called on the UI thread.
std::optional<VrelLargeImageQuestion> _vrel_large_image_question(
    std::int64_t width, std::int64_t height, std::string_view owner_language,
    const InitialLanguageSource& initial_language);

}  // namespace lumivane
