#pragma once
// Loads ONNX Runtime at run time, so the program starts (and runs without denoising) when it is
// missing. Every other engine file talks to the runtime through the Ort:: API set up here.

#include <filesystem>

namespace lumivane {

// Loads the runtime library from base_directory first, then from the system's library path, and
// initialises the Ort:: API with it. Returns whether the runtime is usable; never throws. Call it
// during start-up before any other thread uses the runtime; later calls return the first answer.
// Sets ORT_DISABLE_TELEMETRY=1 in the process's environment first, so the runtime sends nothing.
bool load_onnx_runtime(const std::filesystem::path& base_directory);

// True when load_onnx_runtime succeeded (the array facility is built in, so only the runtime counts).
bool denoising_runtime_available();

// The runtime's library file name on this platform ("libonnxruntime.so.1", "onnxruntime.dll").
const char* onnx_runtime_library_name();

}  // namespace lumivane
