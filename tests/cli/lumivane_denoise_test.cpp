// Runs the built lumivane-denoise on generated photos and models.

#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>
#endif

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/denoise_session_cache.h"
#include "engine/reference_denoise.h"
#include "engine/runtime_for_tests.h"
#include "imaging/blend.h"
#include "imaging/image_io.h"
#include "imaging/sample_depth.h"
#include "support/tagged_photos.h"
#include "support/test_support.h"

#ifndef _WIN32
extern char** environ;
#endif

namespace lumivane {
namespace {

namespace fs = std::filesystem;
using testing::ProcessResult;

double mean_difference(const Photo& a, const Photo& b) {
    if (a.width() != b.width() || a.height() != b.height()) {
        return 255.0;
    }
    double sum = 0.0;
    for (std::size_t i = 0; i < a.pixels().size(); ++i) {
        sum += std::abs(static_cast<int>(a.pixels()[i]) - static_cast<int>(b.pixels()[i]));
    }
    return sum / static_cast<double>(a.pixels().size());
}

class LumivaneDenoiseTest : public ::testing::Test {
  protected:
    static fs::path program() { return testing::bin_directory() / "lumivane-denoise"; }
    static fs::path model(const std::string& name) { return testing::test_models_directory() / name; }

    ProcessResult run(const std::vector<std::string>& arguments) {
        return testing::run_program(program(), arguments, {"APPDATA=" + (folder_ / "appdata").string()});
    }

    fs::path write_photo(const std::string& name, const Photo& photo) {
        const fs::path path = folder_ / name;
        save_photo(photo, path);
        return path;
    }

    Photo expected_denoise(const Photo& photo, const std::string& model_name) {
        DenoiseSessionCache cache(nullptr, [&] { return model(model_name); });
        return reference::denoise(photo, cache._get_denoise_session());
    }

    testing::RuntimeLoaded runtime_loaded_;
    testing::TemporaryDirectory folder_;
};

TEST_F(LumivaneDenoiseTest, HelpAndUsageErrors) {
    const ProcessResult help = run({"--help"});
    EXPECT_EQ(help.exit_status, 0);
    EXPECT_NE(help.standard_output.find("--output-dir DIR"), std::string::npos);

    for (const auto& arguments :
         std::vector<std::vector<std::string>>{{}, {"--bogus", "a", "b"}, {"--strength", "150", "a", "b"}}) {
        const ProcessResult result = run(arguments);
        EXPECT_EQ(result.exit_status, 2);
        EXPECT_NE(result.standard_error.find("usage: lumivane-denoise"), std::string::npos);
        EXPECT_EQ(result.standard_output, "");
    }
}

// Every kind of model and photo size, compared bit for bit with the tiling rules.
TEST_F(LumivaneDenoiseTest, DenoisesExactlyAsTheTilingRulesSay) {
    const struct {
        const char* model;
        int width, height;
    } cases[] = {
        {"probe_open.onnx", 449, 31},        {"probe_open.onnx", 1, 1},
        {"probe_open.onnx", 300, 1},         {"probe_fixed_256.onnx", 200, 260},
        {"probe_fixed_64.onnx", 41, 97},     {"probe_fixed_16.onnx", 33, 18},
        {"probe_symbolic_64.onnx", 70, 45},  {"probe_height_384.onnx", 100, 400},
        {"scale255_open.onnx", 64, 48},      {"grey_open.onnx", 50, 40},
        {"channel_last_open.onnx", 45, 30},  {"five_dims_open.onnx", 30, 45},
        {"four_channels_open.onnx", 20, 20}, {"nan_specks_fixed_64.onnx", 40, 30},
    };
    for (const auto& c : cases) {
        const Photo photo =
            reference::test_photo(c.width, c.height, static_cast<std::uint32_t>(c.height * 7 + c.width));
        const fs::path input = write_photo("in.png", photo);
        const fs::path output = folder_ / "out" / "result.png";
        const ProcessResult result =
            run({"--model", model(c.model).string(), input.string(), output.string()});
        ASSERT_EQ(result.exit_status, 0) << c.model << ": " << result.standard_error;
        if (std::string(c.model) == "nan_specks_fixed_64.onnx") {
            EXPECT_NE(result.standard_error.find("warning: the model gave not-a-number values"),
                      std::string::npos);
        } else {
            EXPECT_EQ(result.standard_error, "");
        }
        EXPECT_EQ(result.standard_output, output.string() + "\n");
        EXPECT_TRUE(decode_photo(output) == expected_denoise(photo, c.model))
            << c.model << " " << c.width << " x " << c.height;
    }
}

TEST_F(LumivaneDenoiseTest, BlendsByTheStrength) {
    const Photo photo = reference::test_photo(40, 30);
    const fs::path input = write_photo("in.png", photo);
    const Photo denoised = expected_denoise(photo, "probe_open.onnx");
    const struct {
        const char* strength;
        Photo expected;
    } cases[] = {{"0", photo},
                 {"0.05", photo},
                 {"50", blend_photos(photo, denoised, 0.5)},
                 {"99.95", denoised},
                 {"100", denoised}};
    for (const auto& c : cases) {
        const fs::path output = folder_ / "out.png";
        const ProcessResult result = run({"--model", model("probe_open.onnx").string(), "--strength",
                                          c.strength, input.string(), output.string()});
        ASSERT_EQ(result.exit_status, 0) << result.standard_error;
        EXPECT_TRUE(decode_photo(output) == c.expected) << "strength " << c.strength;
    }
}

TEST_F(LumivaneDenoiseTest, WritesEachPhotoIntoTheOutputFolderAndNamesEachFailure) {
    const Photo photo = reference::test_photo(20, 10);
    const fs::path first = write_photo("first.png", photo);
    const fs::path second = write_photo("second.jpg", photo);
    testing::write_file(folder_ / "not-an-image.png", "hello");
    const std::string png = testing::read_file(first);
    testing::write_file(folder_ / "truncated.png", png.substr(0, png.size() / 2));
    const fs::path results = folder_ / "results";

    const ProcessResult result =
        run({"--model", model("identity_open.onnx").string(), "--output-dir", results.string(),
             first.string(), (folder_ / "not-an-image.png").string(), (folder_ / "truncated.png").string(),
             second.string(), (folder_ / "missing.png").string()});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_TRUE(decode_photo(results / "first_denoised.png") == photo);
    EXPECT_TRUE(fs::is_regular_file(results / "second_denoised.png"));
    for (const char* failed : {"not-an-image", "truncated", "missing"}) {
        EXPECT_FALSE(fs::exists(results / (std::string(failed) + "_denoised.png"))) << failed;
        EXPECT_NE(result.standard_error.find((folder_ / failed).string()), std::string::npos)
            << result.standard_error;
    }
    EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(results), fs::directory_iterator()).size(), 2U)
        << "no temporary files are left behind";
}

