#include "cli/denoise_tool.h"

#include <algorithm>
#include <chrono>
#include <ostream>

#include "cli/terminal_progress.h"
#include "engine/denoise_session_cache.h"
#include "engine/tiled_denoiser.h"
#include "imaging/blend.h"
#include "imaging/file_identity.h"
#include "imaging/image_io.h"

namespace lumivane {
namespace {

constexpr double FULL_STRENGTH = 0.999;
constexpr double NO_STRENGTH = 0.001;
constexpr double PERCENT = 100.0;
constexpr std::string_view TOOL_NAME = "lumivane-denoise";

class Cancelled {};

void report_failure(std::ostream& error, const std::filesystem::path& input, std::string_view message) {
    error << TOOL_NAME << ": " << input.string() << ": " << message << '\n' << std::flush;
}

}  // namespace

Photo apply_tool_strength(const Photo& photo, const Photo& denoised, double strength) {
    const double amount = std::clamp(strength / PERCENT, 0.0, 1.0);
    if (amount >= FULL_STRENGTH) {
        return denoised;
    }
    if (amount <= NO_STRENGTH) {
        return photo;
    }
    return blend_photos(photo, denoised, amount);
}

int run_denoise_photos(const DenoiseToolOptions& options, const std::filesystem::path& model_path,
                       const std::atomic<bool>& cancel_requested, Ort::RunOptions& run_options,
                       DenoiseToolStreams streams) {
    initialise_image_library();
    DenoiseSessionCache sessions(nullptr, [&] { return model_path; });
    const std::vector<std::filesystem::path> targets = denoise_targets(options);
    std::vector<std::filesystem::path> written;
    bool any_failed = false;

    for (std::size_t index = 0; index < options.inputs.size(); ++index) {
        const std::filesystem::path& input = options.inputs[index];
        const std::filesystem::path& target = targets[index];
        try {
            if (cancel_requested) {
                throw Cancelled();
            }
            if (std::ranges::any_of(options.inputs,
                                    [&](const auto& photo) { return refers_to_same_file(photo, target); })) {
                throw LumivaneError("the result " + target.string() +
                                    " would replace an input photo; nothing written");
            }
            if (std::ranges::any_of(
                    written, [&](const auto& earlier) { return refers_to_same_file(earlier, target); })) {
                throw LumivaneError("the result " + target.string() +
                                    " would replace the result of an earlier photo; nothing written");
            }
            const Photo photo = decode_photo(input);

            const auto started = std::chrono::steady_clock::now();
            const std::string name = input.filename().string();
            DenoiseContext context{[&]() -> VrelSafeSession& { return sessions._get_denoise_session(); },
                                   cancel_requested,
                                   run_options,
                                   {}};
            if (streams.show_progress) {
                context.queue_processing_status = [&](std::string_view, int, std::int64_t done,
                                                      std::int64_t total) {
                    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
                    streams.error << "\r\033[K" << progress_line(name, done, total, elapsed.count())
                                  << std::flush;
                };
            }
            Photo denoised;
            try {
                denoised = _run_denoise(photo, context);
            } catch (...) {
                if (streams.show_progress) {
                    streams.error << "\r\033[K" << std::flush;
                }
                throw;
            }
            if (streams.show_progress) {
                streams.error << '\n' << std::flush;
            }
            const Photo result = apply_tool_strength(photo, denoised, options.strength);
            if (cancel_requested) {
                throw Cancelled();
            }
            save_photo(result, target);
            written.push_back(target);
            streams.out << target.string() << '\n' << std::flush;
        } catch (const Cancelled&) {
            return TOOL_CANCELLED;
        } catch (const DenoiseCancelled&) {
            return TOOL_CANCELLED;
        } catch (const std::bad_alloc&) {
            report_failure(streams.error, input, "not enough memory for this photo");
            any_failed = true;
        } catch (const std::exception& failure) {
            report_failure(streams.error, input, failure.what());
            any_failed = true;
        }
    }
    return any_failed ? TOOL_FAILURE : TOOL_SUCCESS;
}

}  // namespace lumivane
