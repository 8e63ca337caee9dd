#pragma once
// Which model file the denoiser loads.

#include <filesystem>

namespace lumivane {

// Where a denoising network is looked for: the model folder and the file expected in it, then the
// network that ships beside the program. The window and the batch tool make theirs from the
// program's paths (VREL_AI_DIR, VREL_AI_PATH, shipped_model_path()) and hand it in.
struct ModelLocation {
    std::filesystem::path folder;
    std::filesystem::path expected_file;  // also the path a "model missing" message names
    // Serves when the folder holds no model that the choice accepts; empty when nothing ships.
    std::filesystem::path shipped_file{};

    bool operator==(const ModelLocation&) const = default;
};

// The model file to load: the expected file when it is a file, else the first "*.onnx" file of the
// folder (names compared case-blind) whose name contains "scunet" once "-" and "_" are removed,
// else the shipped file when it is a file, else the expected file (which then does not exist). A
// user's own model therefore always comes first. Never throws; a failure while looking in the folder
// counts as finding nothing there. Called on the UI thread at a job's start and on the worker thread.
std::filesystem::path _resolve_denoise_model_path(const ModelLocation& model);

}  // namespace lumivane
