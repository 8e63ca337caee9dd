// Runs the built lumivane-denoise on generated photos and models.

#include <gtest/gtest.h>
#ifndef _WIN32
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#endif

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/denoise_session_cache.h"
#include "engine/reference_denoise.h"
#include "engine/runtime_for_tests.h"
#include "imaging/blend.h"
#include "imaging/image_io.h"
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
        {"four_channels_open.onnx", 20, 20}, {"nan_output_open.onnx", 30, 20},
    };
    for (const auto& c : cases) {
        const Photo photo =
            reference::test_photo(c.width, c.height, static_cast<std::uint32_t>(c.height * 7 + c.width));
        const fs::path input = write_photo("in.png", photo);
        const fs::path output = folder_ / "out" / "result.png";
        const ProcessResult result =
            run({"--model", model(c.model).string(), input.string(), output.string()});
        ASSERT_EQ(result.exit_status, 0) << c.model << ": " << result.standard_error;
        if (std::string(c.model) == "nan_output_open.onnx") {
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
// Ctrl+C: the signal is made pending before the program starts (it starts with SIGINT blocked),
// so it arrives as soon as the program watches for it, during the first, slow tile.
TEST_F(LumivaneDenoiseTest, AnInterruptCancelsWithStatus130AndWritesNothing) {
    const fs::path input = write_photo("in.png", reference::test_photo(600, 20));
    const fs::path output = folder_ / "out.png";
    const std::string program_path = program().string();
    std::vector<std::string> arguments = {program_path, "--model", model("slow_open.onnx").string(),
                                          input.string(), output.string()};
    std::vector<char*> argv;
    for (auto& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGINT);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setsigmask(&attributes, &blocked);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, program_path.c_str(), nullptr, &attributes, argv.data(), environ), 0);
    posix_spawnattr_destroy(&attributes);
    kill(child, SIGINT);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);
    EXPECT_FALSE(fs::exists(output));
}

// A second Ctrl+C ends the tool at once, also while it writes a result: the temporary file beside
// the result goes with it, and no result appears.
TEST_F(LumivaneDenoiseTest, ASecondInterruptDuringTheSaveLeavesNothingBehind) {
    const fs::path input = write_photo("in.png", reference::test_photo(4000, 3000));
    const fs::path output_folder = folder_ / "results";
    fs::create_directories(output_folder);
    const fs::path output = output_folder / "out.png";
    const std::string program_path = program().string();
    std::vector<std::string> arguments = {program_path, "--model", model("identity_open.onnx").string(),
                                          input.string(), output.string()};
    std::vector<char*> argv;
    for (auto& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, program_path.c_str(), nullptr, nullptr, argv.data(), environ), 0);

    // Wait until the result is being written (its temporary file exists), then press Ctrl+C twice.
    auto temporary_file_exists = [&] {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(output_folder, error)) {
            if (entry.path().extension() == ".tmp") {
                return true;
            }
        }
        return false;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    bool saving = false;
    while (!saving && std::chrono::steady_clock::now() < deadline) {
        saving = temporary_file_exists();
        if (!saving) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ASSERT_TRUE(saving) << "the tool never started writing";
    kill(child, SIGINT);
    // Two Ctrl+C of the same kind in a row may merge into one; the watch has taken the first by then.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    const bool still_saving = temporary_file_exists();
    kill(child, SIGINT);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(still_saving) << "the save ended before the second Ctrl+C";

    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);
    EXPECT_FALSE(fs::exists(output));
    EXPECT_TRUE(fs::is_empty(output_folder)) << "something was left beside the result";
}
#endif

}  // namespace
}  // namespace lumivane
