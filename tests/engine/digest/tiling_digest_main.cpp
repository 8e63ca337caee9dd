// Denoises fixed test photos with the given models and prints a digest of every result, one line
// per photo: "model width x height digest". The Linux and the Windows build run it on the same
// models, and their lines must be the same, which shows that the tiling gives bit for bit the same
// results on both runtimes.
//
//   tiling_digest RUNTIME_FOLDER MODEL.onnx...

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>

#include "engine/denoise_session_cache.h"
#include "engine/onnx_runtime_loader.h"
#include "engine/reference_denoise.h"
#include "engine/tiled_denoiser.h"

namespace {

// FNV-1a over the result's size and pixels.
std::uint64_t digest(const lumivane::Photo& photo) {
    std::uint64_t hash = 14695981039346656037ULL;
    const auto add = [&](std::uint8_t byte) {
        hash ^= byte;
        hash *= 1099511628211ULL;
    };
    for (const int side : {photo.width(), photo.height()}) {
        for (int shift = 0; shift < 32; shift += 8) {
            add(static_cast<std::uint8_t>(static_cast<std::uint32_t>(side) >> shift));
        }
    }
    for (const std::uint8_t byte : photo.pixels()) {
        add(byte);
    }
    return hash;
}

// Sizes below, at and above one tile, and one of several tiles in both directions.
constexpr struct {
    int width;
    int height;
} PHOTO_SIZES[] = {{37, 23}, {512, 512}, {700, 530}, {1100, 1030}};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: tiling_digest RUNTIME_FOLDER MODEL.onnx...\n", stderr);
        return 2;
    }
    try {
        if (!lumivane::load_onnx_runtime(std::filesystem::path(argv[1]))) {
            std::fprintf(stderr, "no ONNX Runtime in %s\n", argv[1]);
            return 1;
        }
        for (int index = 2; index < argc; ++index) {
            const std::filesystem::path model = std::filesystem::path(argv[index]);
            lumivane::DenoiseSessionCache cache(nullptr, [&] { return model; });
            std::atomic<bool> cancel{false};
            Ort::RunOptions run_options;
            const lumivane::DenoiseContext context{
                [&]() -> lumivane::VrelSafeSession& { return cache._get_denoise_session(); }, cancel,
                run_options, [](std::string_view, int, std::int64_t, std::int64_t) {}};
            for (const auto& size : PHOTO_SIZES) {
                const lumivane::Photo photo = lumivane::reference::test_photo(
                    size.width, size.height, static_cast<std::uint32_t>(size.width * 131 + size.height));
                const lumivane::Photo result = lumivane::_run_denoise(photo, context);
                std::printf("%s %d x %d %016llx\n", model.filename().string().c_str(), size.width,
                            size.height, static_cast<unsigned long long>(digest(result)));
            }
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tiling_digest: %s\n", error.what());
        return 1;
    }
    return 0;
}
