// The parts of the test helpers that differ between systems, for Windows: the environment and
// command lines in UTF-16, so that texts outside the ANSI code page pass unchanged.

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "base/utf8_text.h"
#include "support/test_support.h"

namespace lumivane::testing {

namespace fs = std::filesystem;

namespace {

// Converts by way of a path, whose native text on Windows is UTF-16.
std::wstring wide(const std::string& utf8) {
    return path_from_utf8(utf8).wstring();
}

std::optional<std::string> environment_value(const std::string& name) {
    const wchar_t* value = _wgetenv(wide(name).c_str());
    if (value == nullptr) {
        return std::nullopt;
    }
    return path_to_utf8(fs::path(value));
}

void set_environment_value(const std::string& name, const std::optional<std::string>& value) {
    // An empty value removes the variable, as the C runtime does it on Windows.
    _wputenv_s(wide(name).c_str(), value ? wide(*value).c_str() : L"");
}

// One argument quoted the way CommandLineToArgvW reads it back: backslashes are literal except
// before a quote, where they and the quote are escaped.
std::wstring quoted(const std::wstring& argument) {
    // An empty argument must be quoted too, or it would vanish from the command line.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        return argument;
    }
    std::wstring text = L"\"";
    // Backslashes are held back and counted until the next character shows whether they need
    // escaping.
    std::size_t backslashes = 0;
    for (wchar_t character : argument) {
        if (character == L'\\') {
            ++backslashes;
            continue;
        }
        if (character == L'"') {
            // One backslash before a quote becomes three: two for the backslash itself and one to
            // escape the quote.
            text.append(backslashes * 2 + 1, L'\\');
        } else {
            text.append(backslashes, L'\\');
        }
        backslashes = 0;
        text.push_back(character);
    }
    text.append(backslashes * 2, L'\\');
    text.push_back(L'"');
    return text;
}

// The current environment plus the extra entries, as CreateProcessW wants it.
std::wstring environment_block(const std::vector<std::string>& extra_environment) {
    std::wstring block;
    if (wchar_t* current = GetEnvironmentStringsW(); current != nullptr) {
        // The entries lie one after another, each ended by a null character; an empty entry marks
        // the end.
        for (const wchar_t* entry = current; *entry != L'\0'; entry += wcslen(entry) + 1) {
            block.append(entry).push_back(L'\0');
        }
        FreeEnvironmentStringsW(current);
    }
    for (const std::string& entry : extra_environment) {
        block.append(wide(entry)).push_back(L'\0');
    }
    // This further null character ends the block as a whole.
    block.push_back(L'\0');
    return block;
}

// Reads until ReadFile fails or gives nothing, which happens once every write end of the pipe is
// closed. The caller must therefore have closed its own copy first.
std::string read_all(HANDLE pipe) {
    std::string bytes;
    char buffer[4096];
    DWORD count = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &count, nullptr) != FALSE && count > 0) {
        bytes.append(buffer, count);
    }
    return bytes;
}

}  // namespace

// name_ is declared before previous_ and so is initialised first; the old value is looked up
// through it before the new one is set.
ScopedEnvironment::ScopedEnvironment(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)), previous_(environment_value(name_)) {
    set_environment_value(name_, value);
}

ScopedEnvironment::~ScopedEnvironment() {
    set_environment_value(name_, previous_);
}

// Starts the program with both outputs on pipes, reads one here and the other on a thread, and
// lets a third thread enforce the timeout. Both threads are joined before the handles they use are
// closed and the result is returned.
ProcessResult run_program(const fs::path& program, const std::vector<std::string>& arguments,
                          const std::vector<std::string>& extra_environment, int timeout_ms) {
    fs::path executable = program;
    // CreateProcessW adds no extension to an application name given separately, so a bare program
    // name gets its ".exe" here.
    if (!executable.has_extension()) {
        executable += ".exe";
    }
    // The program's own name comes first, since the child takes the first item as argv[0].
    std::wstring command_line = quoted(executable.wstring());
    for (const std::string& argument : arguments) {
        command_line.append(L" ").append(quoted(wide(argument)));
    }
    std::wstring environment = environment_block(extra_environment);

    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE out_read = nullptr;
    HANDLE out_write = nullptr;
    HANDLE err_read = nullptr;
    HANDLE err_write = nullptr;
    if (CreatePipe(&out_read, &out_write, &inheritable, 0) == FALSE ||
        CreatePipe(&err_read, &err_write, &inheritable, 0) == FALSE) {
        throw std::runtime_error("CreatePipe failed");
    }
    // The child inherits every inheritable handle, so the read ends are taken out; only the write
    // ends are meant for it.
    SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(err_read, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = out_write;
    startup.hStdError = err_write;
    PROCESS_INFORMATION process{};
    // The command line is passed as a writable buffer because CreateProcessW may modify it, and
    // the flag says that the environment block is UTF-16.
    const BOOL started =
        CreateProcessW(executable.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                       CREATE_UNICODE_ENVIRONMENT, environment.data(), nullptr, &startup, &process);
    // The child has its own copies now. If these stayed open, read_all would never see the end of
    // the output.
    CloseHandle(out_write);
    CloseHandle(err_write);
    if (started == FALSE) {
        CloseHandle(out_read);
        CloseHandle(err_read);
        throw std::runtime_error("cannot start " + path_to_utf8(executable));
    }

    ProcessResult result;
    std::thread watchdog;
    if (timeout_ms >= 0) {
        // Ending the program closes its pipes, which ends the readers below.
        watchdog = std::thread([&] {
            if (WaitForSingleObject(process.hProcess, static_cast<DWORD>(timeout_ms)) == WAIT_TIMEOUT) {
                result.timed_out = true;
                TerminateProcess(process.hProcess, 1);
            }
        });
    }
    // Error output is read on its own thread, so a program that fills one pipe does not block
    // while the other is being read.
    std::thread error_reader([&] { result.standard_error = read_all(err_read); });
    result.standard_output = read_all(out_read);
    error_reader.join();
    // A program can close its outputs before it ends, and its exit code is final only after it has
    // ended. The watchdog still runs during this wait.
    WaitForSingleObject(process.hProcess, INFINITE);
    if (watchdog.joinable()) {
        watchdog.join();
    }
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    // Codes above the int range turn negative: 0xC0000005, an access violation, becomes
    // -1073741819.
    result.exit_status = static_cast<int>(status);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    CloseHandle(out_read);
    CloseHandle(err_read);
    return result;
}

}  // namespace lumivane::testing