// In a batch, the warning about black pixels names the photo whose result has them, and no later one.
TEST_F(LumivaneDenoiseTest, TheBlackPixelWarningNamesOnlyThePhotoWithThem) {
    // The model takes the square root of each value less a quarter: only dark values give NaN. One
    // black pixel of 2,400 is few enough for a warning rather than a failure.
    std::vector<std::uint8_t> speck(60 * 40 * 3, 200);
    std::fill_n(speck.begin() + (20 * 60 + 30) * 3, 3, std::uint8_t{0});
    const fs::path dark = write_photo("dark.png", Photo(60, 40, std::move(speck)));
    const fs::path bright =
        write_photo("bright.png", Photo(60, 40, std::vector<std::uint8_t>(60 * 40 * 3, 200)));

    const ProcessResult result = run({"--model", model("nan_output_open.onnx").string(), "--output-dir",
                                      (folder_ / "results").string(), dark.string(), bright.string()});

    ASSERT_EQ(result.exit_status, 0) << result.standard_error;
    const std::string warning = ": warning: the model gave not-a-number values";
    EXPECT_NE(result.standard_error.find(dark.string() + warning), std::string::npos)
        << result.standard_error;
    EXPECT_EQ(result.standard_error.find(bright.string() + warning), std::string::npos)
        << result.standard_error;
}

TEST_F(LumivaneDenoiseTest, NeverWritesOverAnInputPhoto) {
    const fs::path input = write_photo("photo.png", reference::test_photo(20, 10));
    const std::string before = testing::read_file(input);
    fs::create_directories(folder_ / "sub");
    for (const fs::path& output : {input, folder_ / "sub" / ".." / "." / "photo.png"}) {
        const ProcessResult result =
            run({"--model", model("probe_open.onnx").string(), input.string(), output.string()});
        EXPECT_EQ(result.exit_status, 1);
        EXPECT_NE(result.standard_error.find("would replace an input photo"), std::string::npos)
            << result.standard_error;
        EXPECT_EQ(testing::read_file(input), before);
    }
    // In a batch, one photo's result may not replace another input either.
    const fs::path other = write_photo("other_denoised.png", reference::test_photo(8, 8, 3));
    const std::string other_before = testing::read_file(other);
    const ProcessResult batch =
        run({"--model", model("probe_open.onnx").string(), "--output-dir", folder_.path().string(),
             (folder_ / "other.png").string(), other.string()});
    EXPECT_EQ(batch.exit_status, 1);
    EXPECT_EQ(testing::read_file(other), other_before);
}

