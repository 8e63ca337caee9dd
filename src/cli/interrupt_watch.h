#pragma once
// Ctrl+C (and a termination request) for the headless tool: the first one asks the running work to
// stop, through the cancel flag and the run options' terminate request; a second one ends at once.

#include <onnxruntime_cxx_api.h>

#include <atomic>

namespace lumivane {

// POSIX: blocks SIGINT and SIGTERM in this thread, so that every thread started afterwards (the
// runtime's and the image library's too) inherits the block and only the watch receives them.
// Call first thing in main. Does nothing on Windows.
void block_interrupts();

// Starts watching; the flag and the run options must live until the process ends.
void watch_interrupts(std::atomic<bool>& cancel_requested, Ort::RunOptions& run_options);

// The exit status for a cancelled run: 128 + the signal's number (130 for Ctrl+C).
int interrupted_exit_status();

}  // namespace lumivane
