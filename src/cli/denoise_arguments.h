#pragma once
// The command line of lumivane-denoise (its own; the desktop program's command line is separate).

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "imaging/image_formats.h"

namespace lumivane {

inline constexpr double DEFAULT_TOOL_STRENGTH = 100.0;

struct DenoiseToolOptions {
    std::optional<std::filesystem::path> model;  // none: the program's own model choice
    double strength = DEFAULT_TOOL_STRENGTH;     // 0..100, as the strength slider
    std::optional<std::filesystem::path> output_directory;
    std::vector<std::filesystem::path> inputs;
    std::filesystem::path output;  // the one target when there is no output folder
    // OUTPUT's format by its name, or with an output folder --format's (PNG unless given).
    SaveFormat format = SaveFormat::Png;
    bool keep_metadata = false;            // --keep-metadata: the photo's EXIF and XMP go into the result too
    std::optional<double> max_megapixels;  // larger photos are refused before decoding
};

struct ParsedDenoiseArguments {
    enum class Kind { Run, Help, Version, UsageError };
    Kind kind = Kind::Run;
    DenoiseToolOptions options;
    std::string error;  // for UsageError
};

// Parses the arguments after the program name. Never throws.
ParsedDenoiseArguments parse_denoise_arguments(const std::vector<std::string>& arguments);

std::string denoise_usage_text();
// The help, naming the places where the model is looked for on this system: the user's model folder
// and the network shipped beside the program.
std::string denoise_help_text(const std::filesystem::path& model_folder,
                              const std::filesystem::path& shipped_model);

// Where a photo's result goes: OUTPUT, or the input's name without its extension plus "_denoised"
// and the format's extension (".png", ".jpg", ".webp" or ".tif") in the output folder.
std::vector<std::filesystem::path> denoise_targets(const DenoiseToolOptions& options);

}  // namespace lumivane
