/*
 * Denoises photos one after another and sums up the outcome as an exit status. For each photo the
 * loop checks the target, then the size from the header, and then decodes, denoises, blends and
 * saves. A standard exception is reported and the loop goes on to the next photo, while
 * cancellation ends the run. One runtime wrapper and one session cache serve all photos, and the
 * wrapper's flag carries what the sessions saw back to the loop. Saved paths go to streams.out;
 * warnings, failures and progress go to streams.error.
 */
#include "cli/denoise_tool.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <ostream>

#include "base/utf8_text.h"
#include "cli/photo_size_guard.h"
#include "cli/terminal_progress.h"
#include "engine/denoise_session_cache.h"
#include "engine/model_choice.h"
#include "engine/onnx_session_runtime.h"
#include "engine/tiled_denoiser.h"
#include "imaging/blend.h"
#include "imaging/file_identity.h"
#include "imaging/image_io.h"
#include "platform/system_memory.h"
#include "shell/paths.h"

namespace lumivane {
namespace {

constexpr std::string_view TOOL_NAME = "lumivane-denoise";

// Thrown by the loop's own cancel checks. It derives from nothing, so the std::exception handler
// cannot take it for a failed photo.
class Cancelled {};

// ONNX Runtime, noting whether a run's first output held not-a-number values (they become black).
class NanNotingRuntime final : public SessionRuntime {
  public:
    // Stays set once a run has seen such a value, across sessions and runs, until the photo loop
    // clears it.
    bool saw_nan = false;

    std::vector<std::string> available_providers() const override {
        return onnx_session_runtime().available_providers();
    }
    std::unique_ptr<InferenceSession> create_session(const SessionCreationArguments& arguments) override {
        // The session keeps a reference to this runtime, so the runtime must outlive the sessions
        // it creates.
        return std::make_unique<Noting>(*this, onnx_session_runtime().create_session(arguments));
    }

