/*
 * Checks the path of a photo through the denoiser: the model's input shape fixes a tile layout,
 * the photo is mirrored out to that layout, each tile is run, and the results are joined again.
 * The pure helpers for shape, layout, progress and mirroring are tested with worked numbers. Whole
 * runs are then compared bit for bit with a plain reference computation on small test models. The
 * remaining tests cover unusable outputs and cancelling, where the cancel flag decides whether a
 * failed run counts as a cancel.
 */
#include "engine/tiled_denoiser.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>
#include <vector>

#include "engine/denoise_session_cache.h"
#include "engine/mirror_padding.h"
#include "engine/onnx_runtime_loader.h"
#include "engine/onnx_session_runtime.h"
#include "engine/reference_denoise.h"
#include "engine/runtime_for_tests.h"
#include "support/test_support.h"

namespace lumivane {
namespace {

using Shape = std::vector<ShapeEntry>;

// Height and width are left open in two different ways, by a name that is not a number and by an
// entry with no value; both must lead to the default tile size.
Shape open_shape() {
    return {std::int64_t{1}, std::int64_t{3}, std::string("height"), std::monostate{}};
}

// A size counts as fixed only when it is a positive whole number, given as a number or as plain
// digits. Leading zeros are accepted, so "064" gives 64, while a sign, a space or a decimal point
// makes the name an ordinary one.
TEST(ModelDimension, FixesPositiveSizesAndTheirDecimalNames) {
    const struct {
        ShapeEntry entry;
        std::optional<std::int64_t> expected;
    } cases[] = {
        {std::int64_t{256}, 256},
        {std::int64_t{1}, 1},
        {std::int64_t{0}, std::nullopt},
        {std::int64_t{-1}, std::nullopt},
        {std::string("64"), 64},
        {std::string("064"), 64},
        {std::string("0"), std::nullopt},
        {std::string("-8"), std::nullopt},
        {std::string("height"), std::nullopt},
        {std::string(""), std::nullopt},
        {std::string("6 4"), std::nullopt},
        {std::string("64.0"), std::nullopt},
        {std::monostate{}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(_model_dimension(c.entry), c.expected);
    }
}

// The step is the tile less the overlap on both sides, and the photo is covered by whole steps.
// For 600 x 800 that is 512 - 2 * 32 = 448, two rows and two columns, and 2 * 448 + 64 = 960
// padded. The shorter tile side sets the overlap: 64 x 256 gets 12, as 64 x 64 does, while sides
// of 20 and 19 give 1 and 0.
TEST(TileLayoutTest, FollowsTheModelsInputSize) {
    auto fixed = [](std::int64_t h, std::int64_t w) { return Shape{std::int64_t{1}, std::int64_t{3}, h, w}; };
    const struct {
        const char* what;
        Shape shape;
        std::int64_t height, width;
        TileLayout expected;  // tile h/w, overlap, step h/w, rows, columns, padded h/w
    } cases[] = {
        {"worked example", open_shape(), 600, 800, {512, 512, 32, 448, 448, 2, 2, 960, 960}},
        {"smaller than one step", open_shape(), 200, 300, {512, 512, 32, 448, 448, 1, 1, 512, 512}},
        {"exactly one step wide", open_shape(), 10, 448, {512, 512, 32, 448, 448, 1, 1, 512, 512}},
        {"one more than a step", open_shape(), 10, 449, {512, 512, 32, 448, 448, 1, 2, 512, 960}},
        {"fixed 256", fixed(256, 256), 100, 100, {256, 256, 32, 192, 192, 1, 1, 256, 256}},
        {"fixed 64", fixed(64, 64), 100, 100, {64, 64, 12, 40, 40, 3, 3, 144, 144}},
        {"fixed 16", fixed(16, 16), 100, 100, {16, 16, 0, 16, 16, 7, 7, 112, 112}},
        {"fixed 19 gives no overlap", fixed(19, 40), 19, 40, {19, 40, 0, 19, 40, 1, 1, 19, 40}},
        {"fixed 20 gives overlap 1", fixed(20, 20), 18, 18, {20, 20, 1, 18, 18, 1, 1, 20, 20}},
        {"fixed 1 x 1", fixed(1, 1), 2, 3, {1, 1, 0, 1, 1, 2, 3, 2, 3}},
        {"height 384, open width",
         Shape{std::int64_t{1}, std::int64_t{3}, std::int64_t{384}, std::string("w")},
         700,
         500,
         {384, 512, 32, 320, 448, 3, 2, 1024, 960}},
        {"numeric symbolic names",
         Shape{std::int64_t{1}, std::int64_t{3}, std::string("64"), std::string("64")},
         40,
         40,
         {64, 64, 12, 40, 40, 1, 1, 64, 64}},
        {"three dimensions leave both open",
         Shape{std::int64_t{3}, std::int64_t{64}, std::int64_t{64}},
         40,
         40,
         {512, 512, 32, 448, 448, 1, 1, 512, 512}},
        {"last two of five dimensions",
         Shape{std::int64_t{1}, std::int64_t{1}, std::int64_t{3}, std::int64_t{64}, std::int64_t{256}},
         40,
         40,
         {64, 256, 12, 40, 232, 1, 1, 64, 256}},
    };
    for (const auto& c : cases) {
        const TileLayout l = denoise_tile_layout(c.shape, c.height, c.width);
        const TileLayout& e = c.expected;
        // As vectors, all nine numbers of both layouts are printed when any one of them differs.
        EXPECT_EQ(
            std::vector<std::int64_t>({l.tile_height, l.tile_width, l.overlap, l.step_height, l.step_width,
                                       l.rows, l.columns, l.padded_height, l.padded_width}),
            std::vector<std::int64_t>({e.tile_height, e.tile_width, e.overlap, e.step_height, e.step_width,
                                       e.rows, e.columns, e.padded_height, e.padded_width}))
            << c.what;
    }
}

// The target rises by 22 or 23 for each of four tiles and ends at 96, not 100, whatever the number
// of tiles.
TEST(ProgressTarget, RisesWithTheFinishedTiles) {
    EXPECT_EQ(denoise_progress_target(1, 4), 28);
    EXPECT_EQ(denoise_progress_target(2, 4), 51);
    EXPECT_EQ(denoise_progress_target(3, 4), 73);
    EXPECT_EQ(denoise_progress_target(4, 4), 96);
    EXPECT_EQ(denoise_progress_target(1, 1), 96);
}

TEST(MirrorPadding, ReflectsWithoutRepeatingTheEdgeAndRepeatsPeriodically) {
    // a b c d padded by 5 on the left and 6 on the right: b c d c b | a b c d | c b a b c d
    EXPECT_EQ(mirror_index_map(4, 5, 15),
              (std::vector<std::int32_t>{1, 2, 3, 2, 1, 0, 1, 2, 3, 2, 1, 0, 1, 2, 3}));
    // A single sample has no neighbour to reflect, and the usual period of 2 * (n - 1) would be 0,
    // so every position must map to index 0.
    EXPECT_EQ(mirror_index_map(1, 3, 7), (std::vector<std::int32_t>(7, 0)));
    EXPECT_EQ(mirror_index_map(2, 3, 8), (std::vector<std::int32_t>{1, 0, 1, 0, 1, 0, 1, 0}));
    // Padding of 37 and 41 is far longer than any of these axes, so the reflection has to repeat
    // several times on both sides; n + 78 is the full padded length.
    for (std::int64_t n = 1; n < 9; ++n) {
        const std::vector<std::int64_t> expected = reference::reflect_axis(n, 37, 41);
        const std::vector<std::int32_t> map = mirror_index_map(n, 37, n + 78);
        // The map holds 32-bit indices and the reference 64-bit ones, so the map is widened before
        // the comparison.
        EXPECT_EQ(std::vector<std::int64_t>(map.begin(), map.end()), expected) << n;
    }
}

class TiledDenoiserTest : public ::testing::Test {
  protected:
    static std::filesystem::path model(const std::string& name) {
        return testing::test_models_directory() / name;
    }

    // The context refers to the fixture's cancel flag and run options, so a test can set either
    // before or during the call. Statuses are appended and never cleared here, which means they
    // add up over several calls in one test.
    Photo denoise(const Photo& photo, DenoiseSessionCache& cache) {
        DenoiseContext context{[&]() -> VrelSafeSession& { return cache._get_denoise_session(); }, cancel_,
                               run_options_,
                               [&](std::string_view key, int target, std::int64_t done, std::int64_t total) {
                                   statuses_.push_back({std::string(key), target, done, total});
                               }};
        return _run_denoise(photo, context);
    }

    // The cache lives only for this call, so each use creates a new session. Tests that need the
    // session afterwards pass their own cache to the other overload.
    Photo denoise(const Photo& photo, const std::string& model_name) {
        DenoiseSessionCache cache(nullptr, [&] { return model(model_name); });
        return denoise(photo, cache);
    }

    struct Status {
        std::string key;
        int target;
        std::int64_t done;
        std::int64_t total;
        // Lets whole status lists be compared with EXPECT_EQ.
        bool operator==(const Status&) const = default;
    };

    testing::RuntimeLoaded runtime_loaded_;
    // Atomic because one test sets it from its own thread while the denoise reads it on another.
    std::atomic<bool> cancel_{false};
    Ort::RunOptions run_options_;
    std::vector<Status> statuses_;
};

TEST_F(TiledDenoiserTest, MatchesTheWholeArrayComputationBitForBit) {
    // The sizes aim at the borders of the layout: 449 is one column past a step of 448, sides of 1
    // and 2 leave almost nothing to mirror, and 9 x 4 on the 1 x 1 model takes 36 separate tiles.
    // The later models vary the value range, the channel order, the number of dimensions and the
    // sample type of the output.
    const struct {
        const char* model;
        int width, height;
    } cases[] = {
        {"probe_open.onnx", 300, 200},       {"probe_open.onnx", 449, 3},
        {"probe_open.onnx", 1, 1},           {"probe_open.onnx", 5, 1},
        {"probe_open.onnx", 1, 7},           {"probe_open.onnx", 2, 2},
        {"probe_fixed_256.onnx", 450, 130},  {"probe_fixed_64.onnx", 97, 41},
        {"probe_fixed_16.onnx", 40, 37},     {"probe_fixed_16.onnx", 3, 2},
        {"probe_symbolic_64.onnx", 90, 50},  {"probe_symbolic_open.onnx", 30, 20},
        {"probe_height_384.onnx", 460, 700}, {"probe_fixed_1x1.onnx", 9, 4},
        {"scale255_open.onnx", 120, 80},     {"grey_open.onnx", 60, 70},
        {"channel_last_open.onnx", 60, 70},  {"five_dims_open.onnx", 33, 17},
        {"four_channels_open.onnx", 50, 20}, {"double_output_open.onnx", 40, 30},
        {"uint8_output_open.onnx", 40, 30},  {"nan_specks_fixed_64.onnx", 40, 30},
        {"identity_open.onnx", 500, 3},
    };
    for (const auto& c : cases) {
        // The third argument varies with the size, for example 300 * 131 + 200 = 39500, and
        // repeats for the same size, so a failing case can be run again with the same photo.
        const Photo photo =
            reference::test_photo(c.width, c.height, static_cast<std::uint32_t>(c.width * 131 + c.height));
        DenoiseSessionCache cache(nullptr, [&] { return model(c.model); });
        const Photo result = denoise(photo, cache);
        // The cache hands back the session that the denoiser has just used, so both results come
        // from the same model on the same provider. Bit equality could not be expected across
        // different providers.
        const Photo expected = reference::denoise(photo, cache._get_denoise_session());
        ASSERT_EQ(result.width(), c.width);
        ASSERT_EQ(result.height(), c.height);
        EXPECT_TRUE(result == expected) << c.model << " " << c.width << " x " << c.height;
    }
}

TEST_F(TiledDenoiserTest, TheIdentityModelGivesThePhotoBack) {
    // At 700 x 500 this takes two rows and two columns of tiles, so a seam put together wrongly,
    // or a sample that changes on its way to float and back, would show up as a difference.
    const Photo photo = reference::test_photo(700, 500);
    EXPECT_TRUE(denoise(photo, "identity_open.onnx") == photo);
}

// Each 16-bit sample reaches the model as v / 65535 and comes back at 16 bits, over several tiles
// and their mirrored borders.
TEST_F(TiledDenoiserTest, ASixteenBitPhotoComesBackWholeThroughTheIdentityModel) {
    // The sizes give four tiles, a single pixel whose whole border is mirrored from itself, and
    // two tiles that share a photo only three rows high.
    for (const auto& [width, height] : {std::pair{700, 500}, std::pair{1, 1}, std::pair{449, 3}}) {
        const Photo photo = reference::test_photo16(width, height);
        const Photo result = denoise(photo, "identity_open.onnx");
        // Checked first, so that a result reduced to 8 bits is reported as such and not just as a
        // different photo.
        ASSERT_EQ(result.depth(), SampleDepth::sixteen);
        EXPECT_TRUE(result == photo) << width << " x " << height;
    }
}

TEST_F(TiledDenoiserTest, PostsOneStatusPerTileInOrder) {
    // 800 x 600 makes two columns and two rows of 448, hence four tiles and four statuses.
    denoise(reference::test_photo(800, 600), "identity_open.onnx");
    EXPECT_EQ(statuses_, (std::vector<Status>{{"denoise_running", 28, 1, 4},
                                              {"denoise_running", 51, 2, 4},
                                              {"denoise_running", 73, 3, 4},
                                              {"denoise_running", 96, 4, 4}}));
}

TEST_F(TiledDenoiserTest, BadModelsFailWithAClearMessage) {
    // Each case names only the start of the message. In the flat output, 786432 is 3 * 512 * 512,
    // the samples of one whole tile with their dimensions lost.
    const struct {
        const char* model;
        const char* message_start;
    } cases[] = {
        {"no_input.onnx", "The AI ONNX file has no image input."},
        {"flat_output_open.onnx", "Unexpected AI output shape: (786432,)"},
        {"too_small_output_open.onnx", "The AI output (256, 256, 3) does not fit the tile"},
        {"two_channels_open.onnx", "The AI output (2, 512, 3) does not fit the tile"},
        {"channel_last_height_4.onnx", "The AI output (512, 3, 3) does not fit the tile"},
        {"second_input_open.onnx", ""},
    };
    for (const auto& c : cases) {
        try {
            denoise(reference::test_photo(20, 10), c.model);
            ADD_FAILURE() << c.model << " did not fail";
        } catch (const DenoiseCancelled&) {
            ADD_FAILURE() << c.model << " was cancelled";
        } catch (const std::exception& error) {
            EXPECT_TRUE(std::string(error.what()).starts_with(c.message_start))
                << c.model << ": " << error.what();
            EXPECT_STRNE(error.what(), "") << c.model;
        }
    }
    // The photo fits in one tile, and a status is posted only after a tile's output has been
    // accepted, so none of these models may leave one.
    EXPECT_TRUE(statuses_.empty());
}

// More than one sample in a thousand that is NaN or infinite is a broken model: the denoise has failed.
// Fewer are kept as the clipping makes them (nan_specks above, bit for bit).
TEST_F(TiledDenoiserTest, MoreThanATinyShareOfNotFiniteSamplesFails) {
    // The limit of one in a thousand lies between the first two rows: 0.04 % passes and 0.50 %
    // fails. The 80 x 40 photos take two tiles of the 64 model, whose step is 40.
    const struct {
        const char* model;
        int width, height;
        const char* failure;  // nullptr: succeeds
    } cases[] = {
        {"nan_specks_fixed_64.onnx", 80, 40, nullptr},  // 0.04 %: NaN becomes black
        {"nan_half_percent_fixed_64.onnx", 80, 40,
         "The AI output is unusable: 0.50 % of its values are not finite numbers (NaN or infinite)."},
        {"nan_forty_percent_fixed_64.onnx", 80, 40,
         "The AI output is unusable: 40 % of its values are not finite numbers (NaN or infinite)."},
        // NaN wherever a sample is below 0.25: about a third of this photo's samples.
        {"nan_output_open.onnx", 40, 30, "The AI output is unusable: "},
    };
    for (const auto& c : cases) {
        const Photo photo = reference::test_photo(c.width, c.height);
        try {
            const Photo result = denoise(photo, c.model);
            // Getting a photo back is right only for the case with no failure text; for the others
            // this reports the missing error.
            EXPECT_EQ(c.failure, nullptr) << c.model << " did not fail";
            EXPECT_EQ(result.row(5)[7 * 3], 0) << c.model;  // a speck in the first tile's red channel
            // The neighbouring pixel must keep its value, which shows that a NaN sample blackens
            // only itself.
            EXPECT_EQ(result.row(5)[8 * 3], photo.row(5)[8 * 3]) << c.model;
        } catch (const LumivaneError& error) {
            // Must come before the text is compared, because starts_with cannot take a null
            // pointer; the assertion leaves the test first.
            ASSERT_NE(c.failure, nullptr) << c.model << ": " << error.what();
            EXPECT_TRUE(std::string(error.what()).starts_with(c.failure)) << c.model << ": " << error.what();
        }
    }
}

// An output of NaN, plus or minus infinity everywhere would become an all-black or all-white photo:
// the denoise has failed.
TEST_F(TiledDenoiserTest, AnOutputThatIsMostlyNotFiniteFails) {
    // Infinities have to count as not finite just like NaN, since clipping alone would turn them
    // into plain white or black and hide the failure.
    for (const char* name :
         {"nan_everywhere_open.onnx", "plus_infinity_open.onnx", "minus_infinity_open.onnx"}) {
        try {
            // 700 columns need two tiles, and the share is still reported as 100 %, the whole
            // message being compared here.
            denoise(reference::test_photo(700, 20), name);
            ADD_FAILURE() << name << " did not fail";
        } catch (const LumivaneError& error) {
            EXPECT_STREQ(
                error.what(),
                "The AI output is unusable: 100 % of its values are not finite numbers (NaN or infinite).")
                << name;
        }
    }
}

TEST_F(TiledDenoiserTest, ACancelBeforeTheStartRunsNoTile) {
    // The flag is looked at before the first tile as well, so a cancel that arrives early is not
    // lost.
    cancel_ = true;
    EXPECT_THROW(denoise(reference::test_photo(20, 10), "identity_open.onnx"), DenoiseCancelled);
    EXPECT_TRUE(statuses_.empty());
}

TEST_F(TiledDenoiserTest, ACancelBetweenTilesRunsNoFurtherTile) {
    DenoiseSessionCache cache(nullptr, [] { return model("identity_open.onnx"); });
    int runs = 0;
    // Builds its own context because the fixture's callback only records. This one raises the flag
    // from inside the status call, that is, between the end of one tile and the start of the next.
    DenoiseContext context{[&]() -> VrelSafeSession& { return cache._get_denoise_session(); }, cancel_,
                           run_options_,
                           [&](std::string_view, int, std::int64_t, std::int64_t) {
                               ++runs;
                               cancel_ = true;
                           }};
    // 900 columns over a step of 448 make three tiles. The first one posts its status and sets the
    // flag, so two tiles are left that must not run.
    EXPECT_THROW(_run_denoise(reference::test_photo(900, 10), context), DenoiseCancelled);
    EXPECT_EQ(runs, 1);
}

TEST_F(TiledDenoiserTest, ARunFailureIsACancelOnlyWhileTheFlagIsSet) {
    // A terminate request without the cancel flag is an ordinary run failure, passed on unchanged.
    run_options_.SetTerminate();
    try {
        denoise(reference::test_photo(20, 10), "identity_open.onnx");
        FAIL() << "no failure";
    } catch (const DenoiseCancelled&) {
        FAIL() << "reported as cancelled";
    } catch (const Ort::Exception&) {
    }
}

// A session that tells when its run has started and then runs the real model.
class ObservedRuntime : public SessionRuntime {
  public:
    // A promise can be fulfilled only once, which is why the session below remembers that it has
    // already signalled.
    std::promise<void> started;

    // Offering only the CPU means the session starts there, so a terminated run is final and is
    // not repeated on another provider.
    std::vector<std::string> available_providers() const override { return {"CPUExecutionProvider"}; }
    std::unique_ptr<InferenceSession> create_session(const SessionCreationArguments& arguments) override {
        // The session keeps a reference to this runtime, so the runtime must outlive it; the test
        // below declares the runtime before the cache for that reason.
        return std::make_unique<Observed>(*this, onnx_session_runtime().create_session(arguments));
    }

  private:
    struct Observed : InferenceSession {
        Observed(ObservedRuntime& observing_owner, std::unique_ptr<InferenceSession> inner_session)
            : owner(observing_owner), inner(std::move(inner_session)) {}
        std::vector<InputDescription> get_inputs() const override { return inner->get_inputs(); }
        std::vector<Ort::Value> run(const std::vector<std::string>& names, const InputFeeds& feeds,
                                    const Ort::RunOptions& run_options) override {
            // The flag belongs to the session but the promise to the runtime, so only one session
            // of each runtime may be run. Without the flag the second tile's run would throw from
            // set_value.
            if (!signalled) {
                signalled = true;
                // Signalled before the inner run, because that call does not return until the
                // model has finished or been stopped.
                owner.started.set_value();
            }
            return inner->run(names, feeds, run_options);
        }
        ObservedRuntime& owner;
        std::unique_ptr<InferenceSession> inner;
        bool signalled = false;
    };
};

TEST_F(TiledDenoiserTest, ACancelDuringARunStopsItThroughTheTerminateRequest) {
    ObservedRuntime runtime;
    std::future<void> started = runtime.started.get_future();
    DenoiseSessionCache cache(&runtime, [] { return model("slow_open.onnx"); });
    // launch::async is needed: a deferred job would start only at job.get(), and the wait below
    // would never end.
    std::future<void> job =
        std::async(std::launch::async, [&] { denoise(reference::test_photo(600, 20), cache); });
    started.wait();
    // The flag must be set before the terminate request. In the other order the run could fail
    // while the flag is still false and be passed on as an ordinary error.
    cancel_ = true;
    run_options_.SetTerminate();
    // get() throws again here what the job threw on its own thread.
    EXPECT_THROW(job.get(), DenoiseCancelled);
    // 600 columns make two tiles, and no status means that the run was stopped inside the first
    // one and did not reach its end.
    EXPECT_TRUE(statuses_.empty());
}

}  // namespace
}  // namespace lumivane
