// Engine benchmark: (a) tiling overhead of a whole 24 MP denoise over the bare inference runs of its
// tiles, (b) peak resident memory per megapixel at 24 and 100 MP, (c) how fast a cancel stops a
// running tile on the CPU. Run through bench/run_benchmarks.sh; it prints one line per figure.
//
//   bench_engine_denoise                  all three
//   bench_engine_denoise overhead|memory|cancel|overhead-identity
//   bench_engine_denoise memory-child MEGAPIXELS   (one memory measurement, run as its own process)
//   bench_engine_denoise tiles MODEL WIDTH HEIGHT  (one denoise of a photo of that size: the pixels
//       its tiles cover, and the seconds of the whole denoise and of its inference runs alone, for
//       bench/denoise_speed.py's FLOP rate)

#ifdef __linux__
#include <fmt/format.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "engine/denoise_session_cache.h"
#include "engine/onnx_runtime_loader.h"
#include "engine/onnx_session_runtime.h"
#include "engine/tiled_denoiser.h"

namespace {

using namespace lumivane;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Processor time of the whole process: the fair measure on a machine that others share.
double cpu_seconds() {
    timespec now{};
    // This clock sums the time of all threads of the process, so with several busy cores it
    // advances faster than wall time, and the difference of two readings includes the inference
    // library's worker threads.
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

constexpr double BYTES_PER_MIB = 1024.0 * 1024.0;
constexpr int CANCEL_REPEATS = 5;
// Counted from the signal that the first inference run is about to start. It has to be shorter
// than that run, or the cancel would no longer land inside a running tile.
constexpr auto CANCEL_DELAY_INTO_RUN = std::chrono::milliseconds(300);

// Follows the link to the running executable and strips the file name and one folder, so
// /b/bench/tool gives /b. The result doesn't depend on the working directory, but the program must
// sit exactly one folder below the build directory.
fs::path build_directory() {
    return fs::read_symlink("/proc/self/exe").parent_path().parent_path();
}
fs::path test_model(const std::string& name) {
    return build_directory() / "test-models" / name;
}

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A photo of the given size with some structure, filled without a second copy.
Photo make_photo(int width, int height) {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < rgb.size(); ++i) {
        // A linear congruential step with unsigned wrap-around; its top four bits are added below
        // as noise of 0 to 15, fresh for each channel. The base rises by 7 every 24 columns and
        // the cast wraps it modulo 256: column 48 gives 14 plus noise, column 888 gives 259, which
        // is stored as 3 when the noise is 0.
        state = state * 1664525U + 1013904223U;
        rgb[i] =
            static_cast<std::uint8_t>((i / 3 % static_cast<std::size_t>(width)) / 24 * 7 + (state >> 28));
    }
    return Photo(width, height, std::move(rgb));
}

// Linux reports ru_maxrss in KiB. It is the high-water mark of the whole process and never falls,
// even after memory is freed.
long peak_rss_kib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The second field of statm is the resident size in pages; with 4096-byte pages each counts as 4
// KiB. Returns 0 when the file can't be opened or parsed.
long current_rss_kib() {
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) {
            resident = 0;
        }
        std::fclose(statm);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Passes runs through to ONNX Runtime and adds up their time; tells when the first run started.
class TimedRuntime : public SessionRuntime {
  public:
    // Both totals grow with each completed run of this runtime's sessions. They are plain doubles
    // without a lock, so runs must not overlap, and they are read only after the denoise has
    // returned.
    double run_seconds = 0.0;
    double run_cpu_seconds = 0.0;
    std::promise<void> first_run_started;

    std::vector<std::string> available_providers() const override {
        return onnx_session_runtime().available_providers();
    }
    // Wraps the real session in one that keeps a reference to this runtime, so the runtime must
    // outlive its sessions. The measurements ensure this by declaring the runtime before the
    // cache, which is then destroyed first.
    std::unique_ptr<InferenceSession> create_session(const SessionCreationArguments& arguments) override {
        return std::make_unique<Timed>(*this, onnx_session_runtime().create_session(arguments));
    }

