#pragma once
// Shared by the road tests: small photos, waiting for the window, and peeking into saved files.

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/object_remover_app.h"
#include "imaging/image_io.h"
#include "imaging/photo.h"
#include "shell/command_line.h"
#include "support/test_support.h"
#include "workspace/denoise_job.h"
#include "workspace/ui/progress_display.h"
#include "workspace/ui/save_flow.h"
#include "workspace/ui/sidebar.h"

namespace lumivane::testing {

// The command line of integrated mode, as a host passes it.
inline CommandLineOptions integrated_options(std::string input = {}, std::string output = {}) {
    CommandLineOptions options;
    options.integrated = true;
    options.input_path = std::move(input);
    options.output_path = std::move(output);
    return options;
}

// Long enough for a small photo on a busy machine; the waits end as soon as the condition holds.
inline constexpr int JOB_TIMEOUT_MS = 60000;

// A photo with a different value in every channel of every pixel, so shifts and swaps show.
inline Photo pattern_photo(int width, int height, int seed = 0) {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            auto* p = rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3;
            p[0] = static_cast<std::uint8_t>((x * 7 + y * 3 + seed) % 256);
            p[1] = static_cast<std::uint8_t>((x * 5 + y * 11 + 40 + seed) % 256);
            p[2] = static_cast<std::uint8_t>(((x ^ y) * 13 + 90 + seed) % 256);
        }
    }
    return Photo(width, height, std::move(rgb));
}

// A smooth photo, for the lossy formats: their error stays small on gentle gradients.
inline Photo smooth_photo(int width, int height) {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            auto* p = rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3;
            p[0] = static_cast<std::uint8_t>(40 + x * 160 / width);
            p[1] = static_cast<std::uint8_t>(60 + y * 140 / height);
            p[2] = static_cast<std::uint8_t>(90 + (x + y) * 100 / (width + height));
        }
    }
    return Photo(width, height, std::move(rgb));
}

inline std::filesystem::path write_photo(const std::filesystem::path& path, const Photo& photo) {
    save_photo(photo, path);
    return path;
}

// A BMP whose header names a size but which holds no pixels: enough to be asked about, never decodable.
inline std::filesystem::path write_bmp_header_only(const std::filesystem::path& path, std::int32_t width,
                                                   std::int32_t height) {
    std::string bytes(54, '\0');
    auto put32 = [&](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
        }
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(2, 54);
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(width));
    put32(22, static_cast<std::uint32_t>(height));
    bytes[26] = 1;   // planes
    bytes[28] = 24;  // bits per pixel
    write_file(path, bytes);
    return path;
}

inline std::string status_of(const ObjectRemoverApp& app) {
    return app.panel().sidebar().status_label() ? app.panel().sidebar().status_label()->text().toStdString()
                                                : std::string();
}

inline bool wait_for(const std::function<bool()>& condition, int timeout_ms = JOB_TIMEOUT_MS) {
    return QTest::qWaitFor(condition, timeout_ms);
}

// Runs one denoise job to its end, as the denoise button does.
inline void run_denoise_job(ObjectRemoverApp& app) {
    app.panel()._start_denoise();
    ASSERT_TRUE(app.panel().denoise_job().running());
    ASSERT_TRUE(wait_for([&] { return !app.panel().denoise_job().running(); })) << "the job did not finish";
}

// Saves through _save_result and waits until the write has finished on its thread.
inline void save_and_wait(ObjectRemoverApp& app) {
    app.panel().save_flow()._save_result();
    ASSERT_TRUE(wait_for([&] { return !app.panel().save_flow().saving(); })) << "the save did not finish";
}

inline int max_channel_difference(const Photo& a, const Photo& b) {
    EXPECT_EQ(a.width(), b.width());
    EXPECT_EQ(a.height(), b.height());
    int worst = 0;
    const auto pa = a.pixels();
    const auto pb = b.pixels();
    for (std::size_t i = 0; i < pa.size() && i < pb.size(); ++i) {
        worst = std::max(worst, std::abs(int(pa[i]) - int(pb[i])));
    }
    return worst;
}

// ---- the saved files, read at the byte level ----

inline bool is_png(const std::string& bytes) {
    return bytes.starts_with("\x89PNG\r\n\x1a\n");
}
inline bool is_jpeg(const std::string& bytes) {
    return bytes.starts_with("\xFF\xD8\xFF");
}
inline bool is_webp(const std::string& bytes) {
    return bytes.size() > 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP";
}

// PNG colour type from the IHDR chunk: 2 = RGB, 6 = RGBA.
inline int png_colour_type(const std::string& bytes) {
    return static_cast<unsigned char>(bytes.at(25));
}

// Sampling factors (horizontal * 16 + vertical) of each component of a JPEG's frame header.
inline std::vector<int> jpeg_sampling_factors(const std::string& bytes) {
    for (std::size_t i = 2; i + 4 < bytes.size();) {
        if (static_cast<unsigned char>(bytes[i]) != 0xFF) {
            return {};
        }
        const auto marker = static_cast<unsigned char>(bytes[i + 1]);
        const auto length =
            (static_cast<unsigned char>(bytes[i + 2]) << 8) | static_cast<unsigned char>(bytes[i + 3]);
        if (marker >= 0xC0 && marker <= 0xC2) {
            const int components = static_cast<unsigned char>(bytes[i + 9]);
            std::vector<int> factors;
            for (int c = 0; c < components; ++c) {
                factors.push_back(static_cast<unsigned char>(bytes[i + 11 + c * 3]));
            }
            return factors;
        }
        i += 2 + length;
    }
    return {};
}

// True when a WebP file carries an alpha channel (the VP8X header's alpha flag).
inline bool webp_has_alpha(const std::string& bytes) {
    return bytes.size() > 21 && bytes.substr(12, 4) == "VP8X" &&
           (static_cast<unsigned char>(bytes[20]) & 0x10) != 0;
}

}  // namespace lumivane::testing
