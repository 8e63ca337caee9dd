#pragma once
// Which model file the denoiser loads.

#include <filesystem>

namespace lumivane {

// The model file to load: VREL_AI_PATH when it is a file, else the first "*.onnx" file of
// VREL_AI_DIR (names compared case-blind) whose name contains "scunet" once "-" and "_" are
// removed, else VREL_AI_PATH (which then does not exist). Never throws; any failure while looking
// gives VREL_AI_PATH. Called on the UI thread at a job's start and on the worker thread.
std::filesystem::path _resolve_denoise_model_path();

// The same choice for any folder and expected path (what _resolve_denoise_model_path uses).
std::filesystem::path choose_model_file(const std::filesystem::path& model_directory,
                                        const std::filesystem::path& expected_path);

}  // namespace lumivane
