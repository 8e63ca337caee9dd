// The image layer on a 24-megapixel photo (6000 x 4000): the fitted preview draw (Lanczos with a
// reducing gap of 3.0 into a 1600 x 1000 canvas), the strength blend, the 100 % view's cut-out and,
// for information, decoding and the three result encoders.
//
// bench_imaging [--no-encoders] [resize_ms=N blend_ms=N] [png_ms_I=N png_bytes_I=N ...] [PHOTO ...]:
// the optional figures are Pillow's times for the same work (bench/pillow_reference.py); the program
// then prints the ratios against the goal of at most a third of Pillow's time. Each PHOTO (a real
// photograph) is saved as PNG from its RGBA pixels and compared with Pillow's default PNG save of the
// same photo (figures numbered from 1 in the order of the photos): the goal is a file no larger than
// Pillow's, written in at most half Pillow's time.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "imaging/blend.h"
#include "imaging/image_io.h"
#include "imaging/resample.h"

namespace {

using lumivane::Photo;

constexpr int WIDTH = 6000;
constexpr int HEIGHT = 4000;
constexpr int CANVAS_WIDTH = 1600;
constexpr int CANVAS_HEIGHT = 1000;
constexpr int RUNS = 5;
constexpr double GOAL_RATIO = 1.0 / 3.0;
constexpr int PNG_RUNS = 3;
constexpr double PNG_TIME_GOAL_RATIO = 0.5;
constexpr double PNG_SIZE_GOAL_RATIO = 1.0;

// Smooth ramps plus noise: photo-like enough for the encoders, the same kind as Pillow's side.
Photo test_photo(std::uint32_t seed) {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(WIDTH) * HEIGHT * 3);
    std::uint32_t state = 2463534242U + seed;
    std::size_t i = 0;
    for (int y = 0; y < HEIGHT; ++y) {
        for (int x = 0; x < WIDTH; ++x) {
            const int base[3] = {x * 255 / WIDTH, y * 255 / HEIGHT, (x + y) * 255 / (WIDTH + HEIGHT)};
            for (const int value : base) {
                state ^= state << 13;
                state ^= state >> 17;
                state ^= state << 5;
                rgb[i++] =
                    static_cast<std::uint8_t>(std::clamp(value + static_cast<int>(state % 41) - 20, 0, 255));
            }
        }
    }
    return Photo(WIDTH, HEIGHT, std::move(rgb));
}

double milliseconds_of(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double best_of(int runs, const std::function<void()>& work) {
    double best = 1e300;
    for (int run = 0; run < runs; ++run) {
        best = std::min(best, milliseconds_of(work));
    }
    return best;
}

std::map<std::string, double> pillow_figures(int argc, char** argv) {
    std::map<std::string, double> figures;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const auto equals = argument.find('=');
        if (equals != std::string::npos) {
            figures[argument.substr(0, equals)] = std::strtod(argument.c_str() + equals + 1, nullptr);
        }
    }
    return figures;
}

// The arguments that are neither options nor figures: the photos of the PNG comparison.
std::vector<std::filesystem::path> png_photos(int argc, char** argv) {
    std::vector<std::filesystem::path> photos;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind("--", 0) != 0 && argument.find('=') == std::string::npos) {
            photos.emplace_back(argument);
        }
    }
    return photos;
}

// Saves each photo as PNG (best of PNG_RUNS, as on Pillow's side: a shared machine's timings vary
// by a fifth from run to run) and sets it beside Pillow's default save of the same photo.
void compare_png_with_pillow(const std::vector<std::filesystem::path>& photos,
                             const std::map<std::string, double>& pillow) {
    if (photos.empty()) {
        return;
    }
    std::printf(
        "\nPNG of real photos against Pillow's default save (goal: size <= %.0f %%, time <= %.0f %%)\n",
        PNG_SIZE_GOAL_RATIO * 100, PNG_TIME_GOAL_RATIO * 100);
    std::printf("%-34s %6s %9s %9s %8s %8s %6s %6s\n", "photo", "MP", "MB", "Pillow MB", "s", "Pillow s",
                "size", "time");
    for (std::size_t i = 0; i < photos.size(); ++i) {
        const Photo photo = lumivane::decode_photo(photos[i]);
        std::vector<std::uint8_t> encoded;
        double ms = 0;
        for (int run = 0; run < PNG_RUNS; ++run) {
            const double run_ms =
                milliseconds_of([&] { encoded = lumivane::encode_photo(photo, lumivane::SaveFormat::Png); });
            ms = run == 0 ? run_ms : std::min(ms, run_ms);
        }
        const std::string n = std::to_string(i + 1);
        const auto pillow_ms = pillow.find("png_ms_" + n);
        const auto pillow_bytes = pillow.find("png_bytes_" + n);
        const double megapixels = static_cast<double>(photo.width()) * photo.height() / 1e6;
        const double megabytes = static_cast<double>(encoded.size()) / 1e6;
        const std::string name = photos[i].filename().string().substr(0, 34);
        if (pillow_ms == pillow.end() || pillow_bytes == pillow.end()) {
            std::printf("%-34s %6.1f %9.2f %9s %8.2f\n", name.c_str(), megapixels, megabytes, "-", ms / 1000);
            continue;
        }
        const double size_ratio = static_cast<double>(encoded.size()) / pillow_bytes->second;
        const double time_ratio = ms / pillow_ms->second;
        std::printf("%-34s %6.1f %9.2f %9.2f %8.2f %8.2f %5.3f%s %5.2f%s\n", name.c_str(), megapixels,
                    megabytes, pillow_bytes->second / 1e6, ms / 1000, pillow_ms->second / 1000, size_ratio,
                    size_ratio <= PNG_SIZE_GOAL_RATIO ? " " : "!", time_ratio,
                    time_ratio <= PNG_TIME_GOAL_RATIO ? " " : "!");
    }
    std::printf("(! marks a ratio that misses its goal)\n");
}