  private:
    struct Noting final : InferenceSession {
        Noting(NanNotingRuntime& noting_owner, std::unique_ptr<InferenceSession> inner_session)
            : owner(noting_owner), inner(std::move(inner_session)) {}
        std::vector<InputDescription> get_inputs() const override { return inner->get_inputs(); }
        std::vector<Ort::Value> run(const std::vector<std::string>& names, const InputFeeds& feeds,
                                    const Ort::RunOptions& run_options) override {
            std::vector<Ort::Value> outputs = inner->run(names, feeds, run_options);
            if (!outputs.empty() && outputs.front().IsTensor()) {
                const auto info = outputs.front().GetTensorTypeAndShapeInfo();
                // The values are read as float, so a tensor of another element type is passed on
                // without being looked at.
                if (info.GetElementType() == ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT) {
                    const float* values = outputs.front().GetTensorData<float>();
                    owner.saw_nan = owner.saw_nan || std::any_of(values, values + info.GetElementCount(),
                                                                 [](float v) { return std::isnan(v); });
                }
            }
            return outputs;
        }
        NanNotingRuntime& owner;
        std::unique_ptr<InferenceSession> inner;
    };
};

void report_failure(std::ostream& error, const std::filesystem::path& input, std::string_view message) {
    error << TOOL_NAME << ": " << path_to_utf8(input) << ": " << message << '\n' << std::flush;
}

bool is_file(const std::filesystem::path& path) {
    std::error_code ignored;
    // The error_code form gives false instead of throwing when the path is missing or cannot be
    // examined.
    return std::filesystem::is_regular_file(path, ignored);
}

}  // namespace

std::optional<std::filesystem::path> tool_model_path(const DenoiseToolOptions& options) {
    if (options.model) {
        // A --model path that is no regular file gives no model at all; there is no fall back to
        // the program's own choice.
        return is_file(*options.model) ? options.model : std::nullopt;
    }
    std::filesystem::path chosen =
        _resolve_denoise_model_path({VREL_AI_DIR, VREL_AI_PATH, shipped_model_path()});
    return is_file(chosen) ? std::optional(std::move(chosen)) : std::nullopt;
}

int run_denoise_photos(const DenoiseToolOptions& options, const std::filesystem::path& model_path,
                       const std::atomic<bool>& cancel_requested, Ort::RunOptions& run_options,
                       DenoiseToolStreams streams) {
    initialise_image_library();
    NanNotingRuntime runtime;
    // Declared after the runtime, so it is destroyed before the runtime its sessions refer to, and
    // outside the loop, so that photos share it.
    DenoiseSessionCache sessions(
        &runtime, [&] { return model_path; }, CoreUse::every_core);
    const std::vector<std::filesystem::path> targets = denoise_targets(options);
    std::error_code no_size;
    const std::uintmax_t model_file_size = std::filesystem::file_size(model_path, no_size);
    // On an error file_size returns the largest possible number, which would spoil the memory
    // estimate, so 0 stands in for it.
    const std::uint64_t model_bytes = no_size ? 0 : model_file_size;
    std::vector<std::filesystem::path> written;
    bool any_failed = false;

    for (std::size_t index = 0; index < options.inputs.size(); ++index) {
        const std::filesystem::path& input = options.inputs[index];
        const std::filesystem::path& target = targets[index];
        try {
            if (cancel_requested) {
                throw Cancelled();
            }
            // Compared with the whole input list, not just this photo: with beach.jpg and
            // beach_denoised.png as inputs in the output folder, the first result would replace
            // the second input.
            if (std::ranges::any_of(options.inputs,
                                    [&](const auto& photo) { return refers_to_same_file(photo, target); })) {
                throw LumivaneError("the result " + path_to_utf8(target) +
                                    " would replace an input photo; nothing written");
            }
            if (std::ranges::any_of(
                    written, [&](const auto& earlier) { return refers_to_same_file(earlier, target); })) {
                throw LumivaneError("the result " + path_to_utf8(target) +
                                    " would replace the result of an earlier photo; nothing written");
            }
            if (refers_to_same_file(model_path, target)) {
                throw LumivaneError("the result " + path_to_utf8(target) +
                                    " would replace the model file; nothing written");
            }
            // The header alone first: a small file may claim more pixels than the memory can hold.
            const ImageSize size = read_image_size(input);
            // Must stay ahead of decode_photo, which needs the memory that this check weighs.
            if (const auto refusal = photo_size_refusal(
                    size.width, size.height, options.max_megapixels, available_memory_bytes(),
                    {read_image_format(input), options.format, model_bytes, size.depth})) {
                throw LumivaneError(*refusal);
            }
            const Photo photo = decode_photo(input);
            for (const std::string& warning : photo.metadata().warnings) {
                report_failure(streams.error, input, "warning: " + warning);
            }

            const auto started = std::chrono::steady_clock::now();
            const std::string name = path_to_utf8(input.filename());
            // The context holds a function instead of a session, so the cache is asked only when
            // the denoiser calls it.
            DenoiseContext context{[&]() -> VrelSafeSession& { return sessions._get_denoise_session(); },
                                   cancel_requested,
                                   run_options,
                                   {}};
            if (streams.show_progress) {
                context.queue_processing_status = [&](std::string_view, int, std::int64_t done,
                                                      std::int64_t total) {
                    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
                    // Goes back to the start of the line and clears it, so a shorter text leaves
                    // no remains of the longer one before.
                    streams.error << "\r\033[K" << progress_line(name, done, total, elapsed.count())
                                  << std::flush;
                };
            }
            Photo denoised;
            // Cleared for each photo; otherwise one photo's warning would be repeated for the ones
            // after it.
            runtime.saw_nan = false;
            try {
                denoised = _run_denoise(photo, context);
            } catch (...) {
                // Wipes the unfinished progress line so that the failure text starts on an empty
                // one; the exception then goes on to the handlers below.
                if (streams.show_progress) {
                    streams.error << "\r\033[K" << std::flush;
                }
                throw;
            }
            if (streams.show_progress) {
                streams.error << '\n' << std::flush;
            }
            if (runtime.saw_nan) {
                report_failure(streams.error, input,
                               "warning: the model gave not-a-number values; those pixels became black");
            }
            const Photo result = blend_at_strength(photo, denoised, options.strength);
            // A last check before anything is written, for a request that arrived after the
            // denoiser had finished.
            if (cancel_requested) {
                throw Cancelled();
            }
            // The photo's colour profile and orientation go with the result, its EXIF and XMP on request.
            const std::vector<std::string> left_out =
                save_photo(result.with_metadata_of(photo), target,
                           {options.format,
                            options.keep_metadata ? KeptMetadata::All : KeptMetadata::ProfileAndOrientation});
            // Warnings do not set any_failed: the photo has been saved and counts as a success.
            for (const std::string& warning : left_out) {
                report_failure(streams.error, input, "warning: " + warning);
            }
            // Only saved results are listed, so a photo that failed does not block its target for
            // a later one.
            written.push_back(target);
            streams.out << path_to_utf8(target) << '\n' << std::flush;
        } catch (const Cancelled&) {
            // Leaves the whole run, not just this photo; results saved earlier stay in place.
            return TOOL_CANCELLED;
        } catch (const DenoiseCancelled&) {
            return TOOL_CANCELLED;
        } catch (const std::bad_alloc&) {
            // Has to stand before the std::exception handler, which would also catch bad_alloc and
            // show its bare what() text.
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
