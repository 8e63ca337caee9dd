/*
 * Tests what the denoise command decides before and while it works: parsing the arguments, naming
 * the results, refusing photos that are too large and showing progress. parse_denoise_arguments
 * returns a kind, the options and an error text, and denoise_targets derives the output paths from
 * those options. The format tests walk IMAGE_FORMATS instead of a list of their own, so a new
 * format is tested without a change to the loop. The size guard is given the available memory as
 * an argument, which keeps its cases independent of the machine.
 */
#include "cli/denoise_arguments.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "cli/photo_size_guard.h"
#include "cli/terminal_progress.h"
#include "workspace/memory_estimate.h"

namespace lumivane {
namespace {

using Kind = ParsedDenoiseArguments::Kind;

// The two forms are one input with a named output, and a folder that takes results for several
// inputs.
TEST(DenoiseArguments, AcceptsBothForms) {
    ParsedDenoiseArguments parsed =
        parse_denoise_arguments({"--model", "m.onnx", "--strength=40", "in.jpg", "out.png"});
    ASSERT_EQ(parsed.kind, Kind::Run) << parsed.error;
    EXPECT_EQ(parsed.options.model, std::filesystem::path("m.onnx"));
    EXPECT_EQ(parsed.options.strength, 40.0);
    EXPECT_EQ(parsed.options.inputs, std::vector<std::filesystem::path>{"in.jpg"});
    EXPECT_EQ(parsed.options.output, "out.png");
    EXPECT_EQ(denoise_targets(parsed.options), std::vector<std::filesystem::path>{"out.png"});

    // After "--" a word that begins with a dash is an input, so "-dash.png" is not taken for an
    // option.
    parsed =
        parse_denoise_arguments({"--output-dir", "results", "a/beach.jpg", "b.tar.png", "--", "-dash.png"});
    ASSERT_EQ(parsed.kind, Kind::Run) << parsed.error;
    // The model of the first call must not carry over; each call returns its own options.
    EXPECT_FALSE(parsed.options.model);
    EXPECT_EQ(parsed.options.strength, 100.0);
    // The input's folder and its last extension are dropped: "a/beach.jpg" becomes
    // "results/beach_denoised.png", while "b.tar.png" keeps ".tar".
    EXPECT_EQ(denoise_targets(parsed.options),
              (std::vector<std::filesystem::path>{"results/beach_denoised.png", "results/b.tar_denoised.png",
                                                  "results/-dash_denoised.png"}));
}

TEST(DenoiseArguments, AsksForHelp) {
    EXPECT_EQ(parse_denoise_arguments({"--help"}).kind, Kind::Help);
    // One path alone would be a usage error, but the request for help wins.
    EXPECT_EQ(parse_denoise_arguments({"in.png", "-h"}).kind, Kind::Help);
}

TEST(DenoiseArguments, RejectsWhatItCannotRun) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"only-input.png"},
        {"a.png", "b.png", "c.png"},
        {"--output-dir", "out"},
        {"--output-dir=", "a.png"},  // an unset variable: the results would land in the current folder
        {"--format", "jpg", "a.png", "b.png"},  // OUTPUT's extension names the format
        {"--strength", "101", "a.png", "b.png"},
        {"--strength", "-1", "a.png", "b.png"},
        {"--strength", "ten", "a.png", "b.png"},
        {"--strength", "nan", "a.png", "b.png"},
        {"--strength=", "a.png", "b.png"},
        {"--model"},
        {"--model", "a", "--model", "b", "in.png", "out.png"},
        {"--quality", "9", "a.png", "b.png"},
        {"-x", "a.png", "b.png"},
        {"--max-megapixels", "0", "a.png", "b.png"},
        {"--max-megapixels", "-5", "a.png", "b.png"},
        {"--max-megapixels", "many", "a.png", "b.png"},
        {"--max-megapixels=inf", "a.png", "b.png"},
        {"--max-megapixels", "5", "--max-megapixels", "6", "a.png", "b.png"},
    };
    for (const auto& arguments : cases) {
        const ParsedDenoiseArguments parsed = parse_denoise_arguments(arguments);
        EXPECT_EQ(parsed.kind, Kind::UsageError) << ::testing::PrintToString(arguments);
        // The kind alone would leave the user without a reason, so each refusal must also carry a
        // text.
        EXPECT_FALSE(parsed.error.empty());
    }
}

