// Entry of lumivane-denoise, the headless batch denoiser.

#include <atomic>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "base/utf8_text.h"
#include "cli/denoise_arguments.h"
#include "cli/denoise_tool.h"
#include "cli/interrupt_watch.h"
#include "engine/onnx_runtime_loader.h"
#include "shell/command_line.h"
#include "shell/paths.h"

#ifdef _WIN32
#include <io.h>
#define LUMIVANE_ISATTY _isatty
#else
#include <unistd.h>
#define LUMIVANE_ISATTY isatty
#endif

namespace {

constexpr int STANDARD_ERROR_DESCRIPTOR = 2;

// Version and usage errors return before the paths are computed or the runtime is loaded, so both
// work on a machine without ONNX Runtime. Help needs the paths but not the runtime.
int run(const std::vector<std::string>& arguments) {
    using namespace lumivane;
    const ParsedDenoiseArguments parsed = parse_denoise_arguments(arguments);
    if (parsed.kind == ParsedDenoiseArguments::Kind::Version) {
        std::cout << "lumivane-denoise " << program_version() << '\n';
        return TOOL_SUCCESS;
    }
    if (parsed.kind == ParsedDenoiseArguments::Kind::UsageError) {
        std::cerr << denoise_usage_text() << "lumivane-denoise: error: " << parsed.error << '\n';
        return TOOL_USAGE_ERROR;
    }

    // Comes before the help text, the runtime loading and the model lookup, which all work with
    // these paths.
    compute_settings_and_runtime_paths();
    if (parsed.kind == ParsedDenoiseArguments::Kind::Help) {
        std::cout << denoise_help_text(VREL_AI_DIR, shipped_model_path());
        return TOOL_SUCCESS;
    }
    // The runtime has to be loaded before the run options below are made, because creating them
    // already calls into it.
    if (!load_onnx_runtime(RUNTIME_BASE_DIRECTORY)) {
        std::cerr << "lumivane-denoise: ONNX Runtime could not be loaded: expected "
                  << path_to_utf8(RUNTIME_BASE_DIRECTORY / onnx_runtime_library_name())
                  << " or the library on the system's library path\n";
        return TOOL_FAILURE;
    }
    const std::optional<std::filesystem::path> model_path = tool_model_path(parsed.options);
    if (!model_path) {
        // A model named on the command line is reported by its own path; otherwise the message
        // names both places that were searched.
        if (parsed.options.model) {
            std::cerr << "lumivane-denoise: no denoising model at " << path_to_utf8(*parsed.options.model)
                      << '\n';
        } else {
            std::cerr << "lumivane-denoise: no denoising model in " << path_to_utf8(VREL_AI_DIR) << " nor at "
                      << path_to_utf8(shipped_model_path()) << " (choose one with --model PATH)\n";
        }
        return TOOL_FAILURE;
    }

    // An interrupt ends the process through the watch, so nothing ever sets this flag here.
    const std::atomic<bool> cancel_requested{false};
    Ort::RunOptions run_options;
    // Progress is shown only when standard error is a terminal, so a log it is redirected to holds
    // failures alone.
    const bool show_progress = LUMIVANE_ISATTY(STANDARD_ERROR_DESCRIPTOR) != 0;
    return run_denoise_photos(parsed.options, *model_path, cancel_requested, run_options,
                              {std::cout, std::cerr, show_progress});
}

}  // namespace

int main(int argc, char** argv) {
    // Threads inherit the signal mask of the thread that starts them, so this precedes the watch
    // thread and all that the runtime may start. The watch takes the signals with sigwait, which
    // needs them blocked.
    lumivane::block_interrupts();
    try {
        lumivane::watch_interrupts();
        return run(lumivane::program_arguments(argc, argv));
    } catch (const std::exception& failure) {
        std::cerr << "lumivane-denoise: " << failure.what() << '\n';
        return lumivane::TOOL_FAILURE;
    }
}
