#pragma once
// The command line: the options a host application or a user passes, and their parser.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumivane {

struct CommandLineOptions {
    bool integrated = false;      // --integrated
    std::int64_t owner_hwnd = 0;  // --owner-hwnd; values below 0 mean no owner, like 0
    std::string language;         // --language: one of the five codes, or empty
    std::string input_path;       // --input, UTF-8, or empty
    std::string output_path;      // --output, UTF-8, or empty
};

// Filled once by _parse_command_line at the very start and never changed afterwards.
extern CommandLineOptions COMMAND_LINE_OPTIONS;

// What a command line asks for: run with options, print help or the version (exit 0) or a usage
// error (exit 2).
struct ParseOutcome {
    enum class Kind { run, help, version, usage_error };
    Kind kind = Kind::run;
    CommandLineOptions options;  // meaningful for Kind::run
    // help or the version for the standard output, or usage and error line for the standard error
    std::string text;
};

inline constexpr std::string_view DEFAULT_PROGRAM_NAME = "lumivane";

// Parses the arguments after the program name. Options come in any order, with the value as the
// next argument or after "="; the last value wins; long options may be shortened to a unique
// prefix; unknown arguments and bare words are ignored. An argument that looks like an option
// (starts with "-" and is not a negative number) is never taken as a value.
ParseOutcome parse_command_line(const std::vector<std::string>& arguments,
                                std::string_view program_name = DEFAULT_PROGRAM_NAME);

// The process's arguments after the program name, as UTF-8: from the wide command line on Windows
// (so paths outside the ANSI code page stay intact), from argv elsewhere.
std::vector<std::string> program_arguments(int argc, char** argv);

// The programs' version, the build's project version ("0.1.0").
std::string_view program_version();

// Reads the process's arguments into COMMAND_LINE_OPTIONS. Help or the version is written to the
// standard output and ends the process with status 0; a usage error is written to the standard error
// and ends it with status 2. Runs on the main thread before anything is shown.
const CommandLineOptions& _parse_command_line(int argc, char** argv);

}  // namespace lumivane