TEST_F(LumivaneDenoiseTest, BadModelsAndFoldersGiveAClearMessageAndWriteNothing) {
    const fs::path input = write_photo("in.png", reference::test_photo(20, 10));
    testing::write_file(folder_ / "not-onnx.onnx", "this is not a model");
    testing::write_file(folder_ / "a-file", "x");
    const struct {
        fs::path model;
        fs::path output;
        const char* message;
    } cases[] = {
        {folder_ / "not-onnx.onnx", folder_ / "o1.png", "not-onnx.onnx"},
        {model("no_input.onnx"), folder_ / "o2.png", "The AI ONNX file has no image input."},
        {model("second_input_open.onnx"), folder_ / "o3.png", "strength"},
        {model("flat_output_open.onnx"), folder_ / "o4.png", "Unexpected AI output shape: (786432,)"},
        {model("too_small_output_open.onnx"), folder_ / "o5.png", "does not fit the tile"},
        {model("probe_open.onnx"), folder_ / "a-file" / "o6.png", "a-file"},
        {folder_ / "missing.onnx", folder_ / "o7.png", "no denoising model at"},
    };
    for (const auto& c : cases) {
        const ProcessResult result = run({"--model", c.model.string(), input.string(), c.output.string()});
        EXPECT_EQ(result.exit_status, 1) << c.message;
        EXPECT_NE(result.standard_error.find(c.message), std::string::npos) << result.standard_error;
        EXPECT_FALSE(fs::exists(c.output));
    }
}

// The model file is protected like the photos: by its identity, however the output names it.
TEST_F(LumivaneDenoiseTest, NeverWritesOverTheModel) {
    const fs::path input = write_photo("in.png", reference::test_photo(20, 10));
    const fs::path mine = folder_ / "mine.onnx";
    fs::copy_file(model("identity_open.onnx"), mine);
    const std::string before = testing::read_file(mine);
    // Named as the model is, the output is refused for its format before anything else.
    EXPECT_EQ(run({"--model", mine.string(), input.string(), mine.string()}).exit_status, 2);
    EXPECT_EQ(testing::read_file(mine), before);

    // Named as a photo, it is the model's identity that refuses it, however the path is spelled.
    const fs::path as_photo = folder_ / "mine.png";
    fs::copy_file(mine, as_photo);
    fs::create_symlink(as_photo, folder_ / "link.png");
    for (const fs::path& output : {as_photo, folder_ / "." / "mine.png", folder_ / "link.png"}) {
        const ProcessResult result = run({"--model", as_photo.string(), input.string(), output.string()});
        EXPECT_EQ(result.exit_status, 1) << output;
        EXPECT_NE(result.standard_error.find("would replace the model file"), std::string::npos)
            << result.standard_error;
        EXPECT_EQ(testing::read_file(as_photo), before);
    }
}

// A model whose output is NaN or infinite in more than one sample of a thousand has failed: nothing is
// written, status 1 (fewer: the warning, above).
TEST_F(LumivaneDenoiseTest, AModelWithoutFiniteOutputFailsAndWritesNothing) {
    const fs::path input = write_photo("in.png", reference::test_photo(40, 40));
    for (const char* name :
         {"nan_everywhere_open.onnx", "plus_infinity_open.onnx", "minus_infinity_open.onnx",
          "nan_half_percent_fixed_64.onnx", "nan_forty_percent_fixed_64.onnx"}) {
        const fs::path output = folder_ / "out.png";
        const ProcessResult result = run({"--model", model(name).string(), input.string(), output.string()});
        EXPECT_EQ(result.exit_status, 1) << name;
        EXPECT_NE(result.standard_error.find("not finite numbers"), std::string::npos)
            << result.standard_error;
        EXPECT_FALSE(fs::exists(output)) << name;
    }
}

// Without --model: the model of the user's model folder, else the network shipped beside the program.
TEST_F(LumivaneDenoiseTest, WithAnEmptyModelFolderTheShippedNetworkDenoises) {
    const Photo photo = reference::test_photo(20, 10);
    const fs::path input = write_photo("in.png", photo);
    const fs::path model_folder = folder_ / "appdata" / "IN-VRELSOFT-TI" / "AI-Bibliothek";
    fs::create_directories(model_folder);
    const ProcessResult shipped = run({input.string(), (folder_ / "out.png").string()});
    ASSERT_EQ(shipped.exit_status, 0) << shipped.standard_error;
    DenoiseSessionCache cache(nullptr,
                              [] { return testing::bin_directory() / "models" / "lumivane-denoiser.onnx"; });
    EXPECT_TRUE(decode_photo(folder_ / "out.png") == reference::denoise(photo, cache._get_denoise_session()));

    // A model in that folder is found by its name and comes first.
    fs::copy_file(model("identity_open.onnx"), model_folder / "my_scunet.onnx");
    ASSERT_EQ(run({input.string(), (folder_ / "out.png").string()}).exit_status, 0);
    EXPECT_TRUE(decode_photo(folder_ / "out.png") == photo);

    // The help names both places as they are on this system.
    const ProcessResult help = run({"--help"});
    EXPECT_NE(help.standard_output.find(model_folder.string()), std::string::npos) << help.standard_output;
    EXPECT_NE(
        help.standard_output.find((testing::bin_directory() / "models" / "lumivane-denoiser.onnx").string()),
        std::string::npos)
        << help.standard_output;
#ifndef _WIN32
    EXPECT_EQ(help.standard_output.find("%APPDATA%"), std::string::npos);
#endif
}