  private:
    struct Timed : InferenceSession {
        Timed(TimedRuntime& timing_owner, std::unique_ptr<InferenceSession> inner_session)
            : owner(timing_owner), inner(std::move(inner_session)) {}
        std::vector<InputDescription> get_inputs() const override { return inner->get_inputs(); }
        std::vector<Ort::Value> run(const std::vector<std::string>& names, const InputFeeds& feeds,
                                    const Ort::RunOptions& run_options) override {
            // A promise can be fulfilled only once and a second set_value throws, while a photo
            // takes one run per tile. The flag belongs to the session and the promise to the
            // runtime, so this relies on one running session per runtime.
            if (!signalled) {
                signalled = true;
                owner.first_run_started.set_value();
            }
            const auto start = Clock::now();
            const double cpu_start = cpu_seconds();
            // A run that throws, as a terminated one does, skips the additions below and leaves
            // both totals unchanged.
            auto outputs = inner->run(names, feeds, run_options);
            owner.run_cpu_seconds += cpu_seconds() - cpu_start;
            owner.run_seconds += seconds_since(start);
            return outputs;
        }
        TimedRuntime& owner;
        std::unique_ptr<InferenceSession> inner;
        bool signalled = false;
    };
};

// Hands the denoiser both ways of stopping: the atomic flag, and the run options through which an
// inference run already in progress can be terminated.
Photo denoise(const Photo& photo, DenoiseSessionCache& cache, const std::atomic<bool>& cancel,
              Ort::RunOptions& options) {
    DenoiseContext context{
        [&]() -> VrelSafeSession& { return cache._get_denoise_session(); }, cancel, options, {}};
    return _run_denoise(photo, context);
}

void measure_overhead(const std::string& model) {
    TimedRuntime runtime;
    DenoiseSessionCache cache(&runtime, [&] { return test_model(model); });
    cache._get_denoise_session();  // session creation is not part of a tile's work
    const Photo photo = make_photo(6000, 4000);
    std::atomic<bool> cancel{false};
    Ort::RunOptions options;
    const auto start = Clock::now();
    const double cpu_start = cpu_seconds();
    const Photo result = denoise(photo, cache, cancel, options);
    const double whole_cpu = cpu_seconds() - cpu_start;
    const double whole = seconds_since(start);
    // The layout takes height before width, the reverse of make_photo. It is computed after the
    // clocks were read, so it adds nothing to the measured time.
    const TileLayout layout =
        denoise_tile_layout(cache._get_denoise_session().get_inputs().front().shape, 4000, 6000);
    const auto tiles = static_cast<double>(layout.tile_count());
    // A ratio of 1 would mean that tiling costs nothing; 10.2 s around 10.0 s of runs gives 1.02.
    // The cost per tile comes from processor time, which other programs disturb less: 0.6 s beyond
    // the runs over 30 tiles is 20 ms each.
    fmt::print(
        "(a) 24 MP denoise, {}, {} tiles: whole {:.2f} s, inference runs {:.2f} s, ratio {:.4f}; processor "
        "time "
        "{:.2f} s against {:.2f} s, ratio {:.4f}; tiling work {:.1f} ms per tile\n",
        model, layout.tile_count(), whole, runtime.run_seconds, whole / runtime.run_seconds, whole_cpu,
        runtime.run_cpu_seconds, whole_cpu / runtime.run_cpu_seconds,
        (whole_cpu - runtime.run_cpu_seconds) / tiles * 1000.0);
}

int measure_tiles(const fs::path& model, int width, int height) {
    TimedRuntime runtime;
    // Every core, as the batch tool runs: its FLOP rate is set against these runs' rates.
    DenoiseSessionCache cache(
        &runtime, [&] { return model; }, CoreUse::every_core);
    // Asking for the input shape also creates the session, which keeps that cost out of the time
    // taken below.
    const TileLayout layout =
        denoise_tile_layout(cache._get_denoise_session().get_inputs().front().shape, height, width);
    const Photo photo = make_photo(width, height);
    std::atomic<bool> cancel{false};
    Ort::RunOptions options;
    const auto start = Clock::now();
    const Photo result = denoise(photo, cache, cancel, options);
    const double whole = seconds_since(start);
    // The covered pixels are the tile count times the full tile area, not the photo's area: 4
    // tiles of 512 x 512 count as 1,048,576 whatever the photo's size.
    fmt::print("tiles={} covered_pixels={} whole_seconds={:.4f} run_seconds={:.4f}\n", layout.tile_count(),
               layout.tile_count() * layout.tile_height * layout.tile_width, whole, runtime.run_seconds);
    return result.width() == width ? 0 : 1;
}

int memory_child(double megapixels) {
    // Gives a 3:2 photo: 24 MP yields sqrt(36e6) = 6000 by 4000, and 100 MP yields 12247 by 8165
    // after rounding.
    const int width = static_cast<int>(std::lround(std::sqrt(megapixels * 1e6 * 1.5)));
    const int height = static_cast<int>(std::lround(megapixels * 1e6 / width));
    DenoiseSessionCache cache(nullptr, [] { return test_model("identity_open.onnx"); });
    cache._get_denoise_session();
    // Read after the session exists and before the photo is allocated, so the difference from the
    // peak covers the photo, the result and the working buffers, but not the loaded runtime and
    // model.
    const long before = current_rss_kib();
    const Photo photo = make_photo(width, height);
    std::atomic<bool> cancel{false};
    Ort::RunOptions options;
    const auto start = Clock::now();
    const Photo result = denoise(photo, cache, cancel, options);
    const double seconds = seconds_since(start);
    const double mp = static_cast<double>(photo.pixel_count()) / 1e6;
    const double peak_mib = static_cast<double>(peak_rss_kib()) * 1024.0 / BYTES_PER_MIB;
    const double added_mib = static_cast<double>(peak_rss_kib() - before) * 1024.0 / BYTES_PER_MIB;
    // The last figure is the floor for comparison: two images of 3 bytes per pixel are 6e6 bytes
    // per megapixel, about 5.72 MiB.
    fmt::print(
        "(b) {:.1f} MP ({} x {}), identity model, {:.1f} s: peak RSS {:.0f} MiB, {:.0f} MiB above the loaded "
        "runtime and session = {:.2f} MiB per MP (the photo and the result alone: {:.2f} MiB per MP)\n",
        mp, width, height, seconds, peak_mib, added_mib, added_mib / mp, 6e6 / BYTES_PER_MIB);
    return result.width() == width ? 0 : 1;
}

// Starts a fresh process for each size, because the peak of this one would still contain whatever
// earlier measurements had used.
void measure_memory() {
    for (const char* megapixels : {"24", "100"}) {
        // The link is resolved here because inside the shell /proc/self/exe would name the shell.
        // The quotes keep a path with spaces in one piece.
        const std::string command =
            fmt::format("'{}' memory-child {}", fs::read_symlink("/proc/self/exe").string(), megapixels);
        // The child writes to the same output. Lines still buffered here would otherwise appear
        // after the child's when the output goes to a file or pipe.
        std::fflush(stdout);
        if (std::system(command.c_str()) != 0) {
            fmt::print("(b) {} MP: the measurement failed\n", megapixels);
        }
    }
}

void measure_cancel() {
    std::vector<double> latencies;
    for (int i = 0; i < CANCEL_REPEATS; ++i) {
        // Everything is built anew for each repeat, since neither the promise nor the terminated
        // run options start fresh by themselves.
        TimedRuntime runtime;
        std::future<void> started = runtime.first_run_started.get_future();
        DenoiseSessionCache cache(&runtime, [] { return test_model("slow_open.onnx"); });
        const Photo photo = make_photo(600, 400);
        std::atomic<bool> cancel{false};
        Ort::RunOptions options;
        // The job uses the locals above by reference. Being declared after them, its future is
        // destroyed first and waits for the thread, so they stay alive even if this function is
        // left early. An exception other than the cancellation is rethrown by get().
        std::future<bool> job = std::async(std::launch::async, [&] {
            try {
                denoise(photo, cache, cancel, options);
                return false;
            } catch (const DenoiseCancelled&) {
                return true;
            }
        });
        // Waits for the first run, so that loading the model and creating the session don't count
        // towards the latency.
        started.wait();
        std::this_thread::sleep_for(CANCEL_DELAY_INTO_RUN);
        const auto requested = Clock::now();
        // The flag is set first, so it already reads true when the terminate request ends the
        // current run early.
        cancel = true;
        options.SetTerminate();
        // Returns only once the denoise has unwound completely, so the latency covers the whole
        // stop and not just the interrupted run.
        const bool cancelled = job.get();
        latencies.push_back(seconds_since(requested));
        if (!cancelled) {
            fmt::print("(c) run {} finished instead of cancelling\n", i);
        }
    }
    std::ranges::sort(latencies);
    // With five sorted values, index 2 is the median and the last one the worst. Runs that
    // finished instead of cancelling are included.
    fmt::print("(c) cancel during a CPU tile (slow_open model, {} runs): median {:.0f} ms, worst {:.0f} ms\n",
               latencies.size(), latencies[latencies.size() / 2] * 1000.0, latencies.back() * 1000.0);
}

}  // namespace

int main(int argc, char** argv) {
    // Loaded before the mode is examined, because the memory child process also enters here and
    // needs it.
    if (!load_onnx_runtime(build_directory() / "bin")) {
        std::fprintf(stderr, "ONNX Runtime is missing from %s\n", (build_directory() / "bin").c_str());
        return 1;
    }
    const std::string mode = argc > 1 ? argv[1] : "all";
    // This mode and the next need their arguments; without them no branch matches and the program
    // ends with status 0 and no figures.
    if (mode == "memory-child" && argc > 2) {
        return memory_child(std::atof(argv[2]));
    }
    if (mode == "tiles" && argc > 4) {
        return measure_tiles(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    }
    if (mode == "all" || mode == "overhead") {
        measure_overhead("heavy_open.onnx");
    }
    // Runs only when named; "all" leaves it out.
    if (mode == "overhead-identity") {
        measure_overhead("identity_open.onnx");
    }
    if (mode == "all" || mode == "memory") {
        measure_memory();
    }
    if (mode == "all" || mode == "cancel") {
        measure_cancel();
    }
    return 0;
}
#else
// The measurements read Linux's process statistics.
int main() {
    return 0;
}
#endif
