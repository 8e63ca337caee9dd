#include "cli/interrupt_watch.h"

#include <csignal>
#include <cstdlib>

#include "base/atomic_file.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>

#include <thread>
#endif

namespace lumivane {
namespace {

constexpr int CTRL_C_EXIT_STATUS = 130;
constexpr int TERMINATED_EXIT_STATUS = 143;

// Removes the temporary file of a save in progress and ends without unwinding: the work in the other
// threads may be inside the decoder or a model run, which nothing could interrupt sooner. A result
// already renamed into place is complete; one not yet renamed never appears.
[[noreturn]] void end_now(int status) {
    remove_unfinished_files();
    std::_Exit(status);
}

#ifdef _WIN32
BOOL WINAPI on_console_event(DWORD event) {
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
        end_now(CTRL_C_EXIT_STATUS);
    }
    if (event == CTRL_CLOSE_EVENT) {
        end_now(TERMINATED_EXIT_STATUS);
    }
    return FALSE;
}
#else
sigset_t interrupt_signals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    return signals;
}
#endif

}  // namespace

void block_interrupts() {
#ifndef _WIN32
    const sigset_t signals = interrupt_signals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
#endif
}

void watch_interrupts() {
#ifdef _WIN32
    SetConsoleCtrlHandler(on_console_event, TRUE);
#else
    std::thread([] {
        const sigset_t signals = interrupt_signals();
        for (;;) {
            int signal_number = 0;
            if (sigwait(&signals, &signal_number) == 0) {
                end_now(interrupt_exit_status(signal_number));
            }
        }
    }).detach();
#endif
}

int interrupt_exit_status(int signal_number) {
    return signal_number == SIGINT ? CTRL_C_EXIT_STATUS : TERMINATED_EXIT_STATUS;
}

}  // namespace lumivane
