#include "engine/model_choice.h"

#include <algorithm>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "base/utf8_text.h"

namespace lumivane {
namespace {

constexpr std::u32string_view MODEL_EXTENSION = U".onnx";
constexpr std::u32string_view MODEL_NAME_MARK = U"scunet";

// Lower-cases one code point the way a case-blind name comparison needs (ASCII, Latin-1, Latin
// Extended-A pairs, Greek and Cyrillic); other code points stay as they are.
char32_t lower_code_point(char32_t c) {
    if ((c >= U'A' && c <= U'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) {
        return c + 32;
    }
    if (c == 0x178) {
        return 0xFF;
    }
    if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F) {
        const bool odd_pairs = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        const bool is_upper = odd_pairs ? (c % 2 == 1) : (c % 2 == 0);
        return is_upper ? c + 1 : c;
    }
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) {
        return c + 32;
    }
    if (c >= 0x410 && c <= 0x42F) {
        return c + 32;
    }
    if (c >= 0x400 && c <= 0x40F) {
        return c + 80;
    }
    return c;
}

std::u32string lower_name(const std::filesystem::path& name) {
    std::u32string text;
#ifdef _WIN32
    const std::wstring wide = name.wstring();
    for (std::size_t i = 0; i < wide.size(); ++i) {
        char32_t c = wide[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size()) {
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(wide[i + 1]) - 0xDC00);
            ++i;
        }
        text.push_back(c);
    }
#else
    // POSIX names are bytes; UTF-8 decoding keeps the code point order, invalid bytes stand alone.
    text = utf8_code_points(name.native());
#endif
    std::ranges::transform(text, text.begin(), lower_code_point);
    return text;
}

bool names_the_model(std::u32string lowered) {
    std::erase_if(lowered, [](char32_t c) { return c == U'-' || c == U'_'; });
    return lowered.find(MODEL_NAME_MARK) != std::u32string::npos;
}

// The model that the user's folder offers: the expected file, else the first file with the mark.
std::optional<std::filesystem::path> model_in_folder(const ModelLocation& model) {
    try {
        if (std::filesystem::is_regular_file(model.expected_file)) {
            return model.expected_file;
        }
        struct Candidate {
            std::u32string lowered;
            std::filesystem::path path;
        };
        std::vector<Candidate> candidates;
        for (const auto& entry : std::filesystem::directory_iterator(model.folder)) {
            std::u32string lowered = lower_name(entry.path().filename());
            if (lowered.ends_with(MODEL_EXTENSION) && entry.is_regular_file()) {
                candidates.push_back({std::move(lowered), entry.path()});
            }
        }
        std::ranges::sort(candidates, {}, &Candidate::lowered);
        for (const auto& candidate : candidates) {
            if (names_the_model(candidate.lowered)) {
                return candidate.path;
            }
        }
    } catch (const std::exception&) {
        // The checks and the listing throw for a missing or unreadable folder; such a folder offers
        // no model.
    }
    return std::nullopt;
}

bool is_file_quietly(const std::filesystem::path& path) {
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(path, error);
}

}  // namespace

std::filesystem::path _resolve_denoise_model_path(const ModelLocation& model) {
    if (auto chosen = model_in_folder(model)) {
        return *std::move(chosen);
    }
    return is_file_quietly(model.shipped_file) ? model.shipped_file : model.expected_file;
}

}  // namespace lumivane
