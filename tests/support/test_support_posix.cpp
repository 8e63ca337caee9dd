// The parts of the test helpers that differ between systems, for POSIX systems.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

#include "support/test_support.h"

// POSIX leaves the declaration of this variable to the program; run_program copies the current
// entries from it.
extern char** environ;

namespace lumivane::testing {

namespace fs = std::filesystem;

// Ignores the signal before the limit is lowered, because SIGXFSZ ends the process by default and
// the write could then not fail with EFBIG.
FileSizeLimit::FileSizeLimit(std::uintmax_t bytes) : previous_handler_(::signal(SIGXFSZ, SIG_IGN)) {
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    // Only the soft limit is changed. The hard one stays as it was, so the destructor may raise
    // the soft limit again without privileges.
    previous_soft_limit_ = limit.rlim_cur;
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
        throw std::runtime_error("cannot limit the file size");
    }
}

// Undoes the constructor in reverse order: the limit goes back first, so no write meets the
// lowered limit with the old signal handler in place.
FileSizeLimit::~FileSizeLimit() {
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = static_cast<rlim_t>(previous_soft_limit_);
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::signal(SIGXFSZ, previous_handler_);
}

ScopedEnvironment::ScopedEnvironment(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)) {
    // The old value is copied before the change below, since setenv and unsetenv may invalidate
    // the pointer. A variable that was set but empty is kept as an empty string, and thus restored
    // rather than unset.
    if (const char* old = std::getenv(name_.c_str())) {
        previous_ = old;
    }
    if (value) {
        ::setenv(name_.c_str(), value->c_str(), 1);
    } else {
        ::unsetenv(name_.c_str());
    }
}

ScopedEnvironment::~ScopedEnvironment() {
    if (previous_) {
        ::setenv(name_.c_str(), previous_->c_str(), 1);
    } else {
        ::unsetenv(name_.c_str());
    }
}

namespace {

// Reads once, up to 4096 bytes, and appends them. At the end of the stream or on an error the text
// stays unchanged, which run_program takes as the sign to close the stream.
void drain(int fd, std::string& into) {
    char buffer[4096];
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
        into.append(buffer, static_cast<size_t>(n));
    }
}

}  // namespace

// The child redirects its streams and becomes the program, while the parent collects both pipes in
// one poll loop and then reaps it. Reading them together matters: a program that fills one pipe
// would block for good if the parent waited on the other. If execve fails, the child exits with
// 127.
ProcessResult run_program(const fs::path& program, const std::vector<std::string>& arguments,
                          const std::vector<std::string>& extra_environment, int timeout_ms) {
    int out_pipe[2];
    int err_pipe[2];
    if (::pipe(out_pipe) != 0 || ::pipe(err_pipe) != 0) {
        throw std::runtime_error("pipe failed");
    }
    // An extra entry replaces the current one of its name: the first of two would win in the child.
    const auto replaced = [&](std::string_view entry) {
        const std::string_view name = entry.substr(0, entry.find('='));
        // The character after the name must be '=': an extra "LANGUAGE=da" starts with "LANG" but
        // has 'U' there, so it does not replace "LANG=de".
        return std::ranges::any_of(extra_environment, [&](const std::string& extra) {
            return extra.size() > name.size() && extra.starts_with(name) && extra[name.size()] == '=';
        });
    };
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        if (!replaced(*entry)) {
            environment.emplace_back(*entry);
        }
    }
    environment.insert(environment.end(), extra_environment.begin(), extra_environment.end());

    pid_t pid = ::fork();
    if (pid < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid == 0) {
        ::dup2(out_pipe[1], STDOUT_FILENO);
        ::dup2(err_pipe[1], STDERR_FILENO);
        ::close(out_pipe[0]);
        ::close(err_pipe[0]);
        // With its input on /dev/null, a program that reads gets an end of file instead of waiting
        // on the terminal.
        int devnull = ::open("/dev/null", O_RDONLY);
        ::dup2(devnull, STDIN_FILENO);
        std::vector<char*> argv;
        std::string program_text = program.string();
        argv.push_back(program_text.data());
        // argv and envp hold bare pointers into these strings, so the strings must stay alive and
        // unchanged until execve.
        std::vector<std::string> args = arguments;
        for (auto& a : args) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (auto& e : environment) {
            envp.push_back(e.data());
        }
        envp.push_back(nullptr);
        ::execve(program_text.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    ProcessResult result;
    // The parent has closed its own write ends above; otherwise these pipes would never report
    // their end.
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    int open_streams = 2;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeout_ms, 0));
    while (open_streams > 0) {
        // -1 waits without limit: when no timeout was given, and again after the kill, when the
        // loop only collects what is left in the pipes.
        int wait_ms = -1;
        if (timeout_ms >= 0 && !result.timed_out) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            // With 250 ms allowed and 100 ms gone, poll may wait 150 ms; once nothing is left, the
            // program is killed, and only once because timed_out is now set.
            if (left.count() <= 0) {
                result.timed_out = true;
                ::kill(pid, SIGKILL);
            } else {
                wait_ms = static_cast<int>(left.count());
            }
        }
        const int ready = ::poll(fds, 2, wait_ms);
        if (ready < 0) {
            break;
        }
        // The wait ran out with nothing to read, so the next round finds the deadline reached.
        if (ready == 0) {
            continue;
        }
        for (int i = 0; i < 2; ++i) {
            // POLLHUP can arrive while bytes are still in the pipe, so the stream is closed only
            // after a read that adds nothing.
            if (fds[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP))) {
                std::string& target = i == 0 ? result.standard_output : result.standard_error;
                size_t before = target.size();
                drain(fds[i].fd, target);
                if (target.size() == before) {
                    ::close(fds[i].fd);
                    // poll skips negative descriptors, so the other stream can go on alone.
                    fds[i].fd = -1;
                    --open_streams;
                }
            }
        }
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A program ended by a signal gets 128 plus its number, as in shells: SIGKILL (9) gives 137.
    result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

}  // namespace lumivane::testing