void report(const char* what, double ms, const std::map<std::string, double>& pillow,
            const char* pillow_key) {
    const auto found = pillow.find(pillow_key);
    if (found == pillow.end() || found->second <= 0) {
        std::printf("%-44s %9.1f ms\n", what, ms);
        return;
    }
    const double ratio = ms / found->second;
    std::printf("%-44s %9.1f ms   Pillow %7.1f ms   ratio %.2f (goal <= %.2f: %s)\n", what, ms, found->second,
                ratio, GOAL_RATIO, ratio <= GOAL_RATIO ? "met" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
    const auto pillow = pillow_figures(argc, argv);
    lumivane::initialise_image_library();
    std::printf("Image layer on a %d x %d photo (best of %d runs unless noted)\n", WIDTH, HEIGHT, RUNS);
    const Photo photo = test_photo(1);
    const Photo denoised = test_photo(2);

    const double scale =
        std::min(static_cast<double>(CANVAS_WIDTH) / WIDTH, static_cast<double>(CANVAS_HEIGHT) / HEIGHT);
    const int fitted_width = std::max(1, static_cast<int>(std::lround(WIDTH * scale)));
    const int fitted_height = std::max(1, static_cast<int>(std::lround(HEIGHT * scale)));
    const double resize_ms =
        best_of(RUNS, [&] { lumivane::resize_for_display(photo, fitted_width, fitted_height); });
    char label[96];
    std::snprintf(label, sizeof label, "fitted draw resize to %d x %d", fitted_width, fitted_height);
    report(label, resize_ms, pillow, "resize_ms");

    const double blend_ms = best_of(RUNS, [&] { lumivane::blend_photos(photo, denoised, 0.37); });
    report("strength blend at 37 %", blend_ms, pillow, "blend_ms");

    const double crop_ms =
        best_of(RUNS, [&] { lumivane::crop_photo(photo, 2200, 1500, CANVAS_WIDTH, CANVAS_HEIGHT); });
    report("100 % view cut-out 1600 x 1000", crop_ms, pillow, "");

    if (std::find(argv + 1, argv + argc, std::string("--no-encoders")) != argv + argc) {
        compare_png_with_pillow(png_photos(argc, argv), pillow);
        return 0;
    }
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "lumivane-bench-imaging";
    std::filesystem::create_directories(folder);
    struct Encoder {
        const char* what;
        lumivane::SaveFormat format;
        const char* file;
    };
    for (const Encoder& encoder :
         {Encoder{"encode PNG (one run)", lumivane::SaveFormat::Png, "photo.png"},
          Encoder{"encode JPEG q95 4:4:4 (one run)", lumivane::SaveFormat::Jpeg, "photo.jpg"},
          Encoder{"encode WebP q95 (one run)", lumivane::SaveFormat::Webp, "photo.webp"}}) {
        std::vector<std::uint8_t> encoded;
        const double ms = milliseconds_of([&] { encoded = lumivane::encode_photo(photo, encoder.format); });
        char line[96];
        std::snprintf(line, sizeof line, "%s, %.1f MB", encoder.what,
                      static_cast<double>(encoded.size()) / 1e6);
        report(line, ms, pillow, "");
        if (encoder.format == lumivane::SaveFormat::Jpeg) {
            lumivane::save_photo(photo, folder / encoder.file);
            const double decode_ms = best_of(1, [&] { lumivane::decode_photo(folder / encoder.file); });
            report("decode that JPEG (one run)", decode_ms, pillow, "");
        }
    }
    std::filesystem::remove_all(folder);
    compare_png_with_pillow(png_photos(argc, argv), pillow);
    return 0;
}