TEST_F(LumivaneDenoiseTest, WithoutAnyModelItNamesWhereItLooked) {
    fs::create_directories(folder_ / "bin");
    for (const char* file : {"lumivane-denoise", "libonnxruntime.so.1"}) {
        fs::copy_file(testing::bin_directory() / file, folder_ / "bin" / file);
    }
    const fs::path input = write_photo("in.png", reference::test_photo(20, 10));
    const ProcessResult result = testing::run_program(folder_ / "bin" / "lumivane-denoise",
                                                      {input.string(), (folder_ / "out.png").string()},
                                                      {"APPDATA=" + (folder_ / "appdata").string()});
    EXPECT_EQ(result.exit_status, 1);
    for (const fs::path& place : {folder_ / "appdata" / "IN-VRELSOFT-TI" / "AI-Bibliothek",
                                  folder_ / "bin" / "models" / "lumivane-denoiser.onnx"}) {
        EXPECT_NE(result.standard_error.find(place.string()), std::string::npos) << result.standard_error;
    }
    EXPECT_FALSE(fs::exists(folder_ / "out.png"));
}

// The result is in the format that its name asks for, or with an output folder --format's.
// A 16-bit photo keeps its 16 bits through the tool: unchanged at strength 0, through the identity
// model and through a blend of the two; an 8-bit format gets its samples rounded.
TEST_F(LumivaneDenoiseTest, SixteenBitPhotosComeBackWhole) {
    const Photo photo = reference::test_photo16(300, 200);
    const fs::path png = write_photo("in16.png", photo);
    const fs::path tif = write_photo("in16.tif", photo);
    const struct {
        const fs::path& input;
        const char* model;
        const char* strength;
        const char* output;
    } cases[] = {
        {png, "probe_open.onnx", "0", "strength0.png"},
        {png, "identity_open.onnx", "100", "identity.png"},
        {tif, "identity_open.onnx", "100", "identity.tif"},
        {tif, "identity_open.onnx", "50", "blend.png"},
    };
    for (const auto& c : cases) {
        const fs::path output = folder_ / c.output;
        const ProcessResult result = run({"--model", model(c.model).string(), "--strength", c.strength,
                                          c.input.string(), output.string()});
        ASSERT_EQ(result.exit_status, 0) << result.standard_error;
        const Photo written = decode_photo(output);
        EXPECT_EQ(written.depth(), SampleDepth::sixteen) << c.output;
        EXPECT_TRUE(written == photo) << c.output;
    }
    const fs::path jpeg = folder_ / "identity.jpg";
    const ProcessResult result =
        run({"--model", model("identity_open.onnx").string(), png.string(), jpeg.string()});
    ASSERT_EQ(result.exit_status, 0) << result.standard_error;
    const Photo written = decode_photo(jpeg);
    EXPECT_EQ(written.depth(), SampleDepth::eight);
    EXPECT_LT(mean_difference(written, to_eight_bit(photo)), 1.0);
}

TEST_F(LumivaneDenoiseTest, WritesTheFormatThatTheNameAsksFor) {
    const fs::path input = write_photo("in.png", reference::test_photo(20, 10));
    const struct {
        const char* output;                       // nullptr: into the folder "results"
        std::vector<std::string> folder_options;  // with the folder
        const char* written;
        const char* signature;
        bool lossless;
    } cases[] = {
        {"out.tif", {}, "out.tif", "II*", true},
        {"out.TIFF", {}, "out.TIFF", "II*", true},
        {"out.jpeg", {}, "out.jpeg", "\xFF\xD8\xFF", false},
        {"out.webp", {}, "out.webp", "RIFF", false},
        {"out.Png", {}, "out.Png", "\x89PNG", true},
        {nullptr, {"--format", "tif"}, "results/in_denoised.tif", "II*", true},
        {nullptr, {"--format=jpg"}, "results/in_denoised.jpg", "\xFF\xD8\xFF", false},
        {nullptr, {}, "results/in_denoised.png", "\x89PNG", true},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = {"--model", model("identity_open.onnx").string()};
        if (c.output != nullptr) {
            arguments.insert(arguments.end(), {input.string(), (folder_ / c.output).string()});
        } else {
            arguments.insert(arguments.end(), {"--output-dir", (folder_ / "results").string()});
            arguments.insert(arguments.end(), c.folder_options.begin(), c.folder_options.end());
            arguments.push_back(input.string());
        }
        const ProcessResult result = run(arguments);
        ASSERT_EQ(result.exit_status, 0) << c.written << ": " << result.standard_error;
        EXPECT_TRUE(testing::read_file(folder_ / c.written).starts_with(c.signature)) << c.written;
        if (c.lossless) {
            EXPECT_TRUE(decode_photo(folder_ / c.written) == decode_photo(input)) << c.written;
        }
    }
}

