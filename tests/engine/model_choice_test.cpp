/*
 * Builds small model folders in a temporary directory and checks which path
 * _resolve_denoise_model_path picks from them. Together the tests fix an order: the expected name,
 * then the first accepted name in the folder, then the shipped network if it is a file, and last
 * the expected path even though nothing is there. The files hold placeholder text, so the choice
 * must rest on names and on what exists, not on contents.
 */
#include "engine/model_choice.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/test_support.h"

namespace lumivane {
namespace {

namespace fs = std::filesystem;

// Names are compared in lower case, which matters for '_': it sorts after 'S' but before 'a'. So
// "scunet_b.onnx" comes before "SCUNETa.onnx", while a plain byte comparison would put the capital
// S first. Hyphens and underscores are dropped when looking for "scunet", but a dot is not, so
// "sc.unet.onnx" does not match.
TEST(ModelChoice, PicksByTheExpectedNameThenByTheFirstScunetFile) {
    const struct {
        const char* what;
        std::vector<std::string> files;
        std::vector<std::string> folders;
        std::string expected;  // empty: the expected path
    } cases[] = {
        {"expected name wins over earlier matches",
         {"a-scunet.onnx", "SCUNet-GAN.onnx", "0scunet.onnx"},
         {},
         "SCUNet-GAN.onnx"},
        {"case and underscores are ignored", {"scunet_gan_v2.ONNX"}, {}, "scunet_gan_v2.ONNX"},
        {"an underscore inside the name is ignored", {"SCU_Net-x.onnx"}, {}, "SCU_Net-x.onnx"},
        {"first in name order", {"b-scunet.onnx", "a_sc-unet.onnx"}, {}, "a_sc-unet.onnx"},
        {"order ignores letter case",
         {"b-scunet.onnx", "A-scunet.onnx", "c-scunet.onnx"},
         {},
         "A-scunet.onnx"},
        {"lower-cased order puts '_' before letters", {"SCUNETa.onnx", "scunet_b.onnx"}, {}, "scunet_b.onnx"},
        {"folders are skipped", {"y-scunet.onnx"}, {"x-scunet.onnx"}, "y-scunet.onnx"},
        {"other extensions are skipped", {"scunet.onnx.bak", "scunet.pth"}, {}, ""},
        {"names without scunet are skipped", {"denoiser.onnx", "sc.unet.onnx"}, {}, ""},
        {"empty folder", {}, {}, ""},
    };
    for (const auto& c : cases) {
        // A new directory for each case, so that files of an earlier case cannot be picked in a
        // later one.
        testing::TemporaryDirectory root;
        const fs::path directory = root / "AI-Bibliothek";
        fs::create_directories(directory);
        for (const auto& file : c.files) {
            testing::write_file(directory / file, "model");
        }
        for (const auto& folder : c.folders) {
            fs::create_directories(directory / folder);
        }
        // This path is both the first candidate and the answer when nothing matches, so the cases
        // with an empty expected name get back a path to a file that does not exist.
        const fs::path expected_path = directory / "SCUNet-GAN.onnx";
        const fs::path expected = c.expected.empty() ? expected_path : directory / c.expected;
        EXPECT_EQ(_resolve_denoise_model_path({directory, expected_path}), expected) << c.what;
    }
}

// Even the parent folder is missing here; the lookup must fall back quietly instead of throwing a
// filesystem error.
TEST(ModelChoice, AMissingFolderGivesTheExpectedPath) {
    testing::TemporaryDirectory root;
    const fs::path directory = root / "missing" / "AI-Bibliothek";
    EXPECT_EQ(_resolve_denoise_model_path({directory, directory / "SCUNet-GAN.onnx"}),
              directory / "SCUNet-GAN.onnx");
}

// Guards against remembering the first answer: the same ModelLocation gives the fallback while the
// folder is missing, and the new file once it has been written. A user can therefore add a model
// while the program runs.
TEST(ModelChoice, LooksInTheGivenFolderAgainAtEachCall) {
    testing::TemporaryDirectory root;
    const ModelLocation model{root / "AI-Bibliothek", root / "AI-Bibliothek" / "SCUNet-GAN.onnx"};
    EXPECT_EQ(_resolve_denoise_model_path(model), model.expected_file);
    testing::write_file(model.folder / "my-SCUNet.onnx", "model");
    EXPECT_EQ(_resolve_denoise_model_path(model), model.folder / "my-SCUNet.onnx");
}

TEST(ModelChoice, TheShippedNetworkServesOnlyWhenTheFolderOffersNoModel) {
    const struct {
        const char* what;
        std::vector<std::string> files;  // in the model folder; none: the folder does not exist
        bool shipped_exists;
        std::string expected;  // a file of the folder, "shipped", or empty: the expected path
    } cases[] = {
        {"no model folder at all", {}, true, "shipped"},
        {"a folder without any accepted name", {"denoiser.onnx", "notes.txt"}, true, "shipped"},
        {"the user's own SCUNet-GAN.onnx comes first", {"SCUNet-GAN.onnx"}, true, "SCUNet-GAN.onnx"},
        {"any scunet model of the user's comes first", {"my_scunet.onnx"}, true, "my_scunet.onnx"},
        {"nothing ships and nothing is found", {"denoiser.onnx"}, false, ""},
    };
    for (const auto& c : cases) {
        testing::TemporaryDirectory root;
        const fs::path directory = root / "AI-Bibliothek";
        for (const auto& file : c.files) {
            testing::write_file(directory / file, "model");
        }
        const fs::path shipped = root / "program" / "models" / "lumivane-denoiser.onnx";
        if (c.shipped_exists) {
            testing::write_file(shipped, "network");
        }
        // The shipped path is passed even when the file was not written, so the last case shows
        // that its existence is checked, not just whether a path was given.
        const ModelLocation model{directory, directory / "SCUNet-GAN.onnx", shipped};
        const fs::path expected = c.expected.empty()        ? model.expected_file
                                  : c.expected == "shipped" ? shipped
                                                            : directory / c.expected;
        EXPECT_EQ(_resolve_denoise_model_path(model), expected) << c.what;
    }
}

// Testing for mere existence would accept this folder as a model; the shipped path must be a file
// to count.
TEST(ModelChoice, AFolderInPlaceOfTheShippedNetworkIsNoModel) {
    testing::TemporaryDirectory root;
    const ModelLocation model{root / "AI-Bibliothek", root / "AI-Bibliothek" / "SCUNet-GAN.onnx",
                              root / "lumivane-denoiser.onnx"};
    fs::create_directories(model.shipped_file);
    EXPECT_EQ(_resolve_denoise_model_path(model), model.expected_file);
}

}  // namespace
}  // namespace lumivane