TEST(DenoiseArguments, TakesFractionalStrengthsWithinRange) {
    for (const auto& [text, value] :
         std::vector<std::pair<std::string, double>>{{"0", 0.0}, {"37.5", 37.5}, {"100", 100.0}}) {
        const ParsedDenoiseArguments parsed = parse_denoise_arguments({"--strength", text, "a.png", "b.png"});
        ASSERT_EQ(parsed.kind, Kind::Run) << text;
        // Exact comparison is sound here: 0, 37.5 and 100 have exact binary values. The two ends
        // of the range are accepted.
        EXPECT_EQ(parsed.options.strength, value);
    }
}

TEST(DenoiseArguments, TakesAMegapixelCeiling) {
    // Without the option the ceiling stays empty, which is distinct from any number.
    EXPECT_FALSE(parse_denoise_arguments({"a.png", "b.png"}).options.max_megapixels);
    const ParsedDenoiseArguments parsed =
        parse_denoise_arguments({"--max-megapixels=24.5", "a.png", "b.png"});
    ASSERT_EQ(parsed.kind, Kind::Run) << parsed.error;
    EXPECT_EQ(parsed.options.max_megapixels, 24.5);
}

// --format, OUTPUT's extension, the names of the results and the texts that list the formats all
// follow the one table of formats.
TEST(DenoiseArguments, FormatsFollowTheFormatTable) {
    // Collects the first extension of each format the tool writes, joined by "|", to compare with
    // the usage text. First extensions ".png" and ".jpg", for example, give "png|jpg".
    std::string shown_names;
    for (const ImageFormat& format : IMAGE_FORMATS) {
        const std::vector<std::string_view> extensions = extensions_of(format);
        for (const std::string_view extension : extensions) {
            // Drops the leading dot, as --format takes "jpg" where a file name has ".jpg".
            const std::string name(extension.substr(1));
            const ParsedDenoiseArguments by_name =
                parse_denoise_arguments({"--output-dir", "out", "--format", name, "in.png"});
            // Any letter case, as the name of a file may have it.
            std::string upper = name;
            std::ranges::transform(upper, upper.begin(), [](char c) {
                // toupper is undefined for negative values, which a plain char may hold, hence the
                // cast to unsigned char.
                return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            });
            const ParsedDenoiseArguments by_upper_name =
                parse_denoise_arguments({"--output-dir", "out", "--format", upper, "in.png"});
            // Compared with the lower-case result and not with Run, so the check also holds for
            // formats that are refused.
            EXPECT_EQ(by_upper_name.kind, by_name.kind) << upper << ": " << by_upper_name.error;
            EXPECT_EQ(by_upper_name.options.format, by_name.options.format) << upper;
            const ParsedDenoiseArguments by_output =
                parse_denoise_arguments({"in.png", "out" + std::string(extension)});
            // A format in the table that the tool does not write must be refused both as a name
            // and as OUTPUT's extension.
            if (!format.written_by_tool) {
                EXPECT_EQ(by_name.kind, Kind::UsageError) << name;
                EXPECT_EQ(by_output.kind, Kind::UsageError) << name;
                continue;
            }
            ASSERT_EQ(by_name.kind, Kind::Run) << by_name.error;
            EXPECT_EQ(by_name.options.format, format.encoder);
            // The result takes the format's first extension, whichever of its names was given: if
            // ".jpg" stands first, "--format jpeg" still yields "out/in_denoised.jpg".
            EXPECT_EQ(
                denoise_targets(by_name.options),
                std::vector<std::filesystem::path>{"out/in_denoised" + std::string(extensions.front())});
            ASSERT_EQ(by_output.kind, Kind::Run) << by_output.error;
            EXPECT_EQ(by_output.options.format, format.encoder);
            EXPECT_NE(denoise_help_text("models", "shipped.onnx").find(extension), std::string::npos)
                << extension;
        }
        // Outside the loop over extensions, so a format with several of them adds one name.
        if (format.written_by_tool) {
            shown_names += (shown_names.empty() ? "" : "|") + std::string(extensions.front().substr(1));
        }
    }
    EXPECT_NE(denoise_usage_text().find("[--format " + shown_names + "]"), std::string::npos)
        << denoise_usage_text();
    const ParsedDenoiseArguments refused = parse_denoise_arguments({"in.png", "out.bmp"});
    EXPECT_EQ(refused.error,
              "cannot tell the format of \"out.bmp\": name the result .png, .jpg, .jpeg, .webp, "
              ".tif or .tiff");
    EXPECT_EQ(parse_denoise_arguments({"--output-dir", "out", "--format", "gif", "in.png"}).error,
              "--format takes png, jpg, webp or tif, not \"gif\"");
}