// A name whose format the tool does not write is refused before any work, and nothing is written.
TEST_F(LumivaneDenoiseTest, RefusesAnUnknownExtensionBeforeAnyWork) {
    const fs::path input = write_photo("in.png", reference::test_photo(20, 10));
    for (const char* name : {"out.xyz", "out.bmp", "out", "out.png.gif"}) {
        const ProcessResult result =
            run({"--model", (folder_ / "missing.onnx").string(), input.string(), (folder_ / name).string()});
        EXPECT_EQ(result.exit_status, 2) << name;
        EXPECT_NE(result.standard_error.find((folder_ / name).string()), std::string::npos)
            << result.standard_error;
        EXPECT_NE(result.standard_error.find(".tif"), std::string::npos) << result.standard_error;
        EXPECT_EQ(result.standard_error.find("no denoising model"), std::string::npos)
            << result.standard_error;
        EXPECT_FALSE(fs::exists(folder_ / name)) << name;
    }
}

TEST_F(LumivaneDenoiseTest, VersionAndTheStandardStreamsName) {
    const ProcessResult version = run({"--version"});
    EXPECT_EQ(version.exit_status, 0);
    EXPECT_EQ(version.standard_output, "lumivane-denoise " LUMIVANE_PROJECT_VERSION "\n");

    for (const auto& arguments : std::vector<std::vector<std::string>>{{"-", "out.png"}, {"in.png", "-"}}) {
        const ProcessResult dash = run(arguments);
        EXPECT_EQ(dash.exit_status, 2);
        EXPECT_NE(dash.standard_error.find("\"-\""), std::string::npos) << dash.standard_error;
    }
}

// The photo's colour profile and orientation reach the result in each format; at strength 0 the
// pixels are the photo's. Its other metadata only with --keep-metadata.
TEST_F(LumivaneDenoiseTest, TheResultKeepsTheProfileAndTheOrientation) {
    const Photo photo = reference::test_photo(20, 10);
    const std::vector<std::uint8_t> p3 = testing::display_p3_profile();
    const struct {
        const char* extension;
        double tolerance;  // the lossy formats' own error; a colour conversion moves far more
    } cases[] = {{".png", 0.0}, {".jpg", 3.0}, {".webp", 6.0}};
    for (const auto& c : cases) {
        const fs::path input =
            testing::write_tagged_photo(folder_ / (std::string("in") + c.extension), photo, 6);
        const fs::path output = folder_ / (std::string("out") + c.extension);
        const ProcessResult result = run({"--model", model("probe_open.onnx").string(), "--strength", "0",
                                          input.string(), output.string()});
        ASSERT_EQ(result.exit_status, 0) << result.standard_error;
        EXPECT_EQ(testing::file_blob(output, VIPS_META_ICC_NAME), p3) << c.extension;
        EXPECT_EQ(testing::file_orientation(output), 6) << c.extension;
        EXPECT_LE(mean_difference(decode_photo(output), decode_photo(input)), c.tolerance) << c.extension;
    }

    PhotoMetadata with_xmp;
    const std::string xmp = "<x:xmpmeta xmlns:x='adobe:ns:meta/'/>";
    with_xmp.xmp.assign(xmp.begin(), xmp.end());
    const fs::path input = folder_ / "xmp.png";
    save_photo(photo.with_metadata(with_xmp), input, {std::nullopt, KeptMetadata::All});
    for (const bool keep : {false, true}) {
        std::vector<std::string> arguments = {"--model", model("identity_open.onnx").string(), input.string(),
                                              (folder_ / "out.png").string()};
        if (keep) {
            arguments.insert(arguments.begin(), "--keep-metadata");
        }
        ASSERT_EQ(run(arguments).exit_status, 0);
        EXPECT_EQ(testing::file_blob(folder_ / "out.png", VIPS_META_XMP_NAME).empty(), !keep);
    }
}

