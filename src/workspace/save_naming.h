#pragma once
// File names of saved results: the language's suffix, the default name the save dialog proposes
// and the PNG name of integrated mode's output.

#include <filesystem>
#include <string>
#include <string_view>

namespace lumivane {

inline constexpr std::string_view FILENAME_SUFFIX_KEY = "filename_suffix_result";
inline constexpr std::string_view FILENAME_SUFFIX_FALLBACK = "_denoised";
// The stem of the default name when no photo path is known.
inline constexpr std::string_view DEFAULT_PHOTO_STEM = "photo";
inline constexpr std::string_view PNG_EXTENSION = ".png";

// The suffix made from a catalog text: blanks trimmed (the fallback when nothing is left), a leading
// "_" ensured, every run of the characters < > : " / \ | ? * and every run of white space replaced by
// one "_". Catalog text and fallback are UTF-8.
std::string filename_suffix_from(std::string_view catalog_text, std::string_view fallback);

// The photo's file name without its last extension (DEFAULT_PHOTO_STEM without a photo), the
// suffix and ".png": beach.jpg with "_denoised" gives beach_denoised.png.
std::filesystem::path default_save_name(const std::filesystem::path& photo_path, std::string_view suffix);

// The integrated output always ends in ".png": a different last extension (compared case-blind) is
// replaced, a missing one added. out.jpg -> out.png, archive.tar.gz -> archive.tar.png, OUT.PNG stays.
std::filesystem::path png_output_path(const std::filesystem::path& output);

}  // namespace lumivane
