#pragma once
// Tiled denoising of one photo: overlapping model-sized tiles of the mirror-padded photo, of whose
// results only the centres are kept. Runs on the worker thread of a denoise job. The window includes
// this header through the job's, so the runtime's types appear here only as declarations.

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "base/lumivane_error.h"
#include "engine/model_input.h"
#include "imaging/photo.h"

namespace Ort {
struct RunOptions;
}

namespace lumivane {

class VrelSafeSession;

inline constexpr std::int64_t DENOISE_TILE = 512;
inline constexpr std::int64_t DENOISE_OVERLAP = 32;

// The user cancelled the job.
class DenoiseCancelled : public LumivaneError {
  public:
    DenoiseCancelled() : LumivaneError("Denoising was cancelled.") {}
};

// True when the failure is a DenoiseCancelled, the end of a job the user cancelled.
bool is_cancellation(const std::exception_ptr& failure);

// The positive whole number a shape entry fixes (a size above 0, or a symbolic name that is the
// decimal text of one); nothing when the entry leaves the axis open.
std::optional<std::int64_t> _model_dimension(const ShapeEntry& value);

// How a photo is cut into tiles for a model input shape.
struct TileLayout {
    std::int64_t tile_height = 0;
    std::int64_t tile_width = 0;
    std::int64_t overlap = 0;
    std::int64_t step_height = 0;
    std::int64_t step_width = 0;
    std::int64_t rows = 0;
    std::int64_t columns = 0;
    std::int64_t padded_height = 0;
    std::int64_t padded_width = 0;

    std::int64_t tile_count() const { return rows * columns; }
};

TileLayout denoise_tile_layout(const std::vector<ShapeEntry>& input_shape, std::int64_t photo_height,
                               std::int64_t photo_width);

// Progress after a finished tile: 6 + floor(90 * done / total).
int denoise_progress_target(std::int64_t done, std::int64_t total);

inline constexpr std::string_view DENOISE_RUNNING_KEY = "denoise_running";

// Called on the worker thread after each tile with "denoise_running", the progress target, and the
// counts of tiles done and in all.
using DenoiseStatusCallback = std::function<void(std::string_view message_key, int progress_target,
                                                 std::int64_t done, std::int64_t total)>;

// What a job lends the denoiser: the session, its cancel flag, its run options and status posting.
struct DenoiseContext {
    std::function<VrelSafeSession&()> get_session;
    const std::atomic<bool>& cancel_requested;
    Ort::RunOptions& run_options;
    DenoiseStatusCallback queue_processing_status;
};

// The denoised photo, of the photo's size and depth (a 16-bit photo is read and written at 16 bits,
// each sample divided by 65535 for the model instead of 255). Throws DenoiseCancelled when the job is
// cancelled (before a tile, or when a run fails while the flag is set), otherwise the failure that stopped
// it; a LumivaneError when more than one in a thousand of the result's samples came out of the model
// as NaN or infinite (fewer are kept as the clipping makes them: NaN black). Peak memory: the photo,
// the result and one tile.
Photo _run_denoise(const Photo& photo, const DenoiseContext& context);

}  // namespace lumivane
