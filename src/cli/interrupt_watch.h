#pragma once
// Ctrl+C, a termination request and a closed terminal for the headless tool: each ends it at once,
// in whatever it is doing (decoding, running the model, writing), after removing the temporary file
// of a result being written. Nothing of the work needs to be consulted, so no phase can hold it up.

namespace lumivane {

// POSIX: blocks SIGINT, SIGTERM and SIGHUP in this thread, so that every thread started afterwards
// (the runtime's and the image library's too) inherits the block and only the watch receives them.
// Call first thing in main. Does nothing on Windows.
void block_interrupts();

// Starts watching, from then on until the process ends. Call it right after block_interrupts: a
// signal that arrived in between is taken at once.
void watch_interrupts();

// The exit status of an interrupted run: 130 for Ctrl+C (SIGINT), 143 for SIGTERM and for SIGHUP,
// which ends the tool like a termination request.
int interrupt_exit_status(int signal_number);

}  // namespace lumivane
