#include "cli/denoise_arguments.h"

#include <gtest/gtest.h>

#include "cli/terminal_progress.h"

namespace lumivane {
namespace {

using Kind = ParsedDenoiseArguments::Kind;

TEST(DenoiseArguments, AcceptsBothForms) {
    ParsedDenoiseArguments parsed =
        parse_denoise_arguments({"--model", "m.onnx", "--strength=40", "in.jpg", "out.png"});
    ASSERT_EQ(parsed.kind, Kind::Run) << parsed.error;
    EXPECT_EQ(parsed.options.model, std::filesystem::path("m.onnx"));
    EXPECT_EQ(parsed.options.strength, 40.0);
    EXPECT_EQ(parsed.options.inputs, std::vector<std::filesystem::path>{"in.jpg"});
    EXPECT_EQ(parsed.options.output, "out.png");
    EXPECT_EQ(denoise_targets(parsed.options), std::vector<std::filesystem::path>{"out.png"});

    parsed =
        parse_denoise_arguments({"--output-dir", "results", "a/beach.jpg", "b.tar.png", "--", "-dash.png"});
    ASSERT_EQ(parsed.kind, Kind::Run) << parsed.error;
    EXPECT_FALSE(parsed.options.model);
    EXPECT_EQ(parsed.options.strength, 100.0);
    EXPECT_EQ(denoise_targets(parsed.options),
              (std::vector<std::filesystem::path>{"results/beach_denoised.png", "results/b.tar_denoised.png",
                                                  "results/-dash_denoised.png"}));
}

TEST(DenoiseArguments, AsksForHelp) {
    EXPECT_EQ(parse_denoise_arguments({"--help"}).kind, Kind::Help);
    EXPECT_EQ(parse_denoise_arguments({"in.png", "-h"}).kind, Kind::Help);
}

TEST(DenoiseArguments, RejectsWhatItCannotRun) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"only-input.png"},
        {"a.png", "b.png", "c.png"},
        {"--output-dir", "out"},
        {"--strength", "101", "a.png", "b.png"},
        {"--strength", "-1", "a.png", "b.png"},
        {"--strength", "ten", "a.png", "b.png"},
        {"--strength", "nan", "a.png", "b.png"},
        {"--strength=", "a.png", "b.png"},
        {"--model"},
        {"--model", "a", "--model", "b", "in.png", "out.png"},
        {"--quality", "9", "a.png", "b.png"},
        {"-x", "a.png", "b.png"},
    };
    for (const auto& arguments : cases) {
        const ParsedDenoiseArguments parsed = parse_denoise_arguments(arguments);
        EXPECT_EQ(parsed.kind, Kind::UsageError) << ::testing::PrintToString(arguments);
        EXPECT_FALSE(parsed.error.empty());
    }
}

TEST(DenoiseArguments, TakesFractionalStrengthsWithinRange) {
    for (const auto& [text, value] :
         std::vector<std::pair<std::string, double>>{{"0", 0.0}, {"37.5", 37.5}, {"100", 100.0}}) {
        const ParsedDenoiseArguments parsed = parse_denoise_arguments({"--strength", text, "a.png", "b.png"});
        ASSERT_EQ(parsed.kind, Kind::Run) << text;
        EXPECT_EQ(parsed.options.strength, value);
    }
}

TEST(TerminalProgress, ShowsTilesPercentAndTimes) {
    EXPECT_EQ(progress_line("beach.jpg", 3, 12, 12.0),
              "beach.jpg: tile 3 of 12, 25 %, elapsed 0:12, remaining 0:36");
    EXPECT_EQ(progress_line("x.png", 4, 4, 3725.0), "x.png: tile 4 of 4, 100 %, elapsed 1:02:05");
    EXPECT_EQ(clock_text(59.6), "1:00");
}

}  // namespace
}  // namespace lumivane
