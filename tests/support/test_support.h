#pragma once
// Helpers shared by the tests: temporary folders, environment overrides, paths to the built programs.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace lumivane::testing {

// A fresh folder below the system's temporary directory, removed with everything in it.
class TemporaryDirectory {
  public:
    TemporaryDirectory();
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& child) const { return path_ / child; }

  private:
    std::filesystem::path path_;
};

// Sets (or with nullopt unsets) an environment variable for its lifetime, then restores it.
class ScopedEnvironment {
  public:
    ScopedEnvironment(std::string name, const std::optional<std::string>& value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  private:
    std::string name_;
    std::optional<std::string> previous_;
};

// Writes bytes to a file, creating its folder.
void write_file(const std::filesystem::path& path, const std::string& bytes);
// Reads a whole file as bytes.
std::string read_file(const std::filesystem::path& path);

// Asks the allocator for far more than any machine has and throws the std::bad_alloc that operator
// new throws. (Through the non-throwing form, because AddressSanitizer's throwing operator new
// reports such a request and ends the program instead of throwing.)
[[noreturn]] void fail_an_impossible_allocation();

#ifndef _WIN32
// Limits the size of every file this process writes for its lifetime, so that a write past it fails
// (with EFBIG, the signal it would raise ignored) as on a full disk; then restores the limit.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(std::uintmax_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    std::uintmax_t previous_soft_limit_;
    void (*previous_handler_)(int);
};
#endif

// Result of running a program to its end.
struct ProcessResult {
    int exit_status = -1;
    std::string standard_output;
    std::string standard_error;
    bool timed_out = false;  // still running after the time allowed, and then killed
};

// Runs a program with arguments (no shell involved) and extra environment entries "NAME=value"
// (on POSIX systems they replace the current values of those names).
// With a timeout (milliseconds), a program still running then is killed and marked timed_out.
ProcessResult run_program(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                          const std::vector<std::string>& extra_environment = {}, int timeout_ms = -1);

// True where the system names the user's interface language (Windows): it then decides the
// detected language before the locale does.
bool system_names_ui_language();
// The folder the photo dialogs fall back to: the Pictures known folder where the system names an
// existing one (Windows), else home / "Pictures".
std::filesystem::path expected_pictures_folder(const std::filesystem::path& home);

// The folder holding the built programs, resources and the ONNX Runtime library.
std::filesystem::path bin_directory();
std::filesystem::path test_data_directory();
std::filesystem::path test_models_directory();
std::filesystem::path source_directory();

}  // namespace lumivane::testing
