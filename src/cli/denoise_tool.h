#pragma once
// The work of lumivane-denoise once its command line is parsed: each photo read, denoised, blended
// by the strength and written beside nothing it must not touch.

#include <onnxruntime_cxx_api.h>

#include <atomic>
#include <filesystem>
#include <iosfwd>
#include <optional>

#include "cli/denoise_arguments.h"
#include "imaging/photo.h"

namespace lumivane {

inline constexpr int TOOL_SUCCESS = 0;
inline constexpr int TOOL_FAILURE = 1;
inline constexpr int TOOL_USAGE_ERROR = 2;
inline constexpr int TOOL_CANCELLED = 130;

struct DenoiseToolStreams {
    std::ostream& out;    // one line per written result: its path
    std::ostream& error;  // failures, and progress when show_progress
    bool show_progress = false;
};

// The model file to use, in this order: --model; the model that the user's model folder holds (the
// window's choice); the network shipped beside the program. Nothing when the chosen one is no file.
std::optional<std::filesystem::path> tool_model_path(const DenoiseToolOptions& options);

// Runs the photos with the given model file; the runtime must be loaded. Returns TOOL_SUCCESS,
// TOOL_FAILURE when any photo failed, or TOOL_CANCELLED once cancel_requested was seen (nothing
// more is written then).
int run_denoise_photos(const DenoiseToolOptions& options, const std::filesystem::path& model_path,
                       const std::atomic<bool>& cancel_requested, Ort::RunOptions& run_options,
                       DenoiseToolStreams streams);

}  // namespace lumivane