TEST_F(LumivaneDenoiseTest, WithoutTheRuntimeItSaysWhatIsMissing) {
    fs::create_directories(folder_ / "bin");
    fs::copy_file(program(), folder_ / "bin" / "lumivane-denoise");
    const ProcessResult result =
        testing::run_program(folder_ / "bin" / "lumivane-denoise", {"a.png", "b.png"});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_NE(result.standard_error.find((folder_ / "bin" / "libonnxruntime.so.1").string()),
              std::string::npos)
        << result.standard_error;
}

#ifndef _WIN32
// Starts the tool with `blocked` signals pending-able from the first moment and, when given, its
// standard input read from a file.
pid_t spawn_tool(const std::vector<std::string>& tool_arguments, const sigset_t* blocked = nullptr,
                 const fs::path& standard_input = {}) {
    std::vector<std::string> arguments = {(testing::bin_directory() / "lumivane-denoise").string()};
    arguments.insert(arguments.end(), tool_arguments.begin(), tool_arguments.end());
    std::vector<char*> argv;
    for (auto& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (blocked != nullptr) {
        posix_spawnattr_setsigmask(&attributes, blocked);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string input_path = standard_input.string();
    if (!standard_input.empty()) {
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input_path.c_str(), O_RDONLY, 0);
    }
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return spawned == 0 ? child : -1;
}

int exit_status_of(pid_t child) {
    int status = 0;
    if (waitpid(child, &status, 0) != child) {
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Watches a folder, from its construction on, for a write to a file whose name ends in suffix. The
// system queues each write, so none is missed, however briefly the file lives.
class WriteWatch {
  public:
    WriteWatch(const fs::path& folder, std::string suffix)
        : descriptor_(inotify_init1(IN_CLOEXEC)), suffix_(std::move(suffix)) {
        EXPECT_GE(descriptor_, 0);
        EXPECT_GE(inotify_add_watch(descriptor_, folder.c_str(), IN_MODIFY), 0) << folder;
    }
    ~WriteWatch() { close(descriptor_); }
    WriteWatch(const WriteWatch&) = delete;
    WriteWatch& operator=(const WriteWatch&) = delete;

    // Waits until such a file has been written to, for timeout at most; false when none was by then.
    bool wait(std::chrono::milliseconds timeout) const {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        alignas(inotify_event) char events[4096];
        for (;;) {
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd readable{descriptor_, POLLIN, 0};
            if (left.count() <= 0 || poll(&readable, 1, static_cast<int>(left.count())) <= 0) {
                return false;
            }
            const ssize_t length = read(descriptor_, events, sizeof(events));
            if (length <= 0) {
                return false;
            }
            for (const char* at = events; at < events + length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                if (event->len > 0 && std::string_view(event->name).ends_with(suffix_)) {
                    return true;
                }
                at += sizeof(inotify_event) + event->len;
            }
        }
    }

  private:
    int descriptor_;
    std::string suffix_;
};

// Ctrl+C: the signal is made pending before the program starts (it starts with SIGINT blocked),
// so it arrives as soon as the program watches for it, before the first, slow tile is done.
TEST_F(LumivaneDenoiseTest, AnInterruptCancelsWithStatus130AndWritesNothing) {
    const fs::path input = write_photo("in.png", reference::test_photo(600, 20));
    const fs::path output = folder_ / "out.png";
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGINT);
    const pid_t child =
        spawn_tool({"--model", model("slow_open.onnx").string(), input.string(), output.string()}, &blocked);
    ASSERT_GT(child, 0);
    kill(child, SIGINT);
    EXPECT_EQ(exit_status_of(child), 130);
    EXPECT_FALSE(fs::exists(output));
}

// The first signal ends the tool at once, also while it writes a result: the temporary file beside
// the result goes with it, and no result appears. A closed terminal (SIGHUP) ends it like SIGTERM.
TEST_F(LumivaneDenoiseTest, ASignalDuringTheSaveEndsAtOnceAndLeavesNothingBehind) {
    const fs::path input = write_photo("in.png", reference::test_photo(4000, 3000));
    const fs::path output_folder = folder_ / "results";
    const fs::path output = output_folder / "out.png";
    for (const auto& [signal_number, expected_status] :
         std::vector<std::pair<int, int>>{{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 143}}) {
        fs::create_directories(output_folder);
        const WriteWatch temporary_file(output_folder, ".tmp");
        const pid_t child =
            spawn_tool({"--model", model("identity_open.onnx").string(), input.string(), output.string()});
        ASSERT_GT(child, 0);
        // Wait until the result is being written (its temporary file receives its first bytes), then
        // send the signal.
        const bool saving = temporary_file.wait(std::chrono::seconds(120));
        kill(child, signal_number);
        EXPECT_EQ(exit_status_of(child), expected_status) << "signal " << signal_number;
        ASSERT_TRUE(saving) << "the tool never started writing";
        EXPECT_TRUE(fs::is_empty(output_folder))
            << "something was left beside the result, signal " << signal_number;
        fs::remove_all(output_folder);
    }
}

// Runs the tool with a special file (a device, a pipe, a link to one) as the photo and then as the
// result: each time it is refused, nothing is written, and it stays as it is.
void expect_neither_read_nor_replaced(const fs::path& special, const fs::path& photo,
                                      const fs::path& folder) {
    const fs::path program = testing::bin_directory() / "lumivane-denoise";
    const std::string model = (testing::test_models_directory() / "identity_open.onnx").string();
    const std::string appdata = "APPDATA=" + (folder / "appdata").string();
    const fs::path output = folder / "out.png";
    // A refused input ends at once; the time limit only keeps a regression from hanging the suite.
    const ProcessResult read = testing::run_program(
        program, {"--model", model, special.string(), output.string()}, {appdata}, 60000);
    EXPECT_FALSE(read.timed_out) << special;
    EXPECT_EQ(read.exit_status, 1) << special;
    EXPECT_NE(read.standard_error.find("not a regular file"), std::string::npos) << read.standard_error;
    EXPECT_FALSE(fs::exists(output));

    const ProcessResult written =
        testing::run_program(program, {"--model", model, photo.string(), special.string()}, {appdata}, 60000);
    EXPECT_FALSE(written.timed_out) << special;
    EXPECT_EQ(written.exit_status, 1) << special;
    EXPECT_NE(written.standard_error.find("not a regular file"), std::string::npos) << written.standard_error;
    const fs::file_status status = fs::status(special);
    EXPECT_TRUE(fs::is_fifo(status) || fs::is_character_file(status)) << special << " was replaced";
}

// Nothing but a regular file is read as a photo: a pipe might never deliver, and the decoder would
// wait for good. Nor is a pipe replaced by a result. /dev/stdin taken from a file is a regular file
// and works.
TEST_F(LumivaneDenoiseTest, PipesAreNeitherReadNorReplaced) {
    const fs::path photo = write_photo("in.png", reference::test_photo(20, 10));
    // Named as photos, so that the name's format passes and the file's kind is what refuses them.
    const fs::path pipe = folder_ / "pipe.png";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    fs::create_symlink(pipe, folder_ / "link-to-pipe.png");
    for (const fs::path& special : {pipe, folder_ / "link-to-pipe.png"}) {
        expect_neither_read_nor_replaced(special, photo, folder_.path());
    }

    const fs::path output = folder_ / "from-stdin.png";
    const pid_t child = spawn_tool(
        {"--model", model("identity_open.onnx").string(), "/dev/stdin", output.string()}, nullptr, photo);
    ASSERT_GT(child, 0);
    EXPECT_EQ(exit_status_of(child), 0);
    EXPECT_TRUE(decode_photo(output) == decode_photo(photo));
}

// The same for devices: one like /dev/zero would never end as a photo, one like /dev/null would
// become a plain file if a result replaced it.
TEST_F(LumivaneDenoiseTest, CharacterDevicesAreNeitherReadNorReplaced) {
    const fs::path zero = folder_ / "zero.png";
    const fs::path null = folder_ / "null.png";
    if (mknod(zero.c_str(), S_IFCHR | 0666, makedev(1, 5)) != 0 ||
        mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
        GTEST_SKIP() << "no character devices: only the superuser may make one";
    }
    const fs::path photo = write_photo("in.png", reference::test_photo(20, 10));
    for (const fs::path& special : {zero, null}) {
        expect_neither_read_nor_replaced(special, photo, folder_.path());
    }
    EXPECT_EQ(fs::status(null).type(), fs::file_type::character);
}

// A PNG of signature, header, a few bytes of image data and end: the header claims the size, the
// file holds almost nothing, as a decompression bomb would.
std::string header_only_png(std::uint32_t width, std::uint32_t height) {
    const auto be32 = [](std::uint32_t value) {
        return std::string{static_cast<char>(value >> 24), static_cast<char>(value >> 16),
                           static_cast<char>(value >> 8), static_cast<char>(value)};
    };
    const auto chunk = [&](const std::string& type, const std::string& data) {
        const std::string body = type + data;
        const auto crc = static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
        return be32(static_cast<std::uint32_t>(data.size())) + body + be32(crc);
    };
    const std::string header = be32(width) + be32(height) + std::string{8, 2, 0, 0, 0};  // 8-bit RGB
    const std::string zero_rows(64, '\0');
    std::string deflated(compressBound(zero_rows.size()), '\0');
    uLongf deflated_size = deflated.size();
    compress(reinterpret_cast<Bytef*>(deflated.data()), &deflated_size,
             reinterpret_cast<const Bytef*>(zero_rows.data()), zero_rows.size());
    deflated.resize(deflated_size);
    return "\x89PNG\r\n\x1a\n" + chunk("IHDR", header) + chunk("IDAT", deflated) + chunk("IEND", "");
}

// The header alone decides: a photo that cannot fit into the memory, or is above the ceiling the
// user set, is refused before a single row is decoded.
TEST_F(LumivaneDenoiseTest, PhotosTooLargeForTheMemoryOrTheCeilingAreRefusedBeforeDecoding) {
    testing::write_file(folder_ / "bomb.png", header_only_png(1000000, 1000000));  // 5.7 PiB to work on
    testing::write_file(folder_ / "large.png", header_only_png(60000, 60000));
    const fs::path small = write_photo("small.png", reference::test_photo(20, 10));  // 0.0002 megapixels
    const struct {
        std::vector<std::string> arguments;
        int status;
        const char* message;
    } cases[] = {
        {{(folder_ / "bomb.png").string()}, 1, "(1000000.0 megapixels) and needs about"},
        {{"--max-megapixels", "100", (folder_ / "large.png").string()}, 1, "more than --max-megapixels 100"},
        {{"--max-megapixels=0.0001", small.string()}, 1, "more than --max-megapixels 0.0001"},
        {{"--max-megapixels", "0.0002", small.string()}, 0, ""},
    };
    for (const auto& c : cases) {
        const fs::path output = folder_ / "out.png";
        std::vector<std::string> arguments = {"--model", model("identity_open.onnx").string()};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        arguments.push_back(output.string());
        const ProcessResult result = run(arguments);
        EXPECT_EQ(result.exit_status, c.status) << result.standard_error;
        EXPECT_NE(result.standard_error.find(c.message), std::string::npos) << result.standard_error;
        EXPECT_EQ(fs::exists(output), c.status == 0) << c.message;
        fs::remove(output);
    }
}

// A damaged photo fails with status 1 and writes nothing, and one whose header claims far more than its
// file holds fails before anything is decoded.
TEST_F(LumivaneDenoiseTest, DamagedPhotosFailAndWriteNothing) {
    const std::vector<std::uint8_t> jpeg = encode_photo(reference::test_photo(300, 200), SaveFormat::Jpeg);
    testing::write_file(folder_ / "cut.jpg",
                        std::string(jpeg.begin(), jpeg.begin() + jpeg.size() / 2) + "\xFF\xD9");
    testing::write_file(folder_ / "claims.png", header_only_png(4000, 4000));
    for (const char* name : {"cut.jpg", "claims.png"}) {
        const fs::path output = folder_ / "out.png";
        const ProcessResult result = run(
            {"--model", model("identity_open.onnx").string(), (folder_ / name).string(), output.string()});
        EXPECT_EQ(result.exit_status, 1) << name;
        EXPECT_NE(result.standard_error.find("is damaged"), std::string::npos) << result.standard_error;
        EXPECT_EQ(result.standard_output, "");
        EXPECT_FALSE(fs::exists(output)) << name;
    }
}

// Telemetry of the runtime stays off: a run with a home and a temporary folder of its own leaves no
// event database, no device id and no debug log in them, whatever the environment asked for.
TEST_F(LumivaneDenoiseTest, SendsAndKeepsNoUsageData) {
    const fs::path input = write_photo("in.png", reference::test_photo(20, 10));
    const fs::path home = folder_ / "home";
    const fs::path temporary = folder_ / "tmp";
    fs::create_directories(home);
    fs::create_directories(temporary);
    const ProcessResult result = testing::run_program(
        program(),
        {"--model", model("probe_open.onnx").string(), input.string(), (folder_ / "out.png").string()},
        {"APPDATA=" + (folder_ / "appdata").string(), "HOME=" + home.string(), "TMPDIR=" + temporary.string(),
         "ORT_DISABLE_TELEMETRY=0"});
    ASSERT_EQ(result.exit_status, 0) << result.standard_error;

    // The runtime's client would leave .cache/Microsoft/DeveloperTools/.onnxruntime/onnxruntime.db and
    // deviceid in the home, mat-debug-<pid>.log and .ses in the temporary folder; the tool leaves nothing.
    std::vector<std::string> left;
    for (const fs::path& folder : {home, temporary}) {
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            left.push_back(entry.path().string());
        }
    }
    EXPECT_TRUE(left.empty()) << ::testing::PrintToString(left);
}
#endif

}  // namespace
}  // namespace lumivane
