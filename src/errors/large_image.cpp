/*
 * Decides from width and height alone whether a photo needs a question, and fills the question's
 * text with the size and the rounded megapixels.
 */
#include "errors/large_image.h"

#include <string>

#include "errors/text_fill.h"

namespace lumivane {

std::uint64_t _vrel_megapixels(std::uint64_t pixels) {
    const std::uint64_t whole = pixels / PIXELS_PER_MEGAPIXEL;
    const std::uint64_t rest = pixels % PIXELS_PER_MEGAPIXEL;
    const std::uint64_t half = PIXELS_PER_MEGAPIXEL / 2;
    // 50,500,000 pixels leave exactly half over an even 50 and stay at 50, while 51,500,000 go up
    // to 52.
    if (rest > half || (rest == half && whole % 2 == 1)) {
        return whole + 1;
    }
    return whole;
}

std::optional<VrelLargeImageQuestion> _vrel_large_image_question(
    std::int64_t width, std::int64_t height, std::string_view owner_language,
    const InitialLanguageSource& initial_language) {
    try {
        // Checked before the casts below, since a negative size would turn into a huge unsigned
        // number.
        if (width <= 0 || height <= 0) {
            return std::nullopt;
        }
        const auto pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
        // The limit itself still passes: 8000 × 6250 is exactly 50,000,000 and asks nothing.
        if (pixels <= VREL_LARGE_IMAGE_PIXELS) {
            return std::nullopt;
        }
        const VrelErrorTexts& texts = _vrel_error_texts(owner_language, initial_language);
        return VrelLargeImageQuestion{
            std::string(texts.large_title),
            fill_error_text(texts.large_text, {{"mp", std::to_string(_vrel_megapixels(pixels))},
                                               {"w", std::to_string(width)},
                                               {"h", std::to_string(height)}}),
        };
    } catch (...) {
        // Best-effort: the photo then opens without asking.
        return std::nullopt;
    }
}

}  // namespace lumivane
