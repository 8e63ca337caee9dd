#pragma once
// The start-up order of the desktop program, from the command line to the event loop.

namespace lumivane {

// Runs the program: returns the process's exit status (help 0, usage error 2, otherwise 0 when the
// event loop returns; every orderly end after the main window exists leaves through _close_application).
int run_lumivane(int argc, char** argv);

}  // namespace lumivane
