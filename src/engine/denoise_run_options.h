#pragma once
// The run options of one denoise job behind a pointer, so that ONNX Runtime's header stays in the
// engine's sources. Made on the UI thread when a job begins; the worker runs its tiles with them, and
// the UI thread may ask them to end the current run while it is in progress (the runtime allows it).

#include <memory>

namespace Ort {
struct RunOptions;
}

namespace lumivane {

class DenoiseRunOptions {
  public:
    // Default run options. Throws when the runtime cannot make them.
    DenoiseRunOptions();
    ~DenoiseRunOptions();
    DenoiseRunOptions(const DenoiseRunOptions&) = delete;
    DenoiseRunOptions& operator=(const DenoiseRunOptions&) = delete;

    Ort::RunOptions& get() { return *options_; }

    // Asks the current run, and every later run with these options, to end. When the runtime refuses,
    // nothing happens: the job's cancel flag alone then stops it at the next tile.
    void terminate() noexcept;

  private:
    std::unique_ptr<Ort::RunOptions> options_;
};

}  // namespace lumivane