TEST(PhotoSizeGuard, RefusesAboveTheCeilingOrBeyondTheMemory) {
    constexpr std::uint64_t GIB = std::uint64_t{1} << 30;
    // Built with the same estimate the guard reports, so a change in the estimate does not break
    // the expected texts.
    const std::string huge_need = memory_text(estimated_photo_memory(60000, 60000));
    const std::string small_need = memory_text(estimated_photo_memory(1000, 1000));
    // 6000 x 4000 is exactly 24.0 megapixels and passes a ceiling of 24. One more row gives
    // 24.006, which is refused although the message rounds it to 24.0. An empty ceiling or an
    // empty available amount switches off that check, so 3600 megapixels pass when neither is
    // known.
    const struct {
        std::int64_t width, height;
        std::optional<double> ceiling;
        std::optional<std::uint64_t> available;
        std::string refusal;  // the start of the reason's distinctive part; empty: accepted
    } cases[] = {
        {6000, 4000, std::nullopt, 16 * GIB, ""},
        {6000, 4000, 24.0, std::nullopt, ""},  // exactly at the ceiling
        {6000, 4001, 24.0, std::nullopt, "(24.0 megapixels), more than --max-megapixels 24"},
        {60000, 60000, std::nullopt, 16 * GIB, "(3600.0 megapixels) and needs about " + huge_need},
        {60000, 60000, std::nullopt, std::nullopt, ""},  // the system does not say
        {1000, 1000, std::nullopt, 5 * 1024 * 1024,
         "not enough memory: the photo has 1000 x 1000 pixels (1.0 megapixels) and needs about " +
             small_need + " of memory, but only 5 MiB is available; nothing written"},
    };
    for (const auto& c : cases) {
        const auto refusal = photo_size_refusal(c.width, c.height, c.ceiling, c.available);
        if (c.refusal.empty()) {
            // The message after the macro is evaluated only on failure, when a refusal exists, so
            // the empty optional is not dereferenced.
            EXPECT_FALSE(refusal) << c.width << " x " << c.height << ": " << *refusal;
        } else {
            ASSERT_TRUE(refusal) << c.width << " x " << c.height;
            EXPECT_NE(refusal->find(c.refusal), std::string::npos) << *refusal;
        }
    }
    // The formats and the model decide: between the cheapest and the costliest need, a JPEG to JPEG
    // with a tiny model fits where a WebP result does not, and a large model does not either.
    const double cheap = estimated_photo_memory(6000, 4000, "JPEG", SaveFormat::Jpeg, 0);
    const double costly = estimated_photo_memory(6000, 4000, "JPEG", SaveFormat::Webp, 0);
    // Stops here if the two needs do not differ in this order, since no amount between them could
    // then tell the formats apart.
    ASSERT_LT(cheap, costly);
    const auto between = static_cast<std::uint64_t>((cheap + costly) / 2);
    EXPECT_FALSE(photo_size_refusal(6000, 4000, std::nullopt, between, {"JPEG", SaveFormat::Jpeg, 0}));
    EXPECT_TRUE(photo_size_refusal(6000, 4000, std::nullopt, between, {"JPEG", SaveFormat::Webp, 0}));
    // The same formats and memory as the accepted call; just the model's size differs, so it alone
    // causes the refusal.
    EXPECT_TRUE(photo_size_refusal(6000, 4000, std::nullopt, between, {"JPEG", SaveFormat::Jpeg, 1U << 30}));
}

TEST(TerminalProgress, ShowsTilesPercentAndTimes) {
    // 3 of 12 tiles are 25 %. They took 12 seconds, so 4 each, and the 9 left need 36.
    EXPECT_EQ(progress_line("beach.jpg", 3, 12, 12.0),
              "beach.jpg: tile 3 of 12, 25 %, elapsed 0:12, remaining 0:36");
    // With no tile left the remaining time is omitted. 3725 seconds are 1 hour, 2 minutes and 5
    // seconds.
    EXPECT_EQ(progress_line("x.png", 4, 4, 3725.0), "x.png: tile 4 of 4, 100 %, elapsed 1:02:05");
    // Rounded to whole seconds before the split into minutes: 59.6 becomes 60 and shows as 1:00,
    // not 0:60.
    EXPECT_EQ(clock_text(59.6), "1:00");
}

}  // namespace
}  // namespace lumivane
