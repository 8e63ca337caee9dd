#pragma once
// The start-up order of the desktop program, from the command line to the event loop.

#include <exception>
#include <string>
#include <vector>

namespace lumivane {

struct CommandLineOptions;

// Runs the program: returns the process's exit status (help 0, usage error 2, otherwise 0 when the
// event loop returns; every orderly end after the main window exists leaves through _close_application).
int run_lumivane(int argc, char** argv);

// A failure before the main window exists (the likeliest: a catalog's startup_message with an
// unknown placeholder): the trace goes to the standard error stream and the startup log, and an
// error dialog without owner describes the failure itself: titled startup_failed_title in the chosen
// language (--language of `options`, else the preference or detection; "Lumivane" when the catalogs
// lack it), its message the failure's type and text and the log's path. Returns the exit status, 1.
int _report_failure_before_main_window(std::exception_ptr failure, const CommandLineOptions& options);

// The language of that report: --language when given, else _load_application_language.
std::string failure_report_language(const CommandLineOptions& options);

// What the toolkit is given as its command line: the program's name alone (a default name for
// nothing), followed by the null entry.
std::vector<char*> toolkit_arguments(char* program_name);

}  // namespace lumivane
