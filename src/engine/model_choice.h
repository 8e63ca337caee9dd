#pragma once
// Which model file the denoiser loads.

#include <filesystem>

namespace lumivane {

// Where a denoising network is looked for: the model folder and the file expected in it. The window
// and the batch tool make theirs from the program's paths (VREL_AI_DIR, VREL_AI_PATH) and hand it in.
struct ModelLocation {
    std::filesystem::path folder;
    std::filesystem::path expected_file;  // also the path a "model missing" message names

    bool operator==(const ModelLocation&) const = default;
};

// The model file to load: the expected file when it is a file, else the first "*.onnx" file of the
// folder (names compared case-blind) whose name contains "scunet" once "-" and "_" are removed,
// else the expected file (which then does not exist). Never throws; any failure while looking gives
// the expected file. Called on the UI thread at a job's start and on the worker thread.
std::filesystem::path _resolve_denoise_model_path(const ModelLocation& model);

}  // namespace lumivane
